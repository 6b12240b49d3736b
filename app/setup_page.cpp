// The "Problème" page: putting a position on the board, starting a game from
// it or giving the set-up up, and the DCP export of the displayed board.
#include <QDesktopServices>
#include <QSignalBlocker>
#include <QCheckBox>
#include <QComboBox>
#include <QTabWidget>
#include <QUrl>

#include <cstring>

#include "app/altaier.h"
#include "app/form1.h"
#include "game/dcp_file.h"
#include "game/game_flow.h"
#include "support/atomic_file.h"
#include "support/language.h"
#include "support/settings.h"

using namespace altai;

namespace {

// CbxTypeMatch's entries in their list order.
constexpr int kModeOfEntry[4] = {kModeEngineBlack, kModeEngineWhite, kModeTwoPersons, kModeDemo};

std::string position_digits(const Board& board) {
  std::string digits(kSquares, '0');
  for (int s = 0; s < kSquares; ++s)
    digits[static_cast<size_t>(s)] = static_cast<char>('0' + board[static_cast<size_t>(s)]);
  return digits;
}

}  // namespace

void TForm1::begin_setup() {
  ALTAIER& g = *game_;
  setup_before_ = g.terrain;
  g.sav_terrain = g.terrain;
  g.setup_mode = 1;
  // No side is thinking while the position is set up: its clock waits.
  setup_stopped_clock_ = g.clock_running();
  if (setup_stopped_clock_) {
    const int side = g.clock_side;
    g.elapsed[static_cast<size_t>(side)] = g.stop_clock(side);
    g.show_clock(side);
  }
  g.repaint_board();
}

void TForm1::end_setup() {
  game_->setup_mode = 0;
  const QSignalBlocker block(TabbedNotebook1);
  TabbedNotebook1->setCurrentIndex(0);
  current_page_ = 0;
}

namespace {

// The set-up board becomes board, on the screen too.
void put_setup_board(ALTAIER& g, const Board& board) {
  g.set_board(board);
  g.sav_terrain = g.terrain;
  g.prepare_redraw(true);
  g.repaint_board();
  g.show_piece_counts();
}

}  // namespace

void TForm1::put_setup_position(const Board& board, int side) {
  put_setup_board(*game_, board);
  ChBx_Blanc_a_le_trait->setChecked(side == kWhite);
}

void TForm1::BtEffacerClick() { put_setup_board(*game_, Board{}); }

void TForm1::BtRemplirClick() {
  Board board;
  read_position_text(kInitialPositionText, board);
  put_setup_board(*game_, board);
}

void TForm1::BtValiderClick() {
  ALTAIER& g = *game_;
  if (!g.setup_mode) return;
  // 1. The clocks stay as they are; the turn below starts the mover's.
  setup_stopped_clock_ = false;
  end_setup();
  // 2. The position validated, square clicks included.
  write_setup_position(position_digits(g.sav_terrain));
  const int entry = CbxTypeMatch->currentIndex();
  const int side = ChBx_Blanc_a_le_trait->isChecked() ? kWhite : kBlack;
  const Board board = g.sav_terrain;
  start_from_position(board, side, kModeOfEntry[entry >= 0 && entry < 4 ? entry : 0]);
}

void TForm1::start_from_position(const Board& board, int side, int mode) {
  ALTAIER& g = *game_;
  // 3-4.
  g.set_board(board);
  g.sav_terrain = g.terrain;
  g.game_mode = mode;
  g.mode_before_analysis = mode;
  // 5. A record of no moves from this position; clocks, move list and report stay.
  std::memset(&g.record, 0, sizeof g.record);
  std::memcpy(g.record.block.start_position, g.terrain.data(), kSquares);
  g.record.block.start_side = side;
  g.game_plies = 0;
  g.entry_marks.fill(0);
  g.entry_clicks = 0;
  g.entry_allowed = 0;
  if (mode == kModeEngineWhite || mode == kModeDemo) {
    g.engine_side = kWhite;
    g.human_side = kBlack;
  } else {
    g.human_side = kWhite;
    g.engine_side = kBlack;
  }
  g.forget_last_move();
  g.prepare_redraw(true);
  g.repaint_board();
  g.show_piece_counts();
  // 6.
  g.next_turn(side);
}

void TForm1::BtAnnulerClick() {
  // Giving the set-up up brings back the game's position from before it,
  // whatever "Effacer" and "Remplir" did meanwhile.
  ALTAIER& g = *game_;
  if (!g.setup_mode) return;
  end_setup();
  g.set_board(setup_before_);
  g.sav_terrain = g.terrain;
  g.prepare_redraw(true);
  g.repaint_board();
  g.refresh_board();
  g.show_piece_counts();
  if (setup_stopped_clock_) g.start_clock(g.clock_side);
  setup_stopped_clock_ = false;
}

void TForm1::BtSav_DCPClick() {
  ALTAIER& g = *game_;
  std::string name = "position.DCP";
  if (!g.ask_save_file(TranslateString("Sauve Pos en DCP"),
                       "Positions de Test Altai (*.DCP)|*.DCP", "DCP", name))
    return;
  const std::string text = dcp_text(g.sav_terrain, ChBx_Blanc_a_le_trait->isChecked());
  if (!write_file_atomically(name, text)) {
    g.message_box(TranslateString("Erreur"), TranslateString("Pb d'ouverture du fichier"),
                  MessageIcon::Error);
    return;
  }
  const QString path = QString::fromStdString(name);
  if (open_text_file)
    open_text_file(path);
  else
    QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}
