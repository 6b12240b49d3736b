// The players of a match: our engine in this process, a Hub engine process,
// or a DXP follower over TCP. Each answers a game position with a legal move
// or with the reason it lost.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "hub/engine_search.h"
#include "hub/hub_text.h"

namespace altai::hub {

// The game as the players see it.
struct GameState {
  Board start{};
  int start_side = kWhite;
  std::vector<Move> moves;  // legal moves from start, in order
};

struct Answer {
  bool moved = false;       // false: the player lost (reason says why)
  Move move{};
  std::string reason;
  bool has_score = false;
  double score = 0;         // men, for the player
  // A peer that ended the game itself: the result for the player (2 win,
  // 1 draw, 0 loss), or -1 when it did not.
  int ended = -1;
};

class Player {
 public:
  virtual ~Player() = default;
  // Before the first game. False, with error, when the player cannot play.
  virtual bool start(std::string& error) = 0;
  virtual std::string name() const = 0;
  // A new game; colour is the side this player has.
  virtual bool new_game(const GameState& game, int colour, const HubLevel& control,
                        std::string& error) = 0;
  // The move for the side to move, under the level.
  virtual Answer play(const GameState& game, const HubLevel& level) = 0;
  // The game ended: result for White (2 win, 1 draw, 0 loss), with the
  // last moves the player has not yet been told.
  virtual void game_over(const GameState&, int) {}
  // False once the player cannot play any more (a crashed process).
  virtual bool alive() const { return true; }
  // A DXP link is one connection: such players play one game at a time.
  virtual bool shares_connection() const { return false; }
};

// "altai", "altai:NAME=VALUE,...", "hub:PROGRAM [ARGS]" or "dxp:HOST:PORT".
// False, with error, when the text names no player.
bool make_player(const std::string& spec, std::unique_ptr<Player>& out, std::string& error);

}  // namespace altai::hub
