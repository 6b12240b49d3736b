/*
 * Supplies the steps that the forms share when they are built. The make_ functions create a child
 * widget, pass it through named for its object name and position, and return it. The parent owns
 * the result, so callers must not delete it. translate_form belongs after the last child is
 * created and the title is set, because it works on what the form holds at that moment.
 */
#include "app/form_style.h"

#include <QCheckBox>
#include <QDialog>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>

#include "app/translate.h"

namespace {

// A template so that the caller gets back the widget's own type and can go on setting it up
// without a cast.
template <class W>
W* named(W* w, const char* name, QRect geometry) {
  w->setObjectName(QString::fromLatin1(name));
  w->setGeometry(geometry);
  return w;
}

}  // namespace

void set_up_dialog(QDialog* dialog, const char* name, const QString& title, QSize size) {
  dialog->setObjectName(QString::fromLatin1(name));
  dialog->setFont(form_font());
  dialog->setWindowTitle(title);
  // isEmpty is true as soon as either side is zero or less; the dialog then stays resizable.
  if (!size.isEmpty()) dialog->setFixedSize(size);
  dialog->setModal(true);
}

void translate_form(QWidget* form) {
  TranslateComponents(form);
  // The title is a property of the form and is translated separately from the TranslateComponents
  // call.
  form->setWindowTitle(tr_altai(form->windowTitle()));
}

QLabel* make_label(QWidget* parent, const char* name, const QString& text, QRect geometry) {
  return named(new QLabel(text, parent), name, geometry);
}

QPushButton* make_button(QWidget* parent, const char* name, const QString& text, QRect geometry) {
  return named(new QPushButton(text, parent), name, geometry);
}

QFrame* make_frame(QWidget* parent, const char* name, QRect geometry, int style) {
  QFrame* f = named(new QFrame(parent), name, geometry);
  f->setFrameStyle(style);
  return f;
}

QGroupBox* make_group(QWidget* parent, const char* name, const QString& title, QRect geometry) {
  return named(new QGroupBox(title, parent), name, geometry);
}

QCheckBox* make_check(QWidget* parent, const char* name, const QString& text, QRect geometry) {
  return named(new QCheckBox(text, parent), name, geometry);
}

QLineEdit* make_field(QWidget* parent, const char* name, int max_length, QRect geometry) {
  QLineEdit* e = named(new QLineEdit(parent), name, geometry);
  e->setMaxLength(max_length);
  return e;
}

QLineEdit* make_digit_field(QWidget* parent, const char* name, int max_length, QRect geometry) {
  QLineEdit* e = make_field(parent, name, max_length, geometry);
  // The pattern also matches an empty text, so the field can be cleared. The field is the
  // validator's parent and deletes it.
  e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), e));
  return e;
}
