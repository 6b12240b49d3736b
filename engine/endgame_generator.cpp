// Endgame database generator: one table at a time, in file order.
//
// For each position of a table the legal moves are generated and played on a
// scratch board. A move either ends the game (it takes the last piece), or
// leads into an earlier table (a capture, a promotion), whose values are
// known, or stays in the table. The moves inside the table form a graph that
// is solved backwards, distance by distance: a position whose opponent has
// just been found lost at distance d is won at d + 1; a position whose moves
// all lead to wins of the opponent is lost one ply after the longest of them.
// What is left unsolved at the end is a draw.
#include "engine/endgame_generator.h"

#include <algorithm>
#include <bit>
#include <chrono>
#include <string_view>
#include <vector>

#include "rules/board_state.h"
#include "rules/check.h"
#include "support/atomic_file.h"

namespace altai {

namespace {

// The pieces of each table in White's role for the first side, Black's for
// the second; two like pieces first.
struct TableShape {
  int count;
  uint8_t codes[3];
  bool like_pair;  // the first side's two pieces are alike
};

constexpr TableShape kShapes[kEndgameTableCount] = {
    {2, {kWhiteKing, kBlackKing, 0}, false},          // d_d
    {2, {kWhiteKing, kBlackMan, 0}, false},           // d_p
    {2, {kWhiteMan, kBlackMan, 0}, false},            // p_p
    {3, {kWhiteKing, kWhiteKing, kBlackKing}, true},  // dd_d
    {3, {kWhiteKing, kWhiteKing, kBlackMan}, true},   // dd_p
    {3, {kWhiteKing, kWhiteMan, kBlackKing}, false},  // dp_d: king, then man
    {3, {kWhiteKing, kWhiteMan, kBlackMan}, false},   // dp_p
    {3, {kWhiteMan, kWhiteMan, kBlackKing}, true},    // pp_d
    {3, {kWhiteMan, kWhiteMan, kBlackMan}, true},     // pp_p
};

inline int lowest(uint64_t set) { return std::countr_zero(set); }

constexpr int kNoWin = 1 << 14;

}  // namespace

bool endgame_slot(const BoardState& game, int side, EndgameSlot& slot, bool canonical) {
  const uint64_t wk = game.piece_sets[kWhiteKing], wm = game.piece_sets[kWhiteMan];
  const uint64_t bk = game.piece_sets[kBlackKing], bm = game.piece_sets[kBlackMan];
  const int nw = std::popcount(wk | wm), nb = std::popcount(bk | bm);
  if (nw == 0 || nb == 0 || nw + nb > 3) return false;
  // The first side holds two pieces against one; with one each, the king
  // against a man; otherwise it is White.
  int first = kWhite;
  if (nw != nb)
    first = nw > nb ? kWhite : kBlack;
  else if (bk != 0 && wm != 0)
    first = kBlack;
  const bool mirrored = first == kBlack;
  const uint64_t fk = mirrored ? bk : wk, fm = mirrored ? bm : wm;
  const uint64_t sk = mirrored ? wk : bk, sm = mirrored ? wm : bm;
  const auto turn = [mirrored](int s) { return mirrored ? 49 - s : s; };
  const bool second_king = sk != 0;
  const int r = turn(lowest(sk | sm));
  const int s = side == first ? 1 : 0;

  slot.mirrored = mirrored;
  if (nw + nb == 2) {
    slot.table = fk != 0 ? (second_king ? kDD : kDP) : kPP;
    slot.index = endgame_index(turn(lowest(fk | fm)), r, s);
    return true;
  }
  int p, q;
  const int kings = std::popcount(fk);
  if (kings == 1) {
    slot.table = second_king ? kDPD : kDPP;
    p = turn(lowest(fk));
    q = turn(lowest(fm));
  } else {
    slot.table = kings == 2 ? (second_king ? kDDD : kDDP) : (second_king ? kPPD : kPPP);
    const uint64_t own = fk | fm;
    p = turn(lowest(own));
    q = turn(lowest(own & (own - 1)));
    if (canonical && p > q) std::swap(p, q);
  }
  slot.index = endgame_index(p, q, r, s);
  return true;
}

bool endgame_position(int table, size_t index, EndgamePosition& position) {
  if (table < 0 || table >= kEndgameTableCount || index >= kEndgameFiles[table].size) return false;
  const TableShape& shape = kShapes[table];
  position.count = shape.count;
  position.side = (index & 1) != 0 ? kWhite : kBlack;
  if (shape.count == 2) {
    position.squares[0] = static_cast<uint8_t>(index / 100);
    position.squares[1] = static_cast<uint8_t>(index / 2 % 50);
  } else {
    position.squares[0] = static_cast<uint8_t>(index / 5000);
    position.squares[1] = static_cast<uint8_t>(index / 100 % 50);
    position.squares[2] = static_cast<uint8_t>(index / 2 % 50);
  }
  for (int i = 0; i < shape.count; ++i) position.codes[i] = shape.codes[i];
  return true;
}

bool endgame_entry_possible(const EndgamePosition& position) {
  for (int i = 0; i < position.count; ++i) {
    const int s = position.squares[i];
    if (position.codes[i] == kWhiteMan && s < 5) return false;
    if (position.codes[i] == kBlackMan && s >= 45) return false;
    for (int j = 0; j < i; ++j)
      if (position.squares[j] == s) return false;
  }
  return true;
}

EndgameGenerator::EndgameGenerator()
    : game_(std::make_unique<BoardState>()), data_(new int8_t[kEndgameBufferSize]) {
  std::fill_n(data_.get(), kEndgameBufferSize, kEndgameUnknown);
}

EndgameGenerator::~EndgameGenerator() = default;

void EndgameGenerator::generate() {
  for (int t = 0; t < kEndgameTableCount; ++t) generate_table(t);
}

void EndgameGenerator::generate_table(int table) {
  const auto start = std::chrono::steady_clock::now();
  BoardState& g = *game_;
  const TableShape& shape = kShapes[table];
  const size_t n = kEndgameFiles[table].size;
  int8_t* const out = data_.get() + kEndgameFiles[table].offset;
  EndgameTableStats stats;

  // Per position, for the side to move: the moves inside the table (as the
  // positions they reach), how many of them are not yet known as wins of the
  // opponent, the quickest win and the slowest loss through the moves that
  // leave the table, and whether one of those draws.
  enum : uint8_t { kImpossible, kAlias, kOpen, kSolved };
  std::vector<uint8_t> state(n, kImpossible);
  std::vector<int16_t> value(n, 0);  // side to move's view once solved
  std::vector<uint16_t> open_moves(n, 0);
  std::vector<int16_t> win_at(n, kNoWin);
  std::vector<int16_t> loss_at(n, 0);
  std::vector<uint8_t> draw_exit(n, 0);
  std::vector<uint32_t> first_move(n + 1, 0);
  std::vector<uint32_t> targets;
  targets.reserve(n * 8);

  for (size_t i = 0; i < n; ++i) {
    first_move[i] = static_cast<uint32_t>(targets.size());
    EndgamePosition pos;
    endgame_position(table, i, pos);
    if (!endgame_entry_possible(pos)) continue;
    // Two like pieces: the entry with the lower square first stands for both.
    if (shape.like_pair && pos.squares[0] > pos.squares[1]) {
      state[i] = kAlias;
      continue;
    }
    state[i] = kOpen;
    ++stats.positions;

    g.terrain.fill(kEmpty);
    for (int k = 0; k < pos.count; ++k) g.terrain[pos.squares[k]] = pos.codes[k];
    g.count_pieces();
    const int side = pos.side;
    g.ply = 0;
    const int count = g.generate_moves(side);
    stats.moves += static_cast<size_t>(count);
    if (count == 0) {
      win_at[i] = kNoWin;
      loss_at[i] = 1;
      continue;
    }
    const Move* list = g.move_list(0);
    for (int m = 0; m < count; ++m) {
      const Move move = list[m];
      g.make_move(move, side, 0);
      EndgameSlot slot;
      if (!endgame_slot(g, 1 - side, slot, true)) {
        // The opponent has no piece left.
        win_at[i] = std::min<int16_t>(win_at[i], 2);
      } else if (slot.table == table) {
        targets.push_back(static_cast<uint32_t>(slot.index));
        ++open_moves[i];
      } else {
        ALTAI_CHECK(slot.table < table, "slot.table < table");
        const int v = data_[kEndgameFiles[slot.table].offset + slot.index];
        ALTAI_CHECK(v != kEndgameUnknown, "v != kEndgameUnknown");
        const int mover = (slot.index & 1) != 0 ? -v : v;  // for the side that moved
        if (mover == 0)
          draw_exit[i] = 1;
        else if (mover > 0)
          win_at[i] = static_cast<int16_t>(std::min<int>(win_at[i], mover + 1));
        else
          loss_at[i] = static_cast<int16_t>(std::max<int>(loss_at[i], 1 - mover));
      }
      g.unmake_move(move, 0, side);
    }
  }
  first_move[n] = static_cast<uint32_t>(targets.size());

  // The positions each position is reached from, inside the table.
  std::vector<uint32_t> first_source(n + 1, 0);
  for (uint32_t t : targets) ++first_source[t + 1];
  for (size_t i = 0; i < n; ++i) first_source[i + 1] += first_source[i];
  std::vector<uint32_t> sources(targets.size());
  {
    std::vector<uint32_t> fill(first_source.begin(), first_source.end() - 1);
    for (size_t i = 0; i < n; ++i)
      for (uint32_t e = first_move[i]; e < first_move[i + 1]; ++e)
        sources[fill[targets[e]]++] = static_cast<uint32_t>(i);
  }

  // Distance buckets of candidates: position << 1 | 1 for a win, | 0 for a loss.
  std::vector<std::vector<uint32_t>> bucket(kEndgameMaxDistance + 2);
  const auto push = [&bucket](int distance, size_t i, bool win) {
    if (static_cast<size_t>(distance) >= bucket.size())
      bucket.resize(static_cast<size_t>(distance) + 1);
    bucket[static_cast<size_t>(distance)].push_back(static_cast<uint32_t>(i << 1 | (win ? 1 : 0)));
  };
  for (size_t i = 0; i < n; ++i) {
    if (state[i] != kOpen) continue;
    if (win_at[i] != kNoWin)
      push(win_at[i], i, true);
    else if (open_moves[i] == 0 && !draw_exit[i])
      push(loss_at[i], i, false);  // every move leaves the table into a loss
  }
  for (size_t d = 1; d < bucket.size(); ++d) {
    for (size_t k = 0; k < bucket[d].size(); ++k) {
      const uint32_t c = bucket[d][k];
      const size_t i = c >> 1;
      if (state[i] == kSolved) continue;
      const bool win = (c & 1) != 0;
      state[i] = kSolved;
      value[i] = static_cast<int16_t>(win ? int(d) : -int(d));
      stats.longest = std::max(stats.longest, int(d));
      for (uint32_t e = first_source[i]; e < first_source[i + 1]; ++e) {
        const size_t j = sources[e];
        if (state[j] == kSolved) continue;
        if (!win) {
          push(int(d) + 1, j, true);
        } else if (--open_moves[j] == 0 && win_at[j] == kNoWin && !draw_exit[j]) {
          push(std::max<int>(loss_at[j], int(d) + 1), j, false);
        }
      }
    }
    std::vector<uint32_t>().swap(bucket[d]);
  }

  // Values for the first side; the other order of two like pieces copied.
  for (size_t i = 0; i < n; ++i) {
    if (state[i] == kImpossible || state[i] == kAlias) continue;
    int v = std::clamp<int>(value[i], -kEndgameMaxDistance, kEndgameMaxDistance);
    if ((i & 1) == 0) v = -v;
    out[i] = static_cast<int8_t>(v);
  }
  for (size_t i = 0; i < n; ++i) {
    if (state[i] == kImpossible) {
      out[i] = kEndgameUnknown;
    } else if (state[i] == kAlias) {
      const size_t p = i / 5000, q = i / 100 % 50;
      out[i] = out[q * 5000 + p * 100 + i % 100];
    }
    if (out[i] == kEndgameUnknown)
      ++stats.impossible;
    else if (out[i] > 0)
      ++stats.wins;
    else if (out[i] < 0)
      ++stats.losses;
    else
      ++stats.draws;
  }
  stats.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  stats_[static_cast<size_t>(table)] = stats;
}

bool EndgameGenerator::write_files(const std::string& folder, std::string& error) const {
  for (int t = 0; t < kEndgameTableCount; ++t) {
    const EndgameFile& f = kEndgameFiles[t];
    const std::string path = folder.empty() ? std::string(f.name) : folder + "/" + f.name;
    const std::string_view bytes(reinterpret_cast<const char*>(table_data(t)), f.size);
    std::string why;
    if (!write_file_atomically(path, bytes, &why)) {
      error = "cannot write " + why;
      return false;
    }
  }
  return true;
}

}  // namespace altai
