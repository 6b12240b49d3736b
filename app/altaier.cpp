/*
 * Connects the game core to the main window: the core calls into ALTAIER, which writes lists,
 * labels and dialogs through form_. Turn changes, errors, move listing and commands go straight on
 * to the flow_ functions, so their rules stay outside the window code. Strings cross the border as
 * UTF-8 std::string and become QString in qs. The constructor registers the object as view and
 * installs engine_move_hook; the destructor withdraws view. Several operations run the event loop,
 * so window handlers can execute before such a call returns.
 */
#include "app/altaier.h"

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QFileDialog>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QSoundEffect>
#include <QStringList>
#include <QTemporaryFile>

#include <chrono>
#include <cstdio>
#include <random>
#include <sstream>

#include "app/analysis_command.h"
#include "app/board_view.h"
#include "app/clipboard_export.h"
#include "app/form1.h"
#include "app/pdn_commands.h"
#include "dxp/dxp_link.h"
#include "game/game_flow.h"
#include "game/time_control.h"
#include "support/language.h"

using namespace altai;

namespace {

QString qs(const std::string& s) { return QString::fromStdString(s); }

// A file-dialog filter "Text|*.EXT|..." as the Qt dialogs take it.
// A file dialog's first name: the one given, else the designed "partie1.GMZ"
// for the game file; other files start empty.
QString initial_file_name(const std::string& filter, const std::string& name) {
  // A name already known wins over the designed one, so "essai.GMZ" is offered unchanged even when
  // the filter contains "*.GMZ".
  if (!name.empty()) return qs(name);
  return filter.find("*.GMZ") != std::string::npos ? QStringLiteral("partie1.GMZ") : QString();
}

// Rebuilds each text and pattern pair in Qt's "text (patterns)" form. For example, "Parties
// (*.GMZ)|*.GMZ" loses its own parenthesis and becomes "Parties (*.GMZ *.gmz)". The lower-case
// copy matters where Qt matches file names by case. Semicolons between patterns become spaces, and
// pairs are joined with ";;".
QString dialog_filter(const std::string& filter) {
  const QStringList parts = qs(filter).split(QLatin1Char('|'));
  QStringList entries;
  // Requiring i + 1 to exist drops a text without a pattern, including the empty part left by a
  // closing "|".
  for (int i = 0; i + 1 < parts.size(); i += 2) {
    QString patterns = parts[i + 1];
    patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
    if (patterns.toLower() != patterns) patterns += QLatin1Char(' ') + patterns.toLower();
    QString text = parts[i];
    const int paren = text.lastIndexOf(QLatin1Char('('));
    if (paren > 0) text = text.left(paren).trimmed();
    entries << text + QStringLiteral(" (") + patterns + QLatin1Char(')');
  }
  return entries.join(QStringLiteral(";;"));
}

const char* const kPhaseNames[4] = {"Ouverture", "Milieu", "PréFinale", "Finale"};

}  // namespace

// The form's board and its pictures must exist before this runs, because the texture offsets are
// computed from their sizes.
ALTAIER::ALTAIER(TForm1& form) : form_(form) {
  view = this;
  last_drawn.fill(255);
  // The wood of each square: 100 offsets into the textures, chosen once.
  std::mt19937 random(static_cast<unsigned>(
      std::chrono::system_clock::now().time_since_epoch().count()));
  const BoardPictures& pics = form_.board->pictures;
  // The span is how far a square can slide inside the texture. With a texture 100 pixels wider
  // than a square, x runs from 0 to 99; when the texture is no wider, x stays 0, which also avoids
  // a modulo by zero.
  const int span_x = pics.Img_CaseBlanche.width() - board_geometry::kSquareWidth;
  const int span_y = pics.Img_CaseBlanche.height() - board_geometry::kSquareHeight;
  for (QPoint& o : texture_offsets) {
    const int x = span_x > 0 ? static_cast<int>(random() % static_cast<unsigned>(span_x)) : 0;
    const int y = span_y > 0 ? static_cast<int>(random() % static_cast<unsigned>(span_y)) : 0;
    o = QPoint(x, y);
  }
  clock_base = seconds_now();
  // True means the external program has played the move. False covers both no active program and a
  // failed one, and leaves the move to our own engine; the failure is reported first.
  engine_move_hook = [this](int side) {
    if (!external_engine.active()) return false;
    if (external_engine.play(*this, side)) return true;
    ui().message_box(TranslateString("Moteur externe (Hub)"), external_engine.error(),
                     MessageIcon::Error);
    return false;
  };
}

// Override cursors belong to the application and would outlast this object, so those still pushed
// here are popped first. Clearing view then keeps the core from calling a destroyed window object.
ALTAIER::~ALTAIER() {
  while (busy_cursor_depth_ > 0) set_busy_cursor(false);
  view = nullptr;
}

// ---------------------------------------------------------------------------
// The virtual operations

