// Endgame database generator: one table at a time, in solving order.
//
// For each position of a table the legal moves are generated and played on a
// scratch board. A move either ends the game (it takes the last piece), or
// leads into an earlier table (a capture, a promotion), whose values are
// known, or stays in the table (a quiet move). The quiet moves are then
// walked backwards, distance by distance, from the positions solved: a
// position whose opponent has just been found lost at distance d is won at
// d + 1; a position whose moves all lead to wins of the opponent is lost one
// ply after the longest of them. The positions a quiet move comes from are
// found by moving a piece back on the board; they count only when the side
// that moved had no capture there. What is left unsolved at the end is a
// draw. Each pass over the positions, and over the positions solved at one
// distance, is shared out among the threads.
#include "engine/endgame_generator.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <chrono>
#include <string_view>
#include <thread>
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

// A position's state while its table is solved.
enum : uint8_t {
  kImpossible,
  kAlias,        // the other order of two like pieces
  kOpen,         // not known yet
  kQueuedExit,   // won through a move out of the table, at the distance in val
  kQueuedIntra,  // won through a quiet move, at the distance of its bucket
  kQueuedLoss,
  kSolved,
};

// Runs work(thread, begin, end) over [0, count) in chunks on threads threads.
template <class Work>
void run_parallel(int threads, size_t count, size_t chunk, const Work& work) {
  if (threads <= 1 || count <= chunk) {
    work(0, size_t{0}, count);
    return;
  }
  std::atomic<size_t> next{0};
  const auto loop = [&](int t) {
    for (;;) {
      const size_t begin = next.fetch_add(chunk);
      if (begin >= count) return;
      work(t, begin, std::min(count, begin + chunk));
    }
  };
  std::vector<std::thread> pool;
  for (int t = 1; t < threads; ++t) pool.emplace_back(loop, t);
  loop(0);
  for (std::thread& t : pool) t.join();
}

// Puts the pieces of position alone on the board.
void place(BoardState& g, const EndgamePosition& pos) {
  g.terrain.fill(kEmpty);
  for (int k = 0; k < pos.count; ++k) g.terrain[pos.squares[k]] = pos.codes[k];
  g.count_pieces();
}

}  // namespace

std::string generator_file_name(int table) {
  return table < kEndgameTableCount ? std::string(kEndgameFiles[table].name)
                                    : four_file_name(table - kEndgameTableCount);
}

size_t generator_table_size(int table) {
  return table < kEndgameTableCount ? kEndgameFiles[table].size
                                    : four_table_size(table - kEndgameTableCount);
}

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

bool generator_slot(const BoardState& game, int side, EndgameSlot& slot) {
  const auto& sets = game.piece_sets;
  const int n =
      std::popcount(sets[kWhiteMan] | sets[kWhiteKing] | sets[kBlackMan] | sets[kBlackKing]);
  if (n <= 3) return endgame_slot(game, side, slot, true);
  FourSlot four;
  if (!four_piece_slot(sets, side, four)) return false;
  slot.table = four_table_id(four.table);
  slot.index = four.index;
  slot.mirrored = four.mirrored;
  return true;
}

