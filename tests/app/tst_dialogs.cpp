// The time-control, engine and about dialogs: their fields and buttons.
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QtTest>

#include "app/form_a_propos.h"
#include "app/form_cadence.h"
#include "app/form_config_moteur.h"

namespace {

// The next widget Tab moves to, hidden and disabled ones aside when asked.
QWidget* next_tab_stop(QWidget* w, bool skip_disabled = true) {
  QWidget* top = w->window();
  // The focus chain is a ring, so the walk ends when it comes back to w, and null then means that
  // no other widget qualifies. isVisibleTo(top) asks whether the widget would show if its window
  // did, so this also works on a dialog that has not been shown.
  for (QWidget* n = w->nextInFocusChain(); n != w; n = n->nextInFocusChain())
    if ((n->focusPolicy() & Qt::TabFocus) && n->isVisibleTo(top) && (!skip_disabled || n->isEnabled()))
      return n;
  return nullptr;
}

// The dialog's result once opened and one of its buttons clicked.
int result_of_click(QDialog& d, QPushButton* button) {
  // open() shows the dialog and returns at once. exec() would block here in its own event loop,
  // and the click below would not be sent.
  d.open();
  QTest::mouseClick(button, Qt::LeftButton);
  return d.result();
}

}  // namespace

// QtTest runs the private slots in order, and a slot ending in _data supplies the rows for the
// test of the same name. No dialog is shared between tests, so what one test fills in cannot reach
// the next.
class TestDialogs : public QObject {
  Q_OBJECT

 private slots:
  void cadence_layout() {
    TForm_Cadence d;
    QCOMPARE(d.size(), QSize(265, 128));
    QCOMPARE(d.windowTitle(), QStringLiteral("Niveau de jeu"));
    QCOMPARE(d.Ed_nb_cps->maxLength(), 3);
    QCOMPARE(d.Ed_nb_min->maxLength(), 4);
    QCOMPARE(d.Ed_FischerSec->maxLength(), 4);
    // The dialog has not been shown, so isVisible() would be false for each field. isHidden() is
    // true only for those hidden in their own right, which separates the Fischer fields from the
    // others.
    QVERIFY(d.chkbox_Fischer->isHidden());
    QVERIFY(d.Ed_FischerSec->isHidden());
    QVERIFY(!d.Ed_nb_cps->isHidden() && !d.Ed_nb_min->isHidden());
    QCOMPARE(next_tab_stop(d.Ed_nb_cps), d.Ed_nb_min);
    QCOMPARE(next_tab_stop(d.Ed_nb_min), d.Button1);
    QCOMPARE(next_tab_stop(d.Button1), d.Button2);
  }

