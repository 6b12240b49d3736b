// Four-piece endgame databases: the index, the file and the lookup.
#include "engine/endgame_four.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "engine/endgame_databases.h"
#include "rules/board.h"
#include "support/checksum.h"
#include "support/data_files.h"

namespace altai {

namespace {

constexpr char kMagic[8] = {'A', 'L', 'T', 'A', 'I', '4', 'E', 'G'};
constexpr int kManSquares = 45;  // a man never stands on the row it is crowned on

// binomial[n][k] for n < 51, k < 5.
constexpr auto kBinomial = [] {
  std::array<std::array<uint32_t, 5>, 51> c{};
  for (int n = 0; n <= 50; ++n) {
    c[n][0] = 1;
    // Pascal's rule. The loop is empty for n = 0, so row n - 1 exists whenever it is read.
    for (int k = 1; k <= 4 && k <= n; ++k) c[n][k] = c[n - 1][k - 1] + (k < n ? c[n - 1][k] : 0);
  }
  return c;
}();
static_assert(kBinomial[50][3] == 19600 && kBinomial[45][2] == 990);

// The sizes of a table's four groups: kings on 50 squares, men on 45.
std::array<uint32_t, 4> group_sizes(const FourMaterial& m) {
  // An empty group has one arrangement, binomial[n][0] = 1, and so does not change the product or
  // the index.
  return {kBinomial[50][m.first_kings], kBinomial[kManSquares][m.first_men],
          kBinomial[50][m.second_kings], kBinomial[kManSquares][m.second_men]};
}

// Material (first kings, first men, second kings, second men) to table.
constexpr auto kTableOf = [] {
  // The four counts are digits in base 5, hence 625 slots: two kings and a man against a king is
  // 250 + 25 + 5 = 280. Material without a table stays -1.
  std::array<int8_t, 625> t{};
  t.fill(-1);
  for (int i = 0; i < kFourTableCount; ++i) {
    const FourMaterial& m = kFourTables[i];
    t[size_t(m.first_kings * 125 + m.first_men * 25 + m.second_kings * 5 + m.second_men)] =
        static_cast<int8_t>(i);
  }
  return t;
}();

// Rank of the squares of a group (at most three, in increasing order, less
// base) among the combinations of their number.
inline uint32_t rank_of(const uint8_t* squares, int count, int base) {
  // Sums binomial[square][position + 1]: squares 2, 5, 7 give 2 + 10 + 35 = 47. The squares must
  // be in increasing order, or two sets could share a rank.
  uint32_t r = 0;
  for (int i = 0; i < count; ++i) r += kBinomial[squares[i] - base][i + 1];
  return r;
}

// The squares of a set in increasing order, turned half a turn when asked
// (which reverses their order).
inline int squares_of(uint64_t set, bool turned, uint8_t out[4]) {
  int n = 0;
  // Stops at four squares, the size of out.
  for (; set != 0 && n < 4; set &= set - 1) out[n++] = static_cast<uint8_t>(std::countr_zero(set));
  if (turned)
    for (int i = 0, j = n - 1; i <= j; ++i, --j) {
      // Swaps from both ends so that the result is increasing again, as rank_of needs: 3, 10, 20
      // becomes 29, 39, 46. With an odd count the middle square meets itself and is still turned
      // once.
      const uint8_t a = out[i];
      out[i] = static_cast<uint8_t>(49 - out[j]);
      out[j] = static_cast<uint8_t>(49 - a);
    }
  return n;
}

// Per group size k (1..3), the combinations of 50 squares in rank order,
// packed a byte a square; those of 45 squares are the first of them.
struct Unranking {
  std::array<std::vector<uint32_t>, 4> packed;
  Unranking() {
    for (int k = 1; k <= 3; ++k) {
      std::vector<uint32_t>& v = packed[static_cast<size_t>(k)];
      v.resize(kBinomial[50][k]);
      uint8_t s[3];
      // Combinations in colex order enumerate the ranks in order.
      for (int a = 0; a < 50; ++a) {
        if (k == 1) {
          s[0] = static_cast<uint8_t>(a);
          // Each combination is stored under the rank computed for it, which makes the table the
          // inverse of rank_of whatever order the loops run in.
          v[rank_of(s, 1, 0)] = a;
          continue;
        }
        for (int b = a + 1; b < 50; ++b) {
          if (k == 2) {
            s[0] = static_cast<uint8_t>(a);
            s[1] = static_cast<uint8_t>(b);
            // The lowest square is in the lowest byte: squares 5 and 7 have rank 5 + 21 = 26 and
            // are stored as 0x0705.
            v[rank_of(s, 2, 0)] = uint32_t(a) | uint32_t(b) << 8;
            continue;
          }
          for (int c = b + 1; c < 50; ++c) {
            s[0] = static_cast<uint8_t>(a);
            s[1] = static_cast<uint8_t>(b);
            s[2] = static_cast<uint8_t>(c);
            v[rank_of(s, 3, 0)] = uint32_t(a) | uint32_t(b) << 8 | uint32_t(c) << 16;
          }
        }
      }
    }
  }
};

const Unranking& unranking() {
  // Built at the first call; threads that arrive meanwhile wait until it is complete.
  static const Unranking u;
  return u;
}

}  // namespace

// Every combination of the groups with either side to move, including placements where two groups
// share a square. Three kings against one king give 19600 x 50 x 2 = 1960000 entries.
size_t four_table_size(int table) {
  const auto g = group_sizes(kFourTables[table]);
  return size_t{g[0]} * g[1] * g[2] * g[3] * 2;
}

std::string four_file_name(int table) { return std::string(kFourTables[table].name) + ".egdb"; }

std::vector<std::string> four_piece_data_files() {
  std::vector<std::string> names;
  for (int t = 0; t < kFourTableCount; ++t) names.push_back(four_file_name(t));
  return names;
}

int four_table_by_name(const std::string& name) {
  for (int t = 0; t < kFourTableCount; ++t)
    if (name == kFourTables[t].name || name == four_file_name(t)) return t;
  return -1;
}

int four_table_of(int first_kings, int first_men, int second_kings, int second_men) {
  // A count above 4 would run into the next digit of the key and find another material's table.
  for (int c : {first_kings, first_men, second_kings, second_men})
    if (c < 0 || c > 4) return -1;
  return kTableOf[size_t(first_kings * 125 + first_men * 25 + second_kings * 5 + second_men)];
}

// False unless there are four pieces and both sides have one; slot is then left as it was.
bool four_piece_slot(const std::array<uint64_t, 5>& sets, int side, FourSlot& slot) {
  const uint64_t wk = sets[kWhiteKing], wm = sets[kWhiteMan];
  const uint64_t bk = sets[kBlackKing], bm = sets[kBlackMan];
  const int nw = std::popcount(wk | wm), nb = std::popcount(bk | bm);
  if (nw == 0 || nb == 0 || nw + nb != 4) return false;
  const int kw = std::popcount(wk), kb = std::popcount(bk);
  // The first side is the one with three pieces or, at two each, the one with more kings; White on
  // a tie. White with a king and a man against two black kings is therefore mirrored. kFourTables
  // must list every material this choice can give.
  const bool mirrored = nb == 3 || (nw == 2 && kb > kw);
  const uint64_t groups[4] = {mirrored ? bk : wk, mirrored ? bm : wm, mirrored ? wk : bk,
                              mirrored ? wm : bm};
  const int table = four_table_of(std::popcount(groups[0]), std::popcount(groups[1]),
                                  std::popcount(groups[2]), std::popcount(groups[3]));
  const auto size = group_sizes(kFourTables[table]);
  size_t index = 0;
  for (int g = 0; g < 4; ++g) {
    uint8_t s[4];
    const int n = squares_of(groups[g], mirrored, s);
    // The index is a number in mixed base, one digit per group. The first side's men stand on 5 to
    // 49, so 5 is taken off to fit 45 squares; the second side's men are already on 0 to 44.
    index = index * size[static_cast<size_t>(g)] + rank_of(s, n, g == 1 ? 5 : 0);
  }
  const int first = mirrored ? kBlack : kWhite;
  slot.table = table;
  slot.index = index * 2 + (side == first ? 1 : 0);
  slot.mirrored = mirrored;
  return true;
}

// The reverse of four_piece_slot. Squares come as first kings, first men, second kings, second
// men, on the board with the first side in White's role. Groups may overlap in the result, so the
// caller has to check for shared squares.
bool four_piece_squares(int table, size_t index, uint8_t squares[4], bool& first_to_move) {
  if (table < 0 || table >= kFourTableCount || index >= four_table_size(table)) return false;
  const FourMaterial& m = kFourTables[table];
  const auto size = group_sizes(m);
  const int counts[4] = {m.first_kings, m.first_men, m.second_kings, m.second_men};
  first_to_move = (index & 1) != 0;
  size_t rest = index >> 1;
  uint32_t rank[4];
  // The last group was added last and varies fastest, so the ranks are taken off from the end.
  for (int g = 3; g >= 0; --g) {
    rank[g] = static_cast<uint32_t>(rest % size[static_cast<size_t>(g)]);
    rest /= size[static_cast<size_t>(g)];
  }
  const Unranking& u = unranking();
  int n = 0;
  for (int g = 0; g < 4; ++g) {
    if (counts[g] == 0) continue;
    const uint32_t packed = u.packed[static_cast<size_t>(counts[g])][rank[g]];
    for (int i = 0; i < counts[g]; ++i)
      squares[n++] = static_cast<uint8_t>((packed >> (8 * i) & 0xff) + (g == 1 ? 5 : 0));
  }
  return true;
}

namespace {

// Lowest byte first whatever the machine, so that get reads the same value back on any other.
void put(std::string& s, uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) s.push_back(static_cast<char>(v >> (8 * i) & 0xff));
}
uint64_t get(const unsigned char* p, int bytes) {
  uint64_t v = 0;
  for (int i = 0; i < bytes; ++i) v |= uint64_t{p[i]} << (8 * i);
  return v;
}

}  // namespace

