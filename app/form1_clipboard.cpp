// The clipboard on the board: the game copied as PDN text, the position
// shown copied as a FEN value, and a pasted position or game.
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QKeyEvent>

#include "app/altaier.h"
#include "app/board_view.h"
#include "app/form1.h"
#include "dxp/dxp_link.h"
#include "game/mailbox.h"
#include "pdn/pdn_clipboard.h"
#include "pdn/pdn_reader.h"
#include "pdn/pdn_texts.h"
#include "pdn/pdn_writer.h"
#include "support/language.h"

using namespace altai;

namespace {

// The most characters of a refused FEN value quoted in its message.
constexpr size_t kQuotedFen = 80;

// The board's keys: Ctrl+C, Ctrl+Shift+C, Ctrl+V (and the platform's other
// copy and paste keys).
class BoardKeys : public QObject {
 public:
  explicit BoardKeys(TForm1& form) : QObject(&form), form_(form) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::KeyPress) return QObject::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    const Qt::KeyboardModifiers mods =
        key->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier | Qt::MetaModifier);
    if (key->key() == Qt::Key_C && mods == (Qt::ControlModifier | Qt::ShiftModifier)) {
      form_.copy_position();
      return true;
    }
    if (key->matches(QKeySequence::Copy)) {
      form_.copy_game();
      return true;
    }
    if (key->matches(QKeySequence::Paste)) {
      form_.paste();
      return true;
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  TForm1& form_;
};

}  // namespace

void TForm1::build_clipboard_keys() {
  board->setFocusPolicy(Qt::StrongFocus);
  board->installEventFilter(new BoardKeys(*this));
  board->setFocus();
}

void TForm1::copy_game() {
  if (!game_) return;
  ALTAIER& g = *game_;
  PdnHeader header = game_header.header_for(g.record);
  if (header.result.empty()) header.result.push_back('*');  // unknown
  if (header.date.empty()) header.date = PdnToday();
  std::string text = PdnGameText(g, header);
  // The writer's empty line between games is not part of this one.
  if (!text.empty() && text.front() == '\n') text.erase(0, 1);
  QApplication::clipboard()->setText(QString::fromStdString(text));
}

void TForm1::copy_position() {
  if (!game_) return;
  ALTAIER& g = *game_;
  // The board shown: the set-up board with its side during a set-up.
  const int side = g.setup_mode ? (ChBx_Blanc_a_le_trait->isChecked() ? kWhite : kBlack)
                                : g.side_after(g.record.block.cursor);
  QApplication::clipboard()->setText(QString::fromStdString(PositionFenText(g.sav_terrain, side)));
}

void TForm1::paste() {
  if (closing_ || !game_) return;
  // In a game over the link the position is the peer's too.
  if (dxp_ && dxp_->dxp_active != 0 && dxp_->game_running) return;
  command(kCmdPaste, [this] {
    if (game_->engine_busy != 0) {
      game_->defer(kCmdPaste);
      game_->ponder_active = 0;  // the game changes: the pondering does not apply
      return;
    }
    paste_now();
  });
}

void TForm1::paste_now() { paste_text(QApplication::clipboard()->text()); }

void TForm1::paste_text(const QString& text) {
  ALTAIER& g = *game_;
  const std::string bytes = text.toStdString();
  const PastedText pasted = ReadPastedText(bytes);
  auto refuse = [&g](const std::string& why) {
    g.message_box(pdn_text::kCaption, why, MessageIcon::Error);
  };
  switch (pasted.kind) {
    case PastedKind::Nothing:
      refuse(TranslateString("Le presse-papiers ne contient ni position FEN ni partie PDN."));
      return;
    case PastedKind::BadPosition: {
      std::string fen = pasted.fen.substr(0, kQuotedFen);
      if (fen.size() < pasted.fen.size()) fen += "...";
      refuse(TranslateString("Position FEN refusée : ") + fen);
      return;
    }
    case PastedKind::Position: {
      Board board;
      read_position_text(pasted.position_text, board);
      if (g.setup_mode) {
        put_setup_position(board, pasted.side);
        return;
      }
      // As "Valider" after a set-up: the clock that ran keeps its time.
      if (g.clock_running()) {
        const int side = g.clock_side;
        g.elapsed[static_cast<size_t>(side)] = g.stop_clock(side);
        g.show_clock(side);
      }
      start_from_position(board, pasted.side, g.game_mode);
      return;
    }
    case PastedKind::Game: break;
  }
  if (g.setup_mode) {
    refuse(TranslateString("Terminez la mise en place (Valider ou Annuler) avant de coller une partie."));
    return;
  }
  // The first game of the text, loaded whole or not at all.
  PdnPicker picker(g);
  picker.whole_games_only = true;
  picker.Lire_texte(bytes, TranslateString("presse-papiers"));
  picker.charger_partie(pasted.game);
  if (picker.loaded() != nullptr) game_header.loaded(*picker.loaded(), g.record);
}