void ALTAIER::show_search_info(const SearchReport& r, const std::string& text) {
  // The list is refilled from text at each report, then the labels follow. Events are pumped in
  // between so that the window repaints while the search is still working.
  TForm1& f = form_;
  // 1-3. The line, two moves a row; Black's line starts in the right column.
  f.Lbx_Eval->clear();
  pump_messages();
  std::istringstream moves(text);
  std::string move, row;
  int in_row = 0;
  // Starting with one place taken makes Black's first move complete the row: "32-28 19-23 28x19"
  // gives "...   32-28", then "19-23 28x19".
  if (engine_side == kBlack) {
    row = "...   ";
    in_row = 1;
  }
  while (moves >> move) {
    row += move + " ";
    if (++in_row == 2) {
      f.Lbx_Eval->addItem(qs(row));
      row.clear();
      in_row = 0;
    }
  }
  // An odd last move still gets its row, but Black's bare "...   " is dropped when text holds no
  // move.
  if (in_row > 0 && !row.empty() && row != "...   ") f.Lbx_Eval->addItem(qs(row));
  pump_messages();

  // 4-5. The figures.
  char buffer[64];
  // kSingleMove is a marker and not a value, so it must be caught before the division. Other
  // scores are shown in units of 600: 300 appears as +0.50, followed by the report's marker.
  if (r.score == kSingleMove) {
    f.Lbl_Note->setText(QStringLiteral("X"));
  } else {
    std::snprintf(buffer, sizeof buffer, "%+8.2f %c", r.score / 600.0, r.marker);
    f.Lbl_Note->setText(QString::fromLatin1(buffer));
  }
  f.Lbl_Prof->setText(QString::number(r.depth));
  // The clock label never shows less than one second. The speed uses the unrounded time above 0.05
  // s: 20000 nodes in 0.4 s show 1 second but 50000 nodes per second. At 0.05 s or less it divides
  // by this 1 instead, so a zero time cannot divide.
  int seconds = static_cast<int>(r.seconds);
  if (seconds <= 0) seconds = 1;
  f.Lbl_TempsC->setText(qs(format_clock(seconds)));
  f.Lbl_Noeuds->setText(QString::number(static_cast<qulonglong>(r.nodes)));
  // The speed from the finer time when there is one.
  const double speed_time = r.seconds > 0.05 ? r.seconds : seconds;
  f.Lbl_Vitesse->setText(QString::number(static_cast<qulonglong>(r.nodes / speed_time)));
  // 6-7. The test suite's results file, while one runs.
  write_results_line(r, text);
  pump_messages();

  // 8-9.
  f.LblTemps_alloue->setText(qs(format_clock(r.allocation)));
  // A phase outside 0 to 3 falls back to the first name, which keeps the index inside kPhaseNames.
  const int phase_index = r.phase >= 0 && r.phase < 4 ? r.phase : 0;
  f.LblPhase_de_jeu->setText(qs(TranslateString(kPhaseNames[phase_index])));
  // Nothing until a pondering has chosen a move.
  const bool expected = expected_move.from != expected_move.to;
  f.Lbl_coup_attendu->setText(refl_tps_adv && expected ? qs(move_text(expected_move)) : QString());
}

void ALTAIER::game_over(int result) {
  // A game over the link ends through the link: no result box.
  DxpLink* link = form_.dxp_link();
  // The link is asked first and may be absent. Only when it does not take the result does the
  // ordinary end of game run.
  if (!link || !link->take_game_over(result)) flow_game_over(result);
}

void ALTAIER::report_error(int code, const std::string& text) { flow_report_error(code, text); }

void ALTAIER::next_turn(int side) { flow_next_turn(side); }

void ALTAIER::list_move(const Move& move, int side, int number, int line) {
  flow_list_move(move, side, number, line);
}

void ALTAIER::post_command(int code) { flow_post_command(code); }

// Handlers of clicks, timers and menus can run inside this call, so callers must not assume that
// the game or window state is unchanged afterwards.
void ALTAIER::pump_messages() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

// ---------------------------------------------------------------------------
// The game view

int ALTAIER::move_list_count() const { return form_.Lbx_ListeCoups->count(); }

void ALTAIER::move_list_clear() { form_.Lbx_ListeCoups->clear(); }

void ALTAIER::move_list_add(const std::string& line) { form_.Lbx_ListeCoups->addItem(qs(line)); }

std::string ALTAIER::move_list_line(int index) const {
  // Qt gives a null item for an index outside the list; the caller then receives an empty string.
  const QListWidgetItem* item = form_.Lbx_ListeCoups->item(index);
  return item ? item->text().toStdString() : std::string();
}

void ALTAIER::move_list_set(int index, const std::string& line) {
  if (QListWidgetItem* item = form_.Lbx_ListeCoups->item(index)) item->setText(qs(line));
}

void ALTAIER::move_list_erase_from(int index) {
  QListWidget* list = form_.Lbx_ListeCoups;
  while (list->count() > index && list->count() > 0) delete list->takeItem(list->count() - 1);
}

void ALTAIER::move_list_select(int index) { form_.Lbx_ListeCoups->setCurrentRow(index); }

int ALTAIER::move_list_selected() const {
  // The current item can remain current without being selected, so both are checked before a row
  // is returned; otherwise the result is -1.
  const QListWidget* list = form_.Lbx_ListeCoups;
  const QListWidgetItem* item = list->currentItem();
  return item && item->isSelected() ? list->row(item) : -1;
}