// Writes a 32-byte header: magic at 0, version at 8, the four counts at 12, the entry count at 16,
// the checksum at 24 and zeros at 28. read_four_table uses the same offsets, so both must change
// together. entries must hold four_table_size(table) values.
std::string encode_four_table(int table, const int8_t* entries) {
  const FourMaterial& m = kFourTables[table];
  const size_t n = four_table_size(table);
  std::string s(kMagic, sizeof kMagic);
  put(s, kFourFileVersion, 4);
  for (uint8_t c : {m.first_kings, m.first_men, m.second_kings, m.second_men}) put(s, c, 1);
  put(s, n, 8);
  put(s, fnv1a(entries, n), 4);
  put(s, 0, 4);
  s.append(reinterpret_cast<const char*>(entries), n);
  return s;
}

// out is emptied first and filled only after every check has passed, so a refused file leaves no
// partial table.
bool read_four_table(std::FILE* f, int table, std::vector<int8_t>& out, std::string& error) {
  out.clear();
  const FourMaterial& m = kFourTables[table];
  const size_t n = four_table_size(table);
  unsigned char h[kFourHeaderSize];
  if (std::fread(h, 1, sizeof h, f) != sizeof h || std::memcmp(h, kMagic, sizeof kMagic) != 0) {
    error = "not a four-piece database file";
    return false;
  }
  if (get(h + 8, 4) != kFourFileVersion) {
    error = "version " + std::to_string(get(h + 8, 4)) + ", expected " +
            std::to_string(kFourFileVersion);
    return false;
  }
  if (h[12] != m.first_kings || h[13] != m.first_men || h[14] != m.second_kings ||
      h[15] != m.second_men) {
    error = "holds another material than " + std::string(m.name);
    return false;
  }
  if (get(h + 16, 8) != n) {
    error = "of " + std::to_string(get(h + 16, 8)) + " entries, expected " + std::to_string(n);
    return false;
  }
  // Sized from the table, not from the file, whose own count has just been found equal.
  std::vector<int8_t> entries(n);
  if (std::fread(entries.data(), 1, n, f) != n) {
    error = "shorter than its " + std::to_string(n) + " entries";
    return false;
  }
  // Tries to read one byte more, to catch data after the last entry.
  if (std::fgetc(f) != EOF) {
    error = "longer than its " + std::to_string(n) + " entries";
    return false;
  }
  if (fnv1a(entries.data(), n) != get(h + 24, 4)) {
    error = "checksum does not match";
    return false;
  }
  out = std::move(entries);
  return true;
}

