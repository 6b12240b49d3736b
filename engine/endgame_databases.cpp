// Endgame databases: loading the nine files and looking positions up.
#include "engine/endgame_databases.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <new>

#include "engine/engine.h"
#include "support/data_files.h"

namespace altai {

EndgameTables::EndgameTables() : data_(new (std::nothrow) int8_t[kEndgameBufferSize]) {
  if (!data_) {
    std::fprintf(stderr, "altai: not enough memory for the endgame databases\n");
    std::exit(1);
  }
  load();
}

void EndgameTables::clear() { std::fill_n(data_.get(), kEndgameBufferSize, kEndgameUnknown); }

int EndgameTables::load() {
  int8_t* const buffer = data_.get();
  clear();
  int whole = 0;
  for (const EndgameFile& f : kEndgameFiles) {
    FilePtr file = open_data_file(f.name);
    if (!file) continue;
    const size_t got = std::fread(buffer + f.offset, 1, f.size, file.get());
    // A short file leaves the rest of its table unknown.
    std::fill(buffer + f.offset + got, buffer + f.offset + f.size, kEndgameUnknown);
    if (got == f.size) ++whole;
  }
  return whole;
}

int Engine::load_endgame_tables() { return endgame_tables.load(); }

std::vector<std::string> engine_data_files() {
  std::vector<std::string> names{kBookFileName};
  for (const EndgameFile& f : kEndgameFiles) names.emplace_back(f.name);
  return names;
}

namespace {

// One material case: the pieces of each colour, the table and whether Black
// holds the table's first side (the board is then turned half a turn).
struct EndgameCase {
  int8_t white_kings, white_men, black_kings, black_men;
  EndgameTableId table;
  bool mirrored;
};

// In the order they are tried; all other counts must be 0.
constexpr EndgameCase kEndgameCases[] = {
    {1, 0, 1, 0, kDD, false},  {1, 0, 0, 1, kDP, false},  {0, 1, 1, 0, kDP, true},
    {0, 1, 0, 1, kPP, false},  {2, 0, 1, 0, kDDD, false}, {1, 0, 2, 0, kDDD, true},
    {2, 0, 0, 1, kDDP, false}, {0, 1, 2, 0, kDDP, true},  {1, 1, 1, 0, kDPD, false},
    {1, 0, 1, 1, kDPD, true},  {1, 1, 0, 1, kDPP, false}, {0, 1, 1, 1, kDPP, true},
    {0, 2, 1, 0, kPPD, false}, {1, 0, 0, 2, kPPD, true},  {0, 2, 0, 1, kPPP, false},
    {0, 1, 0, 2, kPPP, true},
};

inline int lowest(uint64_t set) { return std::countr_zero(set); }

}  // namespace

bool Engine::endgame_probe(int side, int ply, int& score) const {
  if (white_count + black_count > 3) return false;
  const int wk = std::popcount(piece_sets[kWhiteKing]);
  const int wm = std::popcount(piece_sets[kWhiteMan]);
  const int bk = std::popcount(piece_sets[kBlackKing]);
  const int bm = std::popcount(piece_sets[kBlackMan]);
  const EndgameCase* c = nullptr;
  for (const EndgameCase& e : kEndgameCases)
    if (e.white_kings == wk && e.white_men == wm && e.black_kings == bk && e.black_men == bm) {
      c = &e;
      break;
    }
  if (c == nullptr) return false;

  // The first side's pieces and the second side's piece, in scan order.
  const int first = c->mirrored ? kBlack : kWhite;
  const uint64_t kings = piece_sets[first == kWhite ? kWhiteKing : kBlackKing];
  const uint64_t men = piece_sets[first == kWhite ? kWhiteMan : kBlackMan];
  const uint64_t own = kings | men;
  const uint64_t other = first == kWhite ? piece_sets[kBlackMan] | piece_sets[kBlackKing]
                                         : piece_sets[kWhiteMan] | piece_sets[kWhiteKing];
  const auto turn = [&](int s) { return c->mirrored ? 49 - s : s; };
  const int s = side == first ? 1 : 0;
  size_t index;
  if (c->table <= kPP) {
    index = endgame_index(turn(lowest(own)), turn(lowest(other)), s);
  } else {
    int p, q;
    if (c->table == kDPD || c->table == kDPP) {
      p = lowest(kings);
      q = lowest(men);
    } else {
      p = lowest(own);
      q = lowest(own & (own - 1));
    }
    index = endgame_index(turn(p), turn(q), turn(lowest(other)), s);
  }

  const int v = endgame_tables.entry(c->table, index);
  if (v == kEndgameUnknown) return false;
  const int t = endgame_score(v, ply);
  score = side == first ? t : -t;
  return true;
}

}  // namespace altai