  void cadence_field_value_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("value");
    QTest::newRow("digits") << "40" << 40;
    QTest::newRow("empty") << "" << 0;
    // Leading blanks and a sign are accepted here, although the fields themselves let only digits
    // through.
    QTest::newRow("blanks and sign") << "  -7" << -7;
    // Parsing stops at the "a" and keeps 12. QString::toInt would reject the whole text and give
    // 0.
    QTest::newRow("up to the first non-digit") << "12a4" << 12;
    QTest::newRow("no digit") << "abc" << 0;
  }
  void cadence_field_value() {
    QFETCH(QString, text);
    QFETCH(int, value);
    QCOMPARE(TForm_Cadence::field_value(text), value);
  }

  // Typing: digits pass, letters and other characters do not, backspace works.
  void cadence_fields_take_digits_only() {
    TForm_Cadence d;
    d.show();
    for (QLineEdit* e : {d.Ed_nb_cps, d.Ed_nb_min, d.Ed_FischerSec}) {
      e->clear();
      e->setFocus();
      // Of the six keys only 1 and 2 pass, which leaves "12", and the backspace then leaves "1".
      QTest::keyClicks(e, QStringLiteral("1a-2 x"));
      QCOMPARE(e->text(), QStringLiteral("12"));
      QTest::keyClick(e, Qt::Key_Backspace);
      QCOMPARE(e->text(), QStringLiteral("1"));
      e->insert(QStringLiteral("3z"));  // pasted text is held to digits as well
      // The insertion is refused as a whole: the valid 3 is dropped along with the z, so the text
      // is "1" and not "13".
      QCOMPARE(e->text(), QStringLiteral("1"));
    }
    d.Ed_nb_cps->clear();
    // The maximum length of 3 cuts the typing off after "123".
    QTest::keyClicks(d.Ed_nb_cps, QStringLiteral("12345"));
    QCOMPARE(d.Ed_nb_cps->text(), QStringLiteral("123"));
  }

  void cadence_fill_and_values_carry_the_fischer_fields() {
    TForm_Cadence d;
    d.fill({40, 10, 1, 15});
    QCOMPARE(d.Ed_nb_cps->text(), QStringLiteral("40"));
    QCOMPARE(d.Ed_nb_min->text(), QStringLiteral("10"));
    QVERIFY(d.chkbox_Fischer->isChecked());
    QCOMPARE(d.Ed_FischerSec->text(), QStringLiteral("15"));
    // Editing one field after fill() shows that values() reads the widgets rather than handing
    // back the record it was given: minutes come out as 5, not 10. The hidden Fischer fields still
    // return their 1 and 15.
    d.Ed_nb_min->setText(QStringLiteral("5"));
    const CadenceValues v = d.values();
    QCOMPARE(v.nb_coups, 40);
    QCOMPARE(v.nb_minutes, 5);
    QCOMPARE(v.systeme_Fischer, uint8_t{1});
    QCOMPARE(v.secondes_Fischer, 15);
  }

  void cadence_too_few_moves_are_replaced_by_two_data() {
    QTest::addColumn<QString>("moves");
    QTest::newRow("0") << "0";
    QTest::newRow("1") << "1";
    // An empty field reads as 0, as cadence_field_value shows, so it counts as too few moves too.
    QTest::newRow("empty") << "";
  }
  void cadence_too_few_moves_are_replaced_by_two() {
    QFETCH(QString, moves);
    TForm_Cadence d;
    QStringList messages;
    // Messages are collected instead of displayed, so that the test can count them after each
    // click.
    d.notify = [&](const QString&, const QString& text) { messages << text; };
    d.fill({50, 3, 0, 0});
    d.Ed_nb_cps->setText(moves);
    d.open();
    QTest::mouseClick(d.Button1, Qt::LeftButton);
    // The first click gives one message, rewrites the field to 2 and leaves the dialog open. The
    // second click finds a valid 2, so it accepts without adding a message.
    QCOMPARE(messages.size(), 1);
    QVERIFY2(messages[0].contains(QStringLiteral("2")), qPrintable(messages[0]));
    QCOMPARE(d.Ed_nb_cps->text(), QStringLiteral("2"));
    QVERIFY(d.isVisible());  // to be confirmed again
    QTest::mouseClick(d.Button1, Qt::LeftButton);
    QCOMPARE(messages.size(), 1);
    QVERIFY(!d.isVisible());
    QCOMPARE(d.result(), int(QDialog::Accepted));
    QCOMPARE(d.values().nb_coups, 2);
  }

  void cadence_buttons() {
    TForm_Cadence d;
    // QFAIL returns from the lambda only, but the failure is recorded against the running test all
    // the same.
    d.notify = [](const QString&, const QString&) { QFAIL("no message expected"); };
    d.fill({50, 3, 0, 0});
    QCOMPARE(result_of_click(d, d.Button2), int(QDialog::Rejected));
    QCOMPARE(result_of_click(d, d.Button1), int(QDialog::Accepted));
  }

  void engine_dialog() {
    TForm_Config_moteur d;
    QCOMPARE(d.size(), QSize(233, 254));  // rows below the frame: external engine, threads
    QCOMPARE(d.windowTitle(), QStringLiteral("Configuration du moteur"));
    QVERIFY(!d.Chk_BibF->isEnabled());
    QCOMPARE(d.Edit1->text(), QStringLiteral("4000"));
    // Tab order: book, pondering, endgame databases, size.
    QCOMPARE(next_tab_stop(d.Chk_biblio, false), d.Chk_Refl_tps_adv);
    // Chk_BibF is disabled, so the default search would pass over it. Passing false checks its
    // place in the chain regardless of its state.
    QCOMPARE(next_tab_stop(d.Chk_Refl_tps_adv, false), d.Chk_BibF);
    QCOMPARE(next_tab_stop(d.Chk_BibF, false), d.Edit1);
    QCOMPARE(next_tab_stop(d.Edit1, false), d.Cmb_Moteur);
    QCOMPARE(next_tab_stop(d.Cmb_Moteur, false), d.Spin_Threads);
    // The spin box's own text field takes the focus, then Valider.
    QLineEdit* threads_text = d.Spin_Threads->findChild<QLineEdit*>();
    QCOMPARE(next_tab_stop(d.Spin_Threads, false), threads_text);
    QCOMPARE(next_tab_stop(threads_text, false), d.Button1);
    // On screen: book, endgame databases, pondering.
    QVERIFY(d.Chk_biblio->y() < d.Chk_BibF->y() && d.Chk_BibF->y() < d.Chk_Refl_tps_adv->y());

    // The two records are opposite in all four switches, so a box or list stuck in one state fails
    // in one of the two passes.
    for (const EngineOptions& o : {EngineOptions{false, true, false, true, "", 4},
                                   EngineOptions{true, false, true, false, "", 1}}) {
      d.fill(o);
      d.show();
      // Qt does not deliver mouse clicks to a disabled widget, so bib_finales must come back
      // exactly as fill() set it.
      QTest::mouseClick(d.Chk_BibF, Qt::LeftButton);  // disabled: no change
      const EngineOptions v = d.values();
      QCOMPARE(v.bib_ouvertures, o.bib_ouvertures);
      QCOMPARE(v.bib_finales, o.bib_finales);
      QCOMPARE(v.refl_tps_adv, o.refl_tps_adv);
      QCOMPARE(v.fort, o.fort);
      QCOMPARE(d.Cmb_Moteur->currentText(), o.fort ? QStringLiteral("Fort") : QStringLiteral("Standard"));
      QCOMPARE(v.threads, o.threads);
      QCOMPARE(d.Spin_Threads->isEnabled(), o.fort);  // threads are the fort profile's
    }
    // Choosing the profile enables the threads; they stay within 1..64.
    d.Cmb_Moteur->setCurrentIndex(1);
    QVERIFY(d.Spin_Threads->isEnabled());
    // Values outside the range are clamped, not refused: 100 becomes 64 and 0 becomes 1.
    d.Spin_Threads->setValue(100);
    QCOMPARE(d.values().threads, 64);
    d.Spin_Threads->setValue(0);
    QCOMPARE(d.values().threads, 1);
    d.Cmb_Moteur->setCurrentIndex(0);
    QVERIFY(!d.Spin_Threads->isEnabled());
    // The thread count is left out and takes its default. Pondering is filled in as true, so the
    // single click below must turn it off.
    d.fill({true, true, true, false, ""});
    QTest::mouseClick(d.Chk_Refl_tps_adv, Qt::LeftButton);
    QVERIFY(!d.values().refl_tps_adv);
    QCOMPARE(result_of_click(d, d.Button1), int(QDialog::Accepted));
    QCOMPARE(result_of_click(d, d.Button2), int(QDialog::Rejected));
  }

  void about_box() {
    TForm_A_propos d;
    QCOMPARE(d.windowTitle(), QStringLiteral("A propos de ALTAI"));
    QVERIFY(d.Bevel2->isHidden());
    QVERIFY(d.Label3->isHidden());
    QCOMPARE(d.Button1->y(), 195);
    QCOMPARE(d.Button1->text(), QStringLiteral("&Fermer"));
    // bottom() is the last row inside the button, so being less than the height means the button
    // is not cut off at the lower edge.
    QVERIFY(d.Button1->geometry().bottom() < d.height());
    QVERIFY(d.web_address().isValid());

    QList<QUrl> opened;
    // The replaced handler records the address, so no browser is started and the test can check
    // that one click opens exactly one address.
    d.open_url = [&](const QUrl& u) { opened << u; };
    d.show();
    QTest::mouseClick(d.Label4, Qt::LeftButton);
    QCOMPARE(opened, QList<QUrl>{TForm_A_propos::web_address()});
    QCOMPARE(d.Label4->palette().color(QPalette::WindowText), QColor(Qt::blue));  // colour restored

    // Button1 closes this box with Rejected, whereas in the other two dialogs Button1 accepts.
    QCOMPARE(result_of_click(d, d.Button1), int(QDialog::Rejected));
  }
};

// QTEST_MAIN supplies main() with the QApplication that widgets need. The .moc file is included
// below because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestDialogs)
#include "tst_dialogs.moc"