// Replaces every table. A missing file is passed over in silence, while one that is present but
// fails a check is listed in refused_ with its reason. Returns the number of tables now held.
int FourPieceDatabases::load() {
  refused_.clear();
  for (int t = 0; t < kFourTableCount; ++t) {
    std::vector<int8_t>& table = tables_[static_cast<size_t>(t)];
    table.clear();
    table.shrink_to_fit();
    const std::string name = four_file_name(t);
    FilePtr f = open_data_file(name);
    if (!f) continue;
    std::string error;
    if (!read_four_table(f.get(), t, table, error)) refused_.push_back(name + ": " + error);
  }
  return loaded();
}

// entries must be empty or hold four_table_size(table) values, because probe indexes the table
// without a range check.
void FourPieceDatabases::set_table(int table, std::vector<int8_t> entries) {
  tables_[static_cast<size_t>(table)] = std::move(entries);
}

int FourPieceDatabases::loaded() const {
  int n = 0;
  for (const auto& t : tables_) n += t.empty() ? 0 : 1;
  return n;
}

// Returns false, with score unchanged, when the position has no slot, its table is not loaded or
// its entry is unknown.
bool FourPieceDatabases::probe(const std::array<uint64_t, 5>& sets, int side, int ply,
                               int& score) const {
  FourSlot slot;
  if (!four_piece_slot(sets, side, slot)) return false;
  const std::vector<int8_t>& table = tables_[static_cast<size_t>(slot.table)];
  if (table.empty()) return false;
  const int v = table[slot.index];
  if (v == kEndgameUnknown) return false;
  const int t = endgame_score(v, ply);
  // endgame_score speaks for the first side, and score is for the side to move: entry 5 at ply 3
  // gives 19993 if the first side moves and -19993 if the other does.
  score = side == (slot.mirrored ? kBlack : kWhite) ? t : -t;
  return true;
}

// Loaded once, at the first call, and read-only afterwards, so all callers can share it; files
// added later are not noticed.
const FourPieceDatabases& shared_four_piece_databases() {
  static const FourPieceDatabases tables = [] {
    FourPieceDatabases t;
    t.load();
    return t;
  }();
  return tables;
}

}  // namespace altai