bool endgame_position(int table, size_t index, EndgamePosition& position) {
  if (table >= kEndgameTableCount && table < kGeneratorTableCount) {
    const int four = table - kEndgameTableCount;
    bool first_to_move = false;
    if (!four_piece_squares(four, index, position.squares, first_to_move)) return false;
    const FourMaterial& m = kFourTables[four];
    int k = 0;
    for (int i = 0; i < m.first_kings; ++i) position.codes[k++] = kWhiteKing;
    for (int i = 0; i < m.first_men; ++i) position.codes[k++] = kWhiteMan;
    for (int i = 0; i < m.second_kings; ++i) position.codes[k++] = kBlackKing;
    for (int i = 0; i < m.second_men; ++i) position.codes[k++] = kBlackMan;
    position.count = 4;
    position.side = first_to_move ? kWhite : kBlack;
    return true;
  }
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

std::vector<int> four_table_dependencies(int four_table) {
  const FourMaterial& m = kFourTables[four_table];
  std::vector<int> out;
  // Any of the men of either side may be crowned on the way.
  for (int a = 0; a <= m.first_men; ++a)
    for (int b = 0; b <= m.second_men; ++b) {
      if (a == 0 && b == 0) continue;
      int fk = m.first_kings + a, fm = m.first_men - a;
      int sk = m.second_kings + b, sm = m.second_men - b;
      // Two against two: the side with more kings is the first.
      if (fk + fm == 2 && sk > fk) {
        std::swap(fk, sk);
        std::swap(fm, sm);
      }
      const int t = four_table_of(fk, fm, sk, sm);
      ALTAI_CHECK(t >= 0 && t < four_table, "t >= 0 && t < four_table");
      if (std::find(out.begin(), out.end(), t) == out.end()) out.push_back(t);
    }
  std::sort(out.begin(), out.end());
  return out;
}

EndgameGenerator::EndgameGenerator(int threads)
    : threads_(std::max(1, threads)), data_(new int8_t[kEndgameBufferSize]) {
  for (int t = 0; t < threads_; ++t) boards_.push_back(std::make_unique<BoardState>());
  std::fill_n(data_.get(), kEndgameBufferSize, kEndgameUnknown);
}

EndgameGenerator::~EndgameGenerator() = default;

const int8_t* EndgameGenerator::table_data(int table) const {
  if (table < kEndgameTableCount) return data_.get() + kEndgameFiles[table].offset;
  return four_[static_cast<size_t>(table - kEndgameTableCount)].data();
}

void EndgameGenerator::generate() {
  for (int t = 0; t < kEndgameTableCount; ++t) generate_table(t);
}

void EndgameGenerator::generate_four(const std::vector<int>& four_tables) {
  for (int t = 0; t < kEndgameTableCount; ++t)
    if (!solved(t)) generate_table(t);
  std::array<bool, kFourTableCount> wanted{};
  for (int t = 0; t < kFourTableCount; ++t) wanted[static_cast<size_t>(t)] = four_tables.empty();
  for (int t : four_tables) {
    wanted[static_cast<size_t>(t)] = true;
    for (int d : four_table_dependencies(t)) wanted[static_cast<size_t>(d)] = true;
  }
  for (int t = 0; t < kFourTableCount; ++t)
    if (wanted[static_cast<size_t>(t)] && !solved(four_table_id(t)))
      generate_table(four_table_id(t));
}

void EndgameGenerator::generate_table(int table) {
  const auto start = std::chrono::steady_clock::now();
  const size_t n = generator_table_size(table);
  int8_t* out;
  if (table >= kEndgameTableCount) {
    std::vector<int8_t>& v = four_[static_cast<size_t>(table - kEndgameTableCount)];
    v.assign(n, kEndgameUnknown);
    out = v.data();
  } else {
    out = data_.get() + kEndgameFiles[table].offset;
  }
  const bool like_pair = table < kEndgameTableCount && kShapes[table].like_pair;
  EndgameTableStats stats;

  // Per position: its state; the quiet moves not yet known to lead to wins
  // of the opponent; before it is solved, what the moves out of the table
  // give the side to move (> 0 the quickest win, else 0 when one draws,
  // else minus the slowest loss, at least 1), then its value for the side
  // to move.
  std::vector<uint8_t> state(n, kImpossible);
  std::vector<uint8_t> open(n, 0);
  std::vector<int16_t> val(n, 0);
  // Distance buckets of candidates: position << 1 | 1 for a win, | 0 for a
  // loss; each thread's candidates (distance << 32 | candidate) wait in
  // pushed until the pass ends.
  std::vector<std::vector<uint32_t>> bucket(kEndgameMaxDistance + 2);
  const size_t threads = static_cast<size_t>(threads_);
  std::vector<std::vector<uint64_t>> pushed(threads);
  std::vector<size_t> positions(threads, 0), moves(threads, 0);
  const auto push = [&pushed](int thread, int distance, size_t i, bool win) {
    pushed[static_cast<size_t>(thread)].push_back(uint64_t(distance) << 32 | (i << 1) |
                                                  (win ? 1 : 0));
  };
  const auto flush = [&] {
    for (std::vector<uint64_t>& p : pushed) {
      for (const uint64_t e : p) {
        const size_t d = static_cast<size_t>(e >> 32);
        if (d >= bucket.size()) bucket.resize(d + 1);
        bucket[d].push_back(static_cast<uint32_t>(e));
      }
      p.clear();
    }
  };

  // 1. The moves of every position.
  run_parallel(threads_, n, 1 << 13, [&](int thread, size_t begin, size_t end) {
    BoardState& g = *boards_[static_cast<size_t>(thread)];
    for (size_t i = begin; i < end; ++i) {
      EndgamePosition pos;
      endgame_position(table, i, pos);
      if (!endgame_entry_possible(pos)) continue;
      // Two like pieces: the entry with the lower square first stands for both.
      if (like_pair && pos.squares[0] > pos.squares[1]) {
        state[i] = kAlias;
        continue;
      }
      ++positions[static_cast<size_t>(thread)];
      place(g, pos);
      const int side = pos.side;
      g.ply = 0;
      const int count = g.generate_moves(side);
      moves[static_cast<size_t>(thread)] += static_cast<size_t>(count);
      int win = kNoWin, loss = 1, quiet = 0;
      bool draw = false;
      const Move* list = g.move_list(0);
      for (int m = 0; m < count; ++m) {
        const Move move = list[m];
        g.make_move(move, side, 0);
        const uint64_t left = side == kWhite ? g.piece_sets[kBlackMan] | g.piece_sets[kBlackKing]
                                             : g.piece_sets[kWhiteMan] | g.piece_sets[kWhiteKing];
        EndgameSlot slot;
        if (left == 0) {
          win = std::min(win, 2);  // the opponent has no piece left
        } else {
          const bool found = generator_slot(g, 1 - side, slot);
          ALTAI_CHECK(found, "generator_slot");
          if (slot.table == table) {
            ++quiet;
          } else {
            ALTAI_CHECK(slot.table < table && solved(slot.table), "slot.table < table");
            const int v = entry(slot.table, slot.index);
            ALTAI_CHECK(v != kEndgameUnknown, "v != kEndgameUnknown");
            const int mover = (slot.index & 1) != 0 ? -v : v;  // for the side that moved
            if (mover == 0)
              draw = true;
            else if (mover > 0)
              win = std::min(win, mover + 1);
            else
              loss = std::max(loss, 1 - mover);
          }
        }
        g.unmake_move(move, 0, side);
      }
      ALTAI_CHECK(quiet <= 255, "quiet <= 255");
      open[i] = static_cast<uint8_t>(quiet);
      if (win != kNoWin) {
        state[i] = kQueuedExit;
        val[i] = static_cast<int16_t>(win);
        push(thread, win, i, true);
      } else {
        val[i] = static_cast<int16_t>(draw ? 0 : -loss);
        state[i] = kOpen;
        if (quiet == 0 && !draw) {  // every move leaves the table into a loss
          state[i] = kQueuedLoss;
          push(thread, loss, i, false);
        }
      }
    }
  });
  flush();

  // 2. Backwards along the quiet moves, distance by distance. A position
  // found at distance d is solved then; the positions it is reached from
  // are won at d + 1 when it is lost, and lose one more quiet move to a win
  // of the opponent when it is won.
  std::vector<uint32_t> frontier;
  for (size_t d = 1; d < bucket.size(); ++d) {
    frontier.clear();
    for (const uint32_t c : bucket[d]) {
      const size_t i = c >> 1;
      if (state[i] == kSolved) continue;
      state[i] = kSolved;
      val[i] = static_cast<int16_t>((c & 1) != 0 ? int(d) : -int(d));
      frontier.push_back(c);
    }
    std::vector<uint32_t>().swap(bucket[d]);
    if (frontier.empty()) continue;
    stats.longest = int(d);
    const int next = int(d) + 1;
    run_parallel(threads_, frontier.size(), 1 << 10, [&](int thread, size_t begin, size_t end) {
      BoardState& g = *boards_[static_cast<size_t>(thread)];
      // The position j, the side that moved to move, reaches the one solved.
      const auto reached_from = [&](size_t j, bool solved_won) {
        std::atomic_ref<uint8_t> st(state[j]);
        uint8_t s = st.load(std::memory_order_relaxed);
        if (!solved_won) {
          while (s == kOpen || (s == kQueuedExit && val[j] > next))
            if (st.compare_exchange_weak(s, kQueuedIntra, std::memory_order_relaxed)) {
              push(thread, next, j, true);
              break;
            }
          return;
        }
        if (s == kSolved) return;
        // The last quiet move found to lose: without a win or a draw by a
        // move out of the table (none when it is open with val < 0), lost.
        if (std::atomic_ref<uint8_t>(open[j]).fetch_sub(1, std::memory_order_relaxed) == 1 &&
            st.load(std::memory_order_relaxed) == kOpen && val[j] < 0) {
          st.store(kQueuedLoss, std::memory_order_relaxed);
          push(thread, std::max<int>(-val[j], next), j, false);
        }
      };
      for (size_t k = begin; k < end; ++k) {
        const uint32_t c = frontier[k];
        const bool won = (c & 1) != 0;
        EndgamePosition pos;
        endgame_position(table, c >> 1, pos);
        place(g, pos);
        const int mover = 1 - pos.side;
        for (int p = 0; p < pos.count; ++p) {
          const uint8_t code = pos.codes[p];
          if (colour_of(code) != mover) continue;
          const int to = pos.squares[p];
          uint64_t& set = g.piece_sets[code];
          // The piece came from square from; the position then.
          const auto back_to = [&](int from) {
            g.terrain[to] = kEmpty;
            g.terrain[from] = code;
            set ^= uint64_t{1} << to | uint64_t{1} << from;
            if (!g.has_capture(mover)) {
              EndgameSlot slot;
              const bool found = generator_slot(g, mover, slot);
              ALTAI_CHECK(found && slot.table == table, "slot.table == table");
              reached_from(slot.index, won);
            }
            set ^= uint64_t{1} << to | uint64_t{1} << from;
            g.terrain[from] = kEmpty;
            g.terrain[to] = code;
          };
          if (is_king(code)) {
            for (int dir = 0; dir < 4; ++dir)
              for (int s = to;;) {
                const int from = neighbour[dir][s];
                if (from == s || g.terrain[from] != kEmpty) break;
                back_to(from);
                s = from;
              }
          } else {
            // Men step forward: White's up (directions 0, 1), Black's down.
            const int first_back = code == kWhiteMan ? kDownRight : kUpRight;
            for (int dir = first_back; dir < first_back + 2; ++dir) {
              const int from = neighbour[dir][to];
              if (from != to && g.terrain[from] == kEmpty) back_to(from);
            }
          }
        }
      }
    });
    flush();
  }

  // Values for the first side; the other order of two like pieces copied.
  for (size_t i = 0; i < n; ++i) {
    if (state[i] == kImpossible || state[i] == kAlias) continue;
    int v = state[i] == kSolved ? std::clamp<int>(val[i], -kEndgameMaxDistance, kEndgameMaxDistance)
                                : 0;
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
  for (size_t t = 0; t < threads; ++t) {
    stats.positions += positions[t];
    stats.moves += moves[t];
  }
  stats.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  stats_[static_cast<size_t>(table)] = stats;
  solved_[static_cast<size_t>(table)] = true;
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

bool EndgameGenerator::write_four_files(const std::string& folder, std::string& error) const {
  for (int t = 0; t < kFourTableCount; ++t) {
    if (!solved(four_table_id(t))) continue;
    const std::string name = four_file_name(t);
    const std::string path = folder.empty() ? name : folder + "/" + name;
    std::string why;
    if (!write_file_atomically(path, encode_four_table(t, table_data(four_table_id(t))), &why)) {
      error = "cannot write " + why;
      return false;
    }
  }
  return true;
}

}  // namespace altai