void ALTAIER::set_label(ViewLabel label, const std::string& text) {
  // Stays null for Count, and then nothing is written.
  QLabel* target = nullptr;
  switch (label) {
    case ViewLabel::LblTrait: target = form_.LblTrait; break;
    case ViewLabel::LblNoCoup: target = form_.LblNoCoup; break;
    case ViewLabel::Lbl_Note: target = form_.Lbl_Note; break;
    case ViewLabel::Lbl_TempsC: target = form_.Lbl_TempsC; break;
    case ViewLabel::Lbl_Prof: target = form_.Lbl_Prof; break;
    case ViewLabel::Lbl_Vitesse: target = form_.Lbl_Vitesse; break;
    case ViewLabel::Lbl_Noeuds: target = form_.Lbl_Noeuds; break;
    case ViewLabel::Lbl_coup_joue: target = form_.Lbl_coup_joue; break;
    case ViewLabel::Count: break;
  }
  if (target) target->setText(qs(text));
}

void ALTAIER::clear_eval_list() { form_.Lbx_Eval->clear(); }

void ALTAIER::forget_last_move() {
  last_move_from = -1;
  last_move_to = -1;
}

// Sets what the next refresh compares against. Copying terrain declares that the screen already
// matches it, so this must be called before terrain changes; the squares changed afterwards are
// then the ones that differ. With a path of 3 squares, 1 or 2 clicks count as half entered, while
// 0 or 3 do not.
void ALTAIER::prepare_redraw(bool whole) {
  // A move half entered shows pieces that terrain does not: redraw them all.
  if (whole || (entry_clicks > 0 && entry_clicks < entry_path_length))
    last_drawn.fill(255);
  else
    last_drawn = terrain;
}

void ALTAIER::invalidate() { repaint_board(); }

// Qt stacks override cursors, so each push needs its own pop. The depth counts only the pushes
// made here, and an extra false call is ignored instead of popping somebody else's cursor.
void ALTAIER::set_busy_cursor(bool busy) {
  if (busy) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    ++busy_cursor_depth_;
  } else if (busy_cursor_depth_ > 0) {
    QApplication::restoreOverrideCursor();
    --busy_cursor_depth_;
  }
}

// Without the hook the box is modal: the call returns once it is closed, while window events such
// as timers go on being handled.
void ALTAIER::message_box(const std::string& caption, const std::string& text, MessageIcon icon) {
  if (on_message) {
    on_message(caption, text, icon);
    return;
  }
  QMessageBox box(icon == MessageIcon::Error ? QMessageBox::Critical : QMessageBox::Information,
                  qs(caption), qs(text), QMessageBox::Ok, &form_);
  box.exec();
}

// name is both the suggestion and the answer. It is overwritten only on acceptance, so a cancelled
// dialog leaves the caller's value as it was.
bool ALTAIER::ask_open_file(const std::string& title, const std::string& filter, std::string& name) {
  if (on_file_dialog) return on_file_dialog(false, title, name);
  QFileDialog dialog(&form_, qs(title), QString(), dialog_filter(filter));
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.selectFile(initial_file_name(filter, name));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
  name = dialog.selectedFiles().first().toStdString();
  return true;
}

// Qt adds the default suffix only to a name typed without one. The hook, when set, replaces the
// whole dialog, including the overwrite question.
bool ALTAIER::ask_save_file(const std::string& title, const std::string& filter,
                            const std::string& extension, std::string& name) {
  if (on_file_dialog) return on_file_dialog(true, title, name);
  QFileDialog dialog(&form_, qs(title), QString(), dialog_filter(filter));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setDefaultSuffix(qs(extension));
  // A PDN game is appended to the file chosen: nothing is replaced.
  dialog.setOption(QFileDialog::DontConfirmOverwrite, extension == "PDN");
  dialog.selectFile(initial_file_name(filter, name));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
  name = dialog.selectedFiles().first().toStdString();
  return true;
}

void ALTAIER::replay_board_click() { board_click(saved_button, saved_x, saved_y); }

void ALTAIER::select_first_game_type() { form_.CbxTypeMatch->setCurrentIndex(0); }

void ALTAIER::engine_configuration() { form_.engine_dialog(); }

void ALTAIER::show_setup_page() { form_.show_setup_page(); }

void ALTAIER::copy_board_picture() { CopyScreenBoard(form_); }

// Loading, saving and the analysis work on the form's single game_header, so what one of them
// stores there is seen by the others.
void ALTAIER::load_pdn_game() { Lireunepartie1Click(*this, &form_, &form_.game_header); }

void ALTAIER::save_pdn_game() { Sauverlapartie2Click(*this, &form_, &form_.game_header); }

void ALTAIER::analyse_game() { Analyserlapartie1Click(*this, &form_); }

void ALTAIER::paste_on_board() { form_.paste_now(); }

void ALTAIER::not_available(const std::string& caption) {
  message_box(TranslateString(caption),
              TranslateString("Cette fonction n'est pas encore disponible."),
              MessageIcon::Information);
}
