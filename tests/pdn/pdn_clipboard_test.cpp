// Pasted texts (a position, a game, neither), the position's FEN text, a
// game loaded from a text whole or not at all, and the header kept for a
// game.
#include <gtest/gtest.h>

#include <cstring>

#include "pdn/game_header.h"
#include "pdn/pdn_clipboard.h"
#include "pdn/pdn_reader.h"
#include "pdn_test_support.h"

namespace altai::test {
namespace {

TEST(PastedText, WhatATextHolds) {
  struct Case {
    const char* text;
    PastedKind kind;
    int game;  // Game: its index in the scan
  };
  // A FEN tag alone, or with SetUp, is a position; next to a White tag it belongs to a game's
  // header. Text shaped like a position but wrong, with square 60 or without Black's pieces, is
  // BadPosition and not Nothing.
  const Case cases[] = {
      {"W:W31,32,K45:B1,2.", PastedKind::Position, -1},
      {"  b : w31-35 : b1 \n", PastedKind::Position, -1},
      {"[FEN \"B:W31:B12,13.\"]", PastedKind::Position, -1},
      {"[SetUp \"1\"]\n[FEN \"W:W31:B1\"]\n", PastedKind::Position, -1},
      {"W:W31,60:B1.", PastedKind::BadPosition, -1},
      {"[FEN \"W:W31\"]", PastedKind::BadPosition, -1},
      {"1. 32-28 19-23 *", PastedKind::Game, 0},
      {"[White \"A\"]\n[FEN \"W:W31:B1.\"]\n", PastedKind::Game, 0},  // a game's header
      {"[Event \"x\"]\n[Result \"*\"]\n\n1. 32-28 *\n", PastedKind::Game, 0},
      {"Ma partie d'hier :\n\n[Event \"x\"]\n\n1. 32-28 *\n", PastedKind::Game, 0},
      {"", PastedKind::Nothing, -1},
      {"bonjour tout le monde", PastedKind::Nothing, -1},
  };
  for (const Case& c : cases) {
    const PastedText p = ReadPastedText(c.text);
    EXPECT_EQ(p.kind, c.kind) << c.text;
    EXPECT_EQ(p.game, c.game) << c.text;
  }
  const PastedText p = ReadPastedText("[FEN \"B:W31:B12,K13.\"]");
  EXPECT_EQ(p.side, kBlack);
  // The position text has one letter per square from index 0, so index 11 is square 12, a black
  // man z, and index 12 is square 13, a black king Z.
  EXPECT_EQ(p.position_text.substr(11, 2), "zZ");
  EXPECT_EQ(p.position_text[30], 'w');
}

TEST(PastedText, PositionFenReadsBack) {
  Board board{};
  // Board indexes are one below the square numbers: 30 is square 31, 44 is 45.
  board[30] = kWhiteMan;
  board[44] = kWhiteKing;
  board[0] = kBlackMan;
  board[1] = kBlackKing;
  // White's pieces come first even when Black is to move; the leading letter alone tells the side.
  EXPECT_EQ(PositionFenText(board, kBlack), "B:W31,K45:B1,K2.");
  const PastedText p = ReadPastedText(PositionFenText(board, kWhite));
  ASSERT_EQ(p.kind, PastedKind::Position);
  Board back;
  read_position_text(p.position_text, back);
  EXPECT_EQ(back, board);
  EXPECT_EQ(p.side, kWhite);
  EXPECT_EQ(PositionFenText(Board{}, kWhite), "W:W:B.");
}

// A game loaded whole from a text; one with an illegal move changes nothing.
TEST(PastedText, GameLoadedWholeOrNotAtAll) {
  PdnGame f;
  f.start();
  ASSERT_TRUE(f.play({"32-28", "19-23"}));
  // Kept for a byte comparison further down. It still fits there because the same start and the
  // same two moves are played again before the load that fails.
  const GameRecord before = f.game.record;
  PdnPicker picker(f.game);
  picker.log_name = f.log;
  // With this set, an illegal move leaves the game on the board alone; by default the picker keeps
  // the moves up to it.
  picker.whole_games_only = true;
  ASSERT_EQ(picker.Lire_texte("[White \"A\"]\n[Black \"B\"]\n\n1. 34-29 20-24 2. 29x20 15x24 3. 39-34 *\n", "texte"), 1);
  ASSERT_TRUE(picker.charger_partie(0));
  EXPECT_EQ(f.game.record.block.move_count, 5);
  ASSERT_NE(picker.loaded(), nullptr);
  EXPECT_EQ(picker.loaded()->white, "A");

  f.start();
  ASSERT_TRUE(f.play({"32-28", "19-23"}));
  const Board board = f.game.terrain;
  // After 34-29 20-24 White has to capture 29x20, so the quiet 29-23 is illegal. Two moves have
  // been accepted by then, and these must not remain either.
  ASSERT_EQ(picker.Lire_texte("1. 34-29 20-24 2. 29-23 *", "texte"), 1);  // 29-23 is taken
  EXPECT_FALSE(picker.charger_partie(0));
  EXPECT_EQ(picker.last_load().failure, PdnLoadFailure::IllegalMove);
  EXPECT_EQ(picker.last_load().failed_move, "29-23");
  EXPECT_EQ(std::memcmp(&f.game.record, &before, sizeof before), 0);
  EXPECT_EQ(f.game.terrain, board);
  EXPECT_EQ(f.last_message(), "Partie 1, coup 2. : 29-23 n'est pas légal");
}

TEST(GameHeader, KeptWhileTheGameIsOnTheBoard) {
  PdnGame f;
  GameHeaderMemory memory;
  f.start();
  EXPECT_EQ(memory.header_for(f.game.record).white, "");
  ASSERT_TRUE(f.play({"32-28", "19-23", "28x19"}));
  PdnGameEntry entry;
  entry.event = "Open";
  entry.date = "2024.03.02";
  entry.white = "Blanc";
  entry.black = "Noir";
  entry.result = "2-0";
  // The header is tied to the game as it stands in the record now, with its three moves.
  memory.loaded(entry, f.game.record);

  // Navigated back, or played on: still that game.
  f.game.go_back();
  EXPECT_EQ(memory.header_for(f.game.record).date, "2024.03.02");
  // Going back removed nothing from the header's point of view: 28x19 is played again and 14x23
  // goes beyond what was loaded.
  ASSERT_TRUE(f.play({"28x19", "14x23"}));
  EXPECT_EQ(memory.header_for(f.game.record).event, "Open");
  // A new game, another first move, another start position: the names only.
  struct Other {
    const char* fen;
    std::initializer_list<std::string_view> moves;
  };
  // In turn: no moves at all, 33-29 in place of 32-28, and another start position. The memory is
  // not loaded again between them, so the names have to last through all three.
  for (const Other& o : {Other{"", {}}, Other{"", {"33-29"}}, Other{"W:W31:B1.", {}}}) {
    f.start(o.fen);
    ASSERT_TRUE(f.play(o.moves));
    const PdnHeader h = memory.header_for(f.game.record);
    EXPECT_EQ(h.white, "Blanc") << o.fen;
    EXPECT_EQ(h.black, "Noir");
    EXPECT_EQ(h.event, "");
    EXPECT_EQ(h.date, "");
  }
}

}  // namespace
}  // namespace altai::test
