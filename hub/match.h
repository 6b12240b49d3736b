// A match between two players: games from openings, each opening played
// with colours swapped, under a time control, with draw rules, optional
// adjudication, a PDN record of every game and the result with an Elo
// difference and its 95% margin.
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "hub/match_players.h"

namespace altai::hub {

struct Opening {
  Board start{};
  int start_side = kWhite;
  std::vector<Move> moves;  // played from start before the players take over
  std::string fen;          // the start as given, "" for the initial position
};

// Reads an opening file: lines holding a position in PDN FEN form (bare, or
// as a [FEN "..."] tag) and PDN games (their FEN tag or the initial
// position, then their moves up to the result). False, with an error that
// names the line, for an unreadable position or an illegal move.
bool read_openings(const std::string& path, std::vector<Opening>& out, std::string& error);

struct MatchOptions {
  std::string first, second;  // player texts, as make_player reads them
  int games = 2;
  std::vector<Opening> openings;  // empty: the initial position
  HubLevel control;               // move_time, or timed (time in seconds for moves)
  int concurrency = 1;
  std::string pdn_path;           // "" none
  int draw_after = 0;             // > 0: a draw after this many moves
  int win_after = 0;              // > 0: a win when both agree this many moves
  double win_score = 3.0;         // men, for win_after
  int max_moves = 300;            // a draw after this many moves regardless
};

struct GameRecordText {
  int number = 0;        // from 1
  std::string white, black;
  int result = 1;        // for White: 2 win, 1 draw, 0 loss
  std::string reason;
  int first_colour = kWhite;  // the colour of the first player
  Opening opening;
  std::vector<Move> moves;   // from the opening's start, its moves included
};

struct MatchResult {
  int wins = 0, draws = 0, losses = 0;  // for the first player
  double score() const;
  // Elo difference and its 95% margin from the game results; false when
  // it is not finite (no game, or all won or lost).
  bool elo(double& difference, double& margin) const;
};

// Plays the match, writing a progress line per game to progress. False,
// with error, when a player cannot be started.
bool run_match(const MatchOptions& options, MatchResult& result, std::FILE* progress,
               std::string& error);

// The game as PDN text (CR LF line ends).
std::string game_pdn(const GameRecordText& game);

}  // namespace altai::hub
