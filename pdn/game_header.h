// The header a game on the board is known by, kept for the header dialogs
// and the game copied to the clipboard: the tags of the game last loaded
// from PDN, or the header last given in a dialog, while that game is still
// the one on the board; otherwise the players' names of that header.
#pragma once

#include <vector>

#include "game/game_record.h"
#include "pdn/pdn_reader.h"
#include "pdn/pdn_writer.h"

namespace altai {

class GameHeaderMemory {
 public:
  // A game loaded from PDN, with the record as it stands once loaded.
  void loaded(const PdnGameEntry& entry, const GameRecord& record);
  // A header given in a dialog for the game in record.
  void used(const PdnHeader& header, const GameRecord& record);
  // The header for the game in record: the whole header kept while record is
  // that game (same start position and side, and moves that agree as far as
  // both go, with moves on both sides or on neither); otherwise White and
  // Black only. Empty before anything was kept.
  PdnHeader header_for(const GameRecord& record) const;

 private:
  PdnHeader header_;
  bool kept_ = false;
  GameRecordBlock start_{};
  std::vector<Move> moves_;
};

}  // namespace altai
