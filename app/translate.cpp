#include "app/translate.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolButton>
#include <QWidget>

#include <typeinfo>

#include "support/language.h"

QString tr_altai(const QString& text) {
  return QString::fromStdString(altai::TranslateString(text.toStdString()));
}

QString tr_altai(const char* text) { return tr_altai(QString::fromUtf8(text)); }

namespace {

// An empty text is nobody's key.
QString translated(const QString& text) { return text.isEmpty() ? text : tr_altai(text); }

template <class T>
bool is_exactly(const QObject* o) {
  return typeid(*o) == typeid(T);
}

void translate_tip(QWidget* w) { w->setToolTip(translated(w->toolTip())); }

// A QAction shows its text as tooltip until one is set; only a set one is
// translated, so that the text is not looked up twice.
bool has_own_tooltip(const QAction* a) {
  QAction probe;
  probe.setText(a->text());
  return a->toolTip() != probe.toolTip();
}

// What is translated, by exact class:
//   QPushButton, QToolButton, QLabel, QRadioButton, QCheckBox: text, then tooltip
//   QAction (menu items; a menu's title is its action's text): text, then
//     tooltip and status tip
//   QFrame (panels): tooltip; QGroupBox: title, then tooltip
//   QComboBox: every item
//   QTabWidget: every page title
// Any other class (edits, lists, tables, our own widgets) keeps its texts.
// The walk goes through every object below, whatever its class, in order.
void translate_one(QObject* o) {
  if (is_exactly<QPushButton>(o) || is_exactly<QRadioButton>(o) || is_exactly<QCheckBox>(o)) {
    auto* b = static_cast<QAbstractButton*>(o);
    b->setText(translated(b->text()));
    translate_tip(b);
  } else if (is_exactly<QToolButton>(o)) {
    auto* b = static_cast<QToolButton*>(o);
    if (!b->defaultAction()) {  // else its action holds the texts
      b->setText(translated(b->text()));
      translate_tip(b);
    }
  } else if (is_exactly<QLabel>(o)) {
    auto* l = static_cast<QLabel*>(o);
    l->setText(translated(l->text()));
    translate_tip(l);
  } else if (is_exactly<QAction>(o)) {
    auto* a = static_cast<QAction*>(o);
    const bool own_tip = has_own_tooltip(a);
    a->setText(translated(a->text()));
    if (own_tip) a->setToolTip(translated(a->toolTip()));
    a->setStatusTip(translated(a->statusTip()));
  } else if (is_exactly<QGroupBox>(o)) {
    auto* g = static_cast<QGroupBox*>(o);
    g->setTitle(translated(g->title()));
    translate_tip(g);
  } else if (is_exactly<QFrame>(o)) {
    translate_tip(static_cast<QFrame*>(o));
  } else if (is_exactly<QComboBox>(o)) {
    auto* c = static_cast<QComboBox*>(o);
    for (int i = 0; i < c->count(); ++i) c->setItemText(i, translated(c->itemText(i)));
  } else if (is_exactly<QTabWidget>(o)) {
    auto* t = static_cast<QTabWidget*>(o);
    for (int i = 0; i < t->count(); ++i) t->setTabText(i, translated(t->tabText(i)));
  }
}

void walk(QObject* o) {
  // A container's own texts come after those of the widgets it holds.
  const QObjectList children = o->children();
  for (QObject* c : children) {
    walk(c);
    translate_one(c);
  }
}

}  // namespace

void TranslateComponents(QObject* owner) {
  if (!owner) return;
  if (is_exactly<QWidget>(owner) || is_exactly<QDialog>(owner) || is_exactly<QMainWindow>(owner)) {
    auto* w = static_cast<QWidget*>(owner);
    w->setWindowTitle(translated(w->windowTitle()));
  }
  walk(owner);
}
