/*
 * Remembers the last header given, with the start and moves of its game, so that header_for, which
 * changes nothing, can tell whether a record is still that game.
 */
#include "pdn/game_header.h"

#include <algorithm>
#include <cstring>

namespace altai {

void GameHeaderMemory::loaded(const PdnGameEntry& entry, const GameRecord& record) {
  PdnHeader h;
  h.event = entry.event;
  h.date = entry.date;
  h.white = entry.white;
  h.black = entry.black;
  h.result = entry.result;
  h.round = entry.round;
  used(h, record);
}

void GameHeaderMemory::used(const PdnHeader& header, const GameRecord& record) {
  header_ = header;
  kept_ = true;
  start_ = record.block;
  const int n = std::clamp(record.block.move_count, 0, kMaxGameMoves);
  moves_.assign(record.moves, record.moves + n);
}

PdnHeader GameHeaderMemory::header_for(const GameRecord& record) const {
  if (!kept_) return {};
  const int n = std::clamp(record.block.move_count, 0, kMaxGameMoves);
  const int kept = static_cast<int>(moves_.size());
  // Equal length is not asked for: 10 moves that match the first 10 of 40 kept still give the
  // whole header, but 0 moves against 40 do not.
  bool same = std::memcmp(record.block.start_position, start_.start_position,
                          sizeof start_.start_position) == 0 &&
              (record.block.start_side != 0) == (start_.start_side != 0) && (n == 0) == (kept == 0);
  for (int i = 0; same && i < std::min(n, kept); ++i)
    same = same_move(record.moves[i], moves_[static_cast<size_t>(i)]);
  if (same) return header_;
  PdnHeader names;
  names.white = header_.white;
  names.black = header_.black;
  return names;
}

}  // namespace altai
