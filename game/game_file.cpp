// The game file (GMZ): the record's 84-byte block, little-endian, followed
// by the 24-byte records of the moves played, no signature.
//
// The loader trusts nothing: it reads into a scratch record, checks every
// field and replays every move against the legal moves of its position
// before anything of the live game is touched.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "game/altai.h"
#include "game/game_flow.h"
#include "support/atomic_file.h"

namespace altai {

namespace {

constexpr size_t kBlockSize = sizeof(GameRecordBlock);
constexpr size_t kMoveSize = sizeof(Move);
constexpr size_t kMaxFileSize = kBlockSize + kMoveSize * kMaxGameMoves;
// Clock times a file may hold: the clock shows at most 99:59:59.
constexpr int32_t kMaxClockSeconds = 99 * 3600 + 59 * 60 + 59;

void put32(std::string& out, int32_t value) {
  const auto v = static_cast<uint32_t>(value);
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

int32_t get32(const uint8_t* p) {
  const uint32_t v = uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 |
                     uint32_t{p[3]} << 24;
  return static_cast<int32_t>(v);
}

GameRecordBlock read_block(const uint8_t* p) {
  GameRecordBlock b{};
  std::memcpy(b.start_position, p, sizeof b.start_position);
  b.start_side = get32(p + 52);
  b.move_count = get32(p + 56);
  b.cursor = get32(p + 60);
  b.white_time = get32(p + 64);
  b.black_time = get32(p + 68);
  b.saved_mode = get32(p + 80);
  return b;
}

std::string number(long long n) { return std::to_string(n); }

// The live rules state that replaying a file's moves touches; restored after
// the check, so that a refused file leaves the game exactly as it was.
class RulesState {
 public:
  explicit RulesState(ALTAI& g)
      : g_(g),
        terrain_(g.terrain),
        case_depart_(g.case_depart),
        captured_value_(g.captured_value),
        ply_(g.ply),
        longest_capture_(g.longest_capture),
        piece_list_set_(g.piece_list_set),
        piece_list_side_(g.piece_list_side),
        captures_flag_(g.captures_flag),
        list_overflow_(g.list_overflow),
        white_count_(g.white_count),
        black_count_(g.black_count),
        code_counts_(g.code_counts),
        zone_counts_(g.zone_counts),
        taken_count_(g.taken_count),
        tempo_sum_(g.tempo_sum),
        square_sum_(g.square_sum),
        piece_sets_(g.piece_sets),
        undo_(g.undo[kScratchPly]) {
    std::memcpy(captured_list_, g.captured_list, sizeof captured_list_);
    std::memcpy(position_key_, g.position_key, sizeof position_key_);
    std::memcpy(list_, g.move_list(kScratchPly), sizeof list_);
  }
  ~RulesState() {
    g_.terrain = terrain_;
    std::memcpy(g_.captured_list, captured_list_, sizeof captured_list_);
    g_.case_depart = case_depart_;
    g_.captured_value = captured_value_;
    g_.ply = ply_;
    g_.longest_capture = longest_capture_;
    g_.piece_list_set = piece_list_set_;
    g_.piece_list_side = piece_list_side_;
    g_.captures_flag = captures_flag_;
    g_.list_overflow = list_overflow_;
    g_.white_count = white_count_;
    g_.black_count = black_count_;
    g_.code_counts = code_counts_;
    g_.zone_counts = zone_counts_;
    g_.taken_count = taken_count_;
    g_.tempo_sum = tempo_sum_;
    g_.square_sum = square_sum_;
    g_.piece_sets = piece_sets_;
    std::memcpy(g_.position_key, position_key_, sizeof position_key_);
    g_.undo[kScratchPly] = undo_;
    std::memcpy(g_.move_list(kScratchPly), list_, sizeof list_);
  }
  RulesState(const RulesState&) = delete;
  RulesState& operator=(const RulesState&) = delete;

  // The file's moves are generated into the last search list, which holds
  // nothing between searches; the game position's list 0 is left alone.
  static constexpr int kScratchPly = kPlies - 1;

 private:
  ALTAI& g_;
  Board terrain_;
  uint8_t captured_list_[sizeof(ALTAI::captured_list)];
  int32_t case_depart_;
  uint8_t captured_value_;
  int32_t ply_;
  int32_t longest_capture_;
  uint64_t piece_list_set_;
  int32_t piece_list_side_;
  uint8_t captures_flag_;
  bool list_overflow_;
  int32_t white_count_, black_count_;
  std::array<int32_t, 5> code_counts_;
  std::array<std::array<int32_t, 7>, 2> zone_counts_;
  std::array<int32_t, 2> taken_count_;
  int32_t tempo_sum_, square_sum_;
  std::array<uint64_t, 5> piece_sets_;
  uint32_t position_key_[2];
  UndoRecord undo_;
  Move list_[kMoveListCapacity];
};

// Squares of a move record read from a file all on the board (captured
// squares up to the terminator), so that comparing it is safe.
bool on_board(const Move& m) {
  if (m.from >= kSquares || m.to >= kSquares) return false;
  for (int i = 0; i <= kMaxCaptured && m.captured[i] != 0; ++i)
    if (m.captured[i] >= kSquares) return false;
  return true;
}

// The legal move of the list equal to m (same ends and captured squares in
// the same order), else one with the same ends and the same captured set;
// -1 when there is none.
int match_move(const Move* list, int n, const Move& m) {
  for (int i = 0; i < n; ++i)
    if (same_move(list[i], m)) return i;
  for (int i = 0; i < n; ++i)
    if (same_result(list[i], m)) return i;
  return -1;
}

// Checks the file's bytes and replays its moves on the scratch list; fills
// scratch (block and the moves as the generator writes them) or says why not.
bool check_file(ALTAI& game, const uint8_t* data, size_t size, GameRecord& scratch,
                std::string& error) {
  if (size < kBlockSize) {
    error = "not a game file: " + number(static_cast<long long>(size)) +
            " bytes, shorter than the 84-byte header";
    return false;
  }
  std::memset(&scratch, 0, sizeof scratch);
  GameRecordBlock& b = scratch.block;
  b = read_block(data);
  for (int s = 0; s < kSquares; ++s)
    if (b.start_position[s] > kBlackKing) {
      error = "square " + number(s + 1) + " of the start position holds piece code " +
              number(b.start_position[s]) + " (0 to 4 expected)";
      return false;
    }
  if (b.start_side != kWhite && b.start_side != kBlack) {
    error = "side to move " + number(b.start_side) + " (1 White or 0 Black expected)";
    return false;
  }
  if (b.move_count < 0 || b.move_count > kMaxGameMoves) {
    error = "move count " + number(b.move_count) + " outside 0 to " + number(kMaxGameMoves);
    return false;
  }
  if (b.saved_mode < kModeEngineWhite || b.saved_mode > kModeDemo) {
    error = "game mode " + number(b.saved_mode) + " outside 1 to 4";
    return false;
  }
  if (b.white_time < 0 || b.white_time > kMaxClockSeconds || b.black_time < 0 ||
      b.black_time > kMaxClockSeconds) {
    error = "clock times " + number(b.white_time) + " and " + number(b.black_time) +
            " seconds outside 0 to " + number(kMaxClockSeconds);
    return false;
  }
  const size_t expected = kBlockSize + kMoveSize * static_cast<size_t>(b.move_count);
  if (size != expected) {
    error = "file of " + number(static_cast<long long>(size)) + " bytes; " +
            number(b.move_count) + " moves make " + number(static_cast<long long>(expected));
    return false;
  }

  RulesState keep(game);
  std::memcpy(game.terrain.data(), b.start_position, kSquares);
  game.count_pieces();
  int side = b.start_side;
  for (int k = 0; k < b.move_count; ++k) {
    Move m;
    std::memcpy(&m, data + kBlockSize + kMoveSize * static_cast<size_t>(k), kMoveSize);
    game.ply = RulesState::kScratchPly;
    const int n = game.generate_moves(side);
    const Move* list = game.move_list(RulesState::kScratchPly);
    const bool readable = on_board(m);
    const int i = readable ? match_move(list, n, m) : -1;
    if (i < 0) {
      const std::string text = readable ? " (" + move_text(m) + ")" : std::string();
      error = "move " + number(k + 1) + text + " is not legal for " +
              (side == kWhite ? "White" : "Black") + " in its position";
      return false;
    }
    Move& stored = scratch.moves[k];
    stored = list[i];
    for (int c = captured_count(stored); c <= kMaxCaptured; ++c) stored.captured[c] = 0;
    stored.reserved[0] = stored.reserved[1] = 0;
    game.make_move(stored, side, RulesState::kScratchPly);
    side = 1 - side;
  }
  return true;
}

}  // namespace

std::string ALTAI::game_file_bytes() const {
  const GameRecordBlock& b = record.block;
  std::string out;
  const int count = b.move_count < 0 ? 0 : b.move_count > kMaxGameMoves ? kMaxGameMoves : b.move_count;
  out.reserve(kBlockSize + kMoveSize * static_cast<size_t>(count));
  out.append(reinterpret_cast<const char*>(b.start_position), sizeof b.start_position);
  out.append(2, '\0');
  put32(out, b.start_side);
  put32(out, b.move_count);
  put32(out, b.cursor);
  put32(out, b.white_time);
  put32(out, b.black_time);
  put32(out, 0);
  put32(out, 0);
  put32(out, b.saved_mode);
  out.append(reinterpret_cast<const char*>(record.moves), kMoveSize * static_cast<size_t>(count));
  return out;
}

bool ALTAI::save_game(const std::string& name) {
  // During the analysis the game keeps the type it is played with.
  record.block.saved_mode = continuous_analysis_on() ? mode_before_analysis : game_mode;
  record.block.white_time = elapsed[kWhite];
  record.block.black_time = elapsed[kBlack];
  const std::string bytes = game_file_bytes();

  // A temporary file beside the target, renamed over it once written whole:
  // a failed write leaves the previous file as it was.
  std::string error;
  if (!write_file_atomically(name, bytes, &error)) {
    file_error = "cannot write " + error;
    return false;
  }
  return true;
}

bool ALTAI::load_game(const std::string& name) {
  std::FILE* f = std::fopen(name.c_str(), "rb");
  if (f == nullptr) {
    file_error = "cannot open " + name + ": " + std::strerror(errno);
    return false;
  }
  // One byte more than the largest game file tells a longer file apart.
  uint8_t data[kMaxFileSize + 1];
  const size_t size = std::fread(data, 1, sizeof data, f);
  const bool failed = std::ferror(f) != 0;
  const int read_errno = errno;
  std::fclose(f);
  if (failed) {
    file_error = "cannot read " + name + ": " + std::strerror(read_errno);
    return false;
  }
  if (!load_game_bytes(data, size)) {
    file_error = name + ": " + file_error;
    return false;
  }
  return true;
}

bool ALTAI::load_game_bytes(const uint8_t* data, size_t size) {
  GameRecord scratch;
  std::string error;
  if (!check_file(*this, data, size, scratch, error)) {
    file_error = error;
    return false;
  }
  // Take the game over. Nothing of the game left may act on this one: the
  // time left follows the loaded clocks, the engine's per-game tables start
  // afresh with its count of half-moves at the record's, and the moves a
  // person could enter in the previous position go (the next turn prepares
  // those of this one).
  record = scratch;
  const GameRecordBlock& b = record.block;
  elapsed[kWhite] = b.white_time;
  elapsed[kBlack] = b.black_time;
  for (size_t s = 0; s < 2; ++s) remaining[s] = kBudgetSecondsPerMinute * nb_minutes - elapsed[s];
  show_clock(kWhite);
  show_clock(kBlack);
  clear_search_tables();
  game_plies = b.move_count;
  entry_allowed = 0;
  entry_clicks = 0;
  entry_marks.fill(0);
  game_mode = b.saved_mode;
  mode_before_analysis = game_mode;
  if (game_mode == kModeEngineWhite || game_mode == kModeDemo) {
    engine_side = kWhite;
    human_side = kBlack;
  } else {
    human_side = kWhite;
    engine_side = kBlack;
  }
  // The move list, numbered as record_move numbers the moves (emptied first:
  // a game without moves has no line 0 to empty it).
  ui().move_list_clear();
  for (int i = 0; i < b.move_count; ++i) {
    const int side = side_after(i);
    int n = i / 2 + 1;
    if (b.start_side == kBlack && side == kWhite) ++n;
    list_move(record.moves[i], side, n, i);
  }
  go_end(true);
  file_error.clear();
  return true;
}

}  // namespace altai
