// A main window for the window tests: its own settings file, message boxes
// recorded instead of shown, animations without pauses, a quick engine, and
// helpers that click on the board as a person does.
#pragma once

#include <QLabel>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <string>
#include <vector>

#include "app/altaier.h"
#include "app/board_view.h"
#include "app/form1.h"
#include "rules/board.h"
#include "support/language.h"
#include "support/settings.h"

struct Window {
  QTemporaryDir dir;
  std::unique_ptr<TForm1> form;
  std::vector<std::string> messages;  // "caption: text"

  // language: lines of a language file in force while the window is made.
  explicit Window(bool wait_first_game = true, std::initializer_list<const char*> language = {}) {
    altai::ClearLanguageLines();
    for (const char* line : language) altai::AddLanguageLine(line);
    altai::set_settings_path(ini_path());
    form = std::make_unique<TForm1>();
    ALTAIER& g = game();
    g.animation_percent = 0;
    g.fixed_allocation = 1;
    g.max_depth_limit = 3;
    g.bib_ouvertures = 0;
    g.refl_tps_adv = 0;
    g.on_message = [this](const std::string& caption, const std::string& text, altai::MessageIcon) {
      messages.push_back(caption + ": " + text);
    };
    form->show();
    if (wait_first_game) wait_person_turn(altai::kWhite);
  }
  ~Window() {
    form.reset();
    altai::set_settings_path("");
    altai::ClearLanguageLines();
  }

  std::string ini_path() const { return dir.filePath(QStringLiteral("altai.ini")).toStdString(); }
  ALTAIER& game() { return form->game(); }

  // Lets events run until side is to play with a person entering the move.
  bool wait_person_turn(int side, int ms = 20000) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
      ALTAIER& g = game();
      if (!form->working() && g.mailbox->empty() && g.entry_allowed && g.human_side == side &&
          g.entry_clicks == 0)
        return true;
      QTest::qWait(5);
    }
    return false;
  }
  // Lets events run until nothing is running or waiting.
  void settle(int ms = 100) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms || form->working() || !game().mailbox->empty()) QTest::qWait(5);
  }

  // A new game from a position text with a person (mode 3) to move.
  void position(const char* text, int side, int mode = 3) {
    game().setup_position(mode, side, text);
    QVERIFY(wait_person_turn(side));
  }

  // A press of the button on square number (1..50) where it is drawn.
  void click(int number, Qt::MouseButton button = Qt::LeftButton) {
    const QPoint at = game().square_origin(number - 1) + QPoint(36, 35) -
                      QPoint(board_geometry::kFrameLeft, board_geometry::kFrameTop);
    QTest::mouseClick(form->board, button, Qt::NoModifier, at);
  }
  // A press at window coordinates.
  void click_at(int x, int y, Qt::MouseButton button = Qt::LeftButton) {
    QTest::mouseClick(form->board, button, Qt::NoModifier,
                      QPoint(x - board_geometry::kFrameLeft, y - board_geometry::kFrameTop));
  }
  // A quiet move: the piece, then (unless it had one move only) its square.
  void play(int from, int to) {
    click(from);
    if (game().entry_allowed && game().entry_clicks == 1) click(to);
  }

  std::vector<std::string> move_list() const {
    std::vector<std::string> lines;
    ALTAIER& g = form->game();
    for (int i = 0; i < g.move_list_count(); ++i) lines.push_back(g.move_list_line(i));
    return lines;
  }
  int moves() { return game().record.block.move_count; }
  int cursor() { return game().record.block.cursor; }
};

// Square number from row and column (0..9 from the top left).
inline int sq(int row, int column) { return altai::square_at(row, column) + 1; }

// A position text with white men, white kings, black men and black kings on
// the given square numbers.
inline std::string position_text(std::initializer_list<int> white_men,
                                 std::initializer_list<int> black_men = {},
                                 std::initializer_list<int> white_kings = {},
                                 std::initializer_list<int> black_kings = {}) {
  std::string t(50, 'e');
  for (int n : white_men) t[static_cast<size_t>(n - 1)] = 'w';
  for (int n : black_men) t[static_cast<size_t>(n - 1)] = 'z';
  for (int n : white_kings) t[static_cast<size_t>(n - 1)] = 'W';
  for (int n : black_kings) t[static_cast<size_t>(n - 1)] = 'Z';
  return t;
}
