// DamExchange message codec, framing, and the conversions to and from records.
#include "dxp/dxp_wire.h"

#include <algorithm>
#include <cstdio>

namespace altai::dxp {

namespace {

// All lengths count the type letter. R takes 1 + 2 version + 32 name + 1 colour + 3 minutes + 3
// moves + 1 start letter = 43; a position adds 1 side letter and 50 squares, giving 94.
constexpr std::size_t kReqShort = 43;  // GAMEREQ with the standard start
constexpr std::size_t kReqLong = 94;   // GAMEREQ with a position
constexpr std::size_t kAccLength = 34;
// M, 4 digits of time, 2 each for origin, destination and count; every captured square then adds
// 2.
constexpr std::size_t kMoveBase = 11;
constexpr std::size_t kEndLength = 3;
constexpr std::size_t kBackReqLength = 5;
constexpr std::size_t kBackAccLength = 2;

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_colour(char c) { return c == 'W' || c == 'Z'; }

// Reads width digits at offset; false when any of them is not a digit.
bool digits(std::string_view text, std::size_t offset, std::size_t width, int& value) {
  // The sum is kept in v, so value stays untouched when a character is refused. There is no bounds
  // check: the caller must have made sure that offset + width lies within text.
  int v = 0;
  for (std::size_t i = offset; i < offset + width; ++i) {
    if (!is_digit(text[i])) return false;
    v = v * 10 + (text[i] - '0');
  }
  value = v;
  return true;
}

// The field goes through printable, so a line feed sent by the peer appears as \x0A in the error
// text and does not break the log line.
std::string quoted(std::string_view field) {
  std::string s(1, '"');
  s += printable(field);
  s += '"';
  return s;
}

// The GAMEREQ time: digits, optionally blank-padded on the left, optionally
// with a decimal fraction, which rounds up ("0.5" is one minute).
bool read_minutes(std::string_view field, int& minutes) {
  std::size_t i = 0;
  while (i < field.size() && field[i] == ' ') ++i;
  int whole = 0;
  bool any = false, fraction = false;
  // any records that at least one digit was seen, before or after the point, so " .5" passes and a
  // lone "." does not.
  for (; i < field.size() && is_digit(field[i]); ++i, any = true) whole = whole * 10 + field[i] - '0';
  if (i < field.size() && field[i] == '.') {
    for (++i; i < field.size() && is_digit(field[i]); ++i) {
      any = true;
      if (field[i] != '0') fraction = true;
    }
  }
  // The whole field must be used up: "5  " fails because blanks are skipped on the left only.
  // "2.0" gives 2 and "2.1" gives 3. Zero is a valid result here; message_to_record refuses it
  // later with its own code.
  if (!any || i != field.size()) return false;
  minutes = whole + (fraction ? 1 : 0);
  return true;
}

std::string trim_blanks(std::string_view s) {
  const auto first = s.find_first_not_of(' ');
  // A field of nothing but blanks gives an empty string, so a decoded name can be empty although
  // check_name refuses one for sending.
  if (first == std::string_view::npos) return {};
  const auto last = s.find_last_not_of(' ');
  return std::string(s.substr(first, last - first + 1));
}

bool check_name(const std::string& name, const char* what, std::string& error) {
  if (name.empty() || name.size() > kMaxName) {
    error = std::string(what) + ": the name must have 1 to 32 characters";
    return false;
  }
  // A leading blank would be trimmed away by the decoder, and a NUL would end the message in the
  // middle of the name.
  if (name.front() == ' ' || name.find('\0') != std::string::npos) {
    error = std::string(what) + ": the name must not start with a blank or hold a NUL";
    return false;
  }
  return true;
}

// Needs a name of at most kMaxName characters, or the subtraction wraps round to a huge count. The
// encoder calls check_name first for this reason.
std::string padded(const std::string& name) { return name + std::string(kMaxName - name.size(), ' '); }

// The width is a minimum: number(7, 3) gives "007", but number(1000, 3) gives four characters and
// would shift all later fields. Callers therefore check the range beforehand.
std::string number(int value, int width) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%0*d", width, value);
  return buf;
}

bool decode_request(std::string_view t, Message& out, std::string& error) {
  // This check must come before t[42] is read. The start letter then fixes the exact length, so
  // the fixed offsets used further down are all inside the text.
  if (t.size() < kReqShort) {
    error = "GAMEREQ cut short: " + std::to_string(t.size()) + " characters, 43 or 94 expected";
    return false;
  }
  GameReqMsg m;
  const char start = t[42];
  if (start == 'A') {
    if (t.size() != kReqShort) {
      error = "GAMEREQ too long: " + std::to_string(t.size()) +
              " characters, 43 expected with the standard start";
      return false;
    }
  } else if (start == 'B') {
    if (t.size() != kReqLong) {
      error = "GAMEREQ " + std::string(t.size() < kReqLong ? "cut short" : "too long") + ": " +
              std::to_string(t.size()) + " characters, 94 expected with a position";
      return false;
    }
    m.with_position = true;
  } else {
    error = "GAMEREQ: starting-position code " + quoted(t.substr(42, 1)) + " (A or B expected)";
    return false;
  }
  // Offsets: version 1-2, name 3-34, follower colour 35, minutes 36-38, moves 39-41, start letter
  // 42, then side to move 43 and squares 44-93 in the long form.
  if (!digits(t, 1, 2, m.version)) {
    error = "GAMEREQ: version " + quoted(t.substr(1, 2)) + " is not two digits";
    return false;
  }
  m.name = trim_blanks(t.substr(3, kMaxName));
  m.follower_colour = t[35];
  if (!is_colour(m.follower_colour)) {
    error = "GAMEREQ: follower colour " + quoted(t.substr(35, 1)) + " (W or Z expected)";
    return false;
  }
  if (!read_minutes(t.substr(36, 3), m.minutes)) {
    error = "GAMEREQ: thinking time " + quoted(t.substr(36, 3)) + " is not a number";
    return false;
  }
  if (!digits(t, 39, 3, m.moves)) {
    error = "GAMEREQ: number of moves " + quoted(t.substr(39, 3)) + " is not three digits";
    return false;
  }
  if (m.with_position) {
    m.side_to_move = t[43];
    if (!is_colour(m.side_to_move)) {
      error = "GAMEREQ: side to move " + quoted(t.substr(43, 1)) + " (W or Z expected)";
      return false;
    }
    m.position = std::string(t.substr(44, 50));
    // Index 0 holds square 1, hence bad + 1 in the error text.
    const auto bad = m.position.find_first_not_of("ewzWZ");
    if (bad != std::string::npos) {
      error = "GAMEREQ: square " + std::to_string(bad + 1) + " of the position is " +
              quoted(m.position.substr(bad, 1)) + " (one of ewzWZ expected)";
      return false;
    }
  }
  // out is assigned only after the last check, which keeps it unchanged on every failure.
  out = std::move(m);
  return true;
}

bool decode_move(std::string_view t, Message& out, std::string& error) {
  if (t.size() < kMoveBase) {
    error = "MOVE cut short: " + std::to_string(t.size()) + " characters, at least 11 expected";
    return false;
  }
  MoveMsg m;
  if (!digits(t, 1, 4, m.time)) {
    error = "MOVE: time " + quoted(t.substr(1, 4)) + " is not four digits";
    return false;
  }
  if (!digits(t, 5, 2, m.from) || !digits(t, 7, 2, m.to)) {
    error = "MOVE: squares " + quoted(t.substr(5, 4)) + " are not two digits each";
    return false;
  }
  if (!digits(t, 9, 2, m.count)) {
    error = "MOVE: capture count " + quoted(t.substr(9, 2)) + " is not two digits";
    return false;
  }
  // Two digits can say up to 99. The limit is enforced before the loop below writes into the
  // captured array, which has kMaxCaptures places.
  if (m.count > kMaxCaptures) {
    error = "MOVE: capture count " + std::to_string(m.count) + " above 20";
    return false;
  }
  // The count has to be read first because the length depends on it: a count of 02 calls for 11 +
  // 4 = 15 characters. Once the length matches, the loop can read its squares without going past
  // the end.
  const std::size_t expected = kMoveBase + 2 * static_cast<std::size_t>(m.count);
  if (t.size() != expected) {
    error = "MOVE " + std::string(t.size() < expected ? "cut short" : "too long") + ": " +
            std::to_string(t.size()) + " characters, " + std::to_string(expected) +
            " expected for " + std::to_string(m.count) + " captures";
    return false;
  }
  if (m.from < 1 || m.from > 50 || m.to < 1 || m.to > 50) {
    error = "MOVE: squares " + quoted(t.substr(5, 4)) + " outside 1..50";
    return false;
  }
  // One bit per square number. Squares 1..50 fit in 64 bits, and the range test in the loop comes
  // before the shift, so the shift stays below 64. A second 07 finds bit 7 already set and is
  // refused.
  uint64_t seen = 0;
  for (int i = 0; i < m.count; ++i) {
    const std::size_t at = kMoveBase + 2 * static_cast<std::size_t>(i);
    int sq = 0;
    if (!digits(t, at, 2, sq) || sq < 1 || sq > 50) {
      error = "MOVE: captured square " + quoted(t.substr(at, 2)) + " is not a square 01..50";
      return false;
    }
    if (seen & (uint64_t{1} << sq)) {
      error = "MOVE: square " + std::to_string(sq) + " captured twice";
      return false;
    }
    seen |= uint64_t{1} << sq;
    m.captured[i] = sq;
  }
  out = m;
  return true;
}

bool exact_length(std::string_view t, std::size_t length, const char* what, std::string& error) {
  if (t.size() == length) return true;
  error = std::string(what) + (t.size() < length ? " cut short: " : " too long: ") +
          std::to_string(t.size()) + " characters, " + std::to_string(length) + " expected";
  return false;
}

// Visitor with one overload per message type, run by encode_message. Each checks its fields before
// formatting them, since number and the '0' + code sums do not limit their input, and each writes
// out only when its checks have passed.
struct MessageEncoder {
  std::string& out;
  std::string& error;

  bool operator()(const GameReqMsg& m) const {
    if (m.version < 0 || m.version > 99 || m.minutes < 1 || m.minutes > 999 || m.moves < 0 ||
        m.moves > 999) {
      error = "GAMEREQ: version 0..99, minutes 1..999 and moves 0..999 expected";
      return false;
    }
    if (!check_name(m.name, "GAMEREQ", error)) return false;
    // side_to_move matters only in the long form, so it is not checked when the standard start is
    // sent.
    if (!is_colour(m.follower_colour) || (m.with_position && !is_colour(m.side_to_move))) {
      error = "GAMEREQ: colours must be W or Z";
      return false;
    }
    if (m.with_position && !valid_position(m.position)) {
      error = "GAMEREQ: the position must be 50 letters from \"ewzWZ\"";
      return false;
    }
    // These fields make 42 characters. The start letter A completes the short form at 43; B, the
    // side and the 50 squares complete the long one at 94.
    out = "R" + number(m.version, 2) + padded(m.name) + m.follower_colour + number(m.minutes, 3) +
          number(m.moves, 3);
    if (m.with_position)
      out += std::string("B") + m.side_to_move + m.position;
    else
      out += 'A';
    return true;
  }
  bool operator()(const GameAccMsg& m) const {
    if (!check_name(m.name, "GAMEACC", error)) return false;
    if (m.code < 0 || m.code > 9) {
      error = "GAMEACC: the code must be one digit";
      return false;
    }
    out = "A" + padded(m.name) + static_cast<char>('0' + m.code);
    return true;
  }
  bool operator()(const MoveMsg& m) const {
    if (m.time < 0 || m.time > 9999) {
      error = "MOVE: time outside 0..9999";
      return false;
    }
    if (m.from < 1 || m.from > 50 || m.to < 1 || m.to > 50) {
      error = "MOVE: origin and destination must be squares 1..50";
      return false;
    }
    if (m.count < 0 || m.count > kMaxCaptures) {
      error = "MOVE: " + std::to_string(m.count) + " captures (at most 20)";
      return false;
    }
    // The text grows in a local string because a bad captured square may turn up halfway. Time 5,
    // from 32 to 28 without captures gives "M0005322800".
    std::string s(1, 'M');
    s += number(m.time, 4);
    s += number(m.from, 2);
    s += number(m.to, 2);
    s += number(m.count, 2);
    for (int i = 0; i < m.count; ++i) {
      if (m.captured[i] < 1 || m.captured[i] > 50) {
        error = "MOVE: captured squares must be 1..50";
        return false;
      }
      s += number(m.captured[i], 2);
    }
    out = std::move(s);
    return true;
  }
  bool operator()(const GameEndMsg& m) const {
    if (m.reason < 0 || m.reason > 3 || m.stop < 0 || m.stop > 1) {
      error = "GAMEEND: reason 0..3 and stop code 0..1 expected";
      return false;
    }
    out = std::string("E") + static_cast<char>('0' + m.reason) + static_cast<char>('0' + m.stop);
    return true;
  }
  bool operator()(const ChatMsg& m) const {
    // The letter C and 126 characters fill the 127 of kMaxMessage.
    if (m.text.size() > kMaxText || m.text.find('\0') != std::string::npos) {
      error = "CHAT: at most 126 characters and no NUL";
      return false;
    }
    // Only the first eight characters are compared, with ASCII capitals folded to small letters:
    // "Console x" is refused, while "consoles" and a bare "console" pass. The text itself is sent
    // with its case unchanged.
    std::string head = m.text.substr(0, 8);
    std::transform(head.begin(), head.end(), head.begin(),
                   [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; });
    if (head == "console ") {
      error = "CHAT: a text starting with \"console \" is run as a command by some peers";
      return false;
    }
    out = "C" + m.text;
    return true;
  }
  bool operator()(const BackReqMsg& m) const {
    if (m.move_number < 1 || m.move_number > 999 || !is_colour(m.side_to_move)) {
      error = "BACKREQ: move number 1..999 and colour W or Z expected";
      return false;
    }
    // Move 12 with Z to move gives "B012Z".
    out = "B" + number(m.move_number, 3) + m.side_to_move;
    return true;
  }
  bool operator()(const BackAccMsg& m) const {
    if (m.code < 0 || m.code > 9) {
      error = "BACKACC: the code must be one digit";
      return false;
    }
    out = std::string("K") + static_cast<char>('0' + m.code);
    return true;
  }
};

// A name as the wire wants it: printable ASCII, no leading blank, 32 at most.
std::string wire_name(const std::string& name) {
  std::string s;
  for (char c : name) s += (c >= 0x20 && c <= 0x7e) ? c : '?';
  s = trim_blanks(s);
  if (s.size() > kMaxName) s = trim_blanks(s.substr(0, kMaxName));
  return s.empty() ? std::string("Altai") : s;
}

// Visitor that turns a record into the message to send. It checks what the conversion itself
// depends on; ranges such as squares or end reasons pass through to the encoder, which
// record_to_message runs afterwards.
struct RecordToMessage {
  Message& out;
  std::string& error;

  bool operator()(const Disconnected&) const {
    error = "a disconnection record is not sent";
    return false;
  }
  bool operator()(const Refused&) const {
    error = "a refusal notice is not sent";
    return false;
  }
  bool operator()(const GameRequest& r) const {
    if (!is_colour(r.invited_colour) || !is_colour(r.side_to_move) ||
        !valid_position(r.position) || r.version < 0 || r.version > 99) {
      error = "game request: bad version, colour or position";
      return false;
    }
    GameReqMsg m;
    m.version = r.version;
    m.name = wire_name(r.name);
    m.follower_colour = r.invited_colour;
    m.minutes = std::clamp(r.minutes, 1, 999);
    m.moves = std::clamp(r.moves, 0, 999);
    // The short form carries no side to move, so the initial position with Z to move still goes
    // out in the long form.
    m.with_position = !(r.side_to_move == 'W' && r.position == kInitialPosition);
    if (m.with_position) {
      m.side_to_move = r.side_to_move;
      m.position = r.position;
    }
    out = std::move(m);
    return true;
  }
  bool operator()(const GameAccept& r) const {
    if (r.code < 0 || r.code > 9) {
      error = "game acceptance: code " + std::to_string(r.code) + " is not one digit";
      return false;
    }
    out = GameAccMsg{wire_name(r.name), r.code};
    return true;
  }
  bool operator()(const MoveRecord& r) const {
    // The count sets the end of the copy and the sort below, so a bad one has to be stopped here
    // and cannot wait for the encoder.
    if (r.count < 0 || r.count > kMaxCaptures) {
      error = "move: " + std::to_string(r.count) + " captures (at most 20)";
      return false;
    }
    MoveMsg m;
    m.time = std::clamp(r.time, 0, 9999);
    m.from = r.from;
    m.to = r.to;
    m.count = r.count;
    std::copy(r.captured.begin(), r.captured.begin() + r.count, m.captured.begin());
    // Only the first count entries are sorted; the unused zeros behind them would otherwise move
    // to the front and be sent as squares.
    std::sort(m.captured.begin(), m.captured.begin() + m.count);
    out = m;
    return true;
  }
  bool operator()(const GameEnd& r) const {
    out = GameEndMsg{r.reason, r.stop};
    return true;
  }
  bool operator()(const Chat& r) const {
    out = ChatMsg{r.text};
    return true;
  }
  bool operator()(const BackRequest& r) const {
    out = BackReqMsg{r.move_number, r.side_to_move};
    return true;
  }
  bool operator()(const BackAccept& r) const {
    out = BackAccMsg{r.code};
    return true;
  }
};

}  // namespace

bool encode_message(const Message& message, std::string& out, std::string& error) {
  // The visitor fills a local string, so out keeps its old value when encoding fails.
  std::string text;
  if (!std::visit(MessageEncoder{text, error}, message)) return false;
  out = std::move(text);
  return true;
}

bool decode_message(std::string_view t, Message& out, std::string& error) {
  // Needed before t[0] is read. The length limit after it matters mainly for chats, as each other
  // type has its own exact length, 94 at most.
  if (t.empty()) {
    error = "empty message";
    return false;
  }
  if (t.size() > kMaxMessage) {
    error = "message too long: " + std::to_string(t.size()) + " characters (at most 127)";
    return false;
  }
  if (t.find('\0') != std::string_view::npos) {
    error = "NUL byte inside a message";
    return false;
  }
  switch (t[0]) {
    case 'R':
      return decode_request(t, out, error);
    case 'A': {
      if (!exact_length(t, kAccLength, "GAMEACC", error)) return false;
      int code = 0;
      if (!digits(t, 33, 1, code)) {
        error = "GAMEACC: acceptance code " + quoted(t.substr(33, 1)) + " is not a digit";
        return false;
      }
      // Any digit is accepted as the code; its meaning is left to the caller.
      out = GameAccMsg{trim_blanks(t.substr(1, kMaxName)), code};
      return true;
    }
    case 'M':
      return decode_move(t, out, error);
    case 'E': {
      if (!exact_length(t, kEndLength, "GAMEEND", error)) return false;
      GameEndMsg m;
      if (!digits(t, 1, 1, m.reason) || !digits(t, 2, 1, m.stop) || m.reason > 3 || m.stop > 1) {
        error = "GAMEEND: " + quoted(t.substr(1)) + " (reason 0-3 and stop code 0-1 expected)";
        return false;
      }
      out = m;
      return true;
    }
    case 'C':
      // The text is taken as it stands and may be empty. The "console " rule of the encoder is not
      // applied to incoming chats.
      out = ChatMsg{std::string(t.substr(1))};
      return true;
    case 'B': {
      if (!exact_length(t, kBackReqLength, "BACKREQ", error)) return false;
      BackReqMsg m;
      if (!digits(t, 1, 3, m.move_number) || m.move_number < 1 || !is_colour(t[4])) {
        error = "BACKREQ: " + quoted(t.substr(1)) + " (move 001-999 and W or Z expected)";
        return false;
      }
      m.side_to_move = t[4];
      out = m;
      return true;
    }
    case 'K': {
      if (!exact_length(t, kBackAccLength, "BACKACC", error)) return false;
      int code = 0;
      if (!digits(t, 1, 1, code)) {
        error = "BACKACC: code " + quoted(t.substr(1)) + " is not a digit";
        return false;
      }
      out = BackAccMsg{code};
      return true;
    }
    default:
      error = "unknown message type " + quoted(t.substr(0, 1));
      return false;
  }
}

// The text must hold no NUL, or the receiver would see two messages. Text from encode_message
// meets this, since names and chats with a NUL are refused there.
std::string frame_message(std::string_view text) {
  std::string s(text);
  s += '\0';
  return s;
}

namespace {

// The longest valid message, chats aside, that ends a run: the earliest
// message letter from which the rest of the tail decodes. A chat would take
// any junk after a 'C' for its text, so it is not looked for.
std::size_t message_at_end(std::string_view tail) {
  Message m;
  std::string error;
  // Going from left to right finds the longest message first. A GAMEACC whose 32-character name
  // ends in K, with code 0, also ends in a valid BACKACC "K0"; a search from the right would
  // return that fragment.
  for (std::size_t p = 0; p < tail.size(); ++p)
    if (std::string_view("RAMEBK").find(tail[p]) != std::string_view::npos &&
        decode_message(tail.substr(p), m, error))
      return p;
  return std::string_view::npos;
}

}  // namespace

void FrameReader::feed(std::string_view bytes) {
  // The run in progress is kept in members, so a message may arrive split over several calls, and
  // one call may complete several messages.
  for (char c : bytes) {
    if (c != '\0') {
      if (partial_.size() < kMaxMessage) partial_ += c;
      tail_ += c;
      // The tail may grow to twice the limit before it is cut back to kMaxMessage bytes, so the
      // erase happens once in 128 bytes of a long run and not at each byte.
      if (tail_.size() > 2 * kMaxMessage) tail_.erase(0, tail_.size() - kMaxMessage);
      ++partial_length_;
      continue;
    }
    // The length is the true count of bytes, including those not stored, and this is how
    // too_long() recognises a run whose head was cut at 127.
    Frame frame{std::move(partial_), partial_length_, 0};
    if (frame.too_long()) {
      const std::string_view tail =
          std::string_view(tail_).substr(tail_.size() - std::min(tail_.size(), kMaxMessage));
      // A run of 300 junk bytes without a type letter and then "E00" has length 303. The message
      // is found at 124 in the 127-byte tail; the frame leaves with text "E00", length 3 and
      // skipped 300, and no longer counts as too long. The view points into tail_, so the text
      // must be copied before tail_ is cleared.
      if (const std::size_t at = message_at_end(tail); at != std::string_view::npos) {
        frame.text = std::string(tail.substr(at));
        frame.length = frame.text.size();
        frame.skipped = partial_length_ - frame.length;
      }
    }
    // Two NULs in a row yield an empty frame, which decode_message refuses as an empty message.
    ready_.push_back(std::move(frame));
    // partial_ was moved from, which leaves its content unspecified; clearing it gives the next
    // run a known start.
    partial_.clear();
    tail_.clear();
    partial_length_ = 0;
  }
}

bool FrameReader::next(Frame& out) {
  if (ready_.empty()) return false;
  out = std::move(ready_.front());
  ready_.pop_front();
  return true;
}

bool message_to_record(const Message& message, Record& out, std::string& error,
                       int& refusal_code) {
  // Set first, so that it stays 0 for every message except a refused GAMEREQ.
  refusal_code = 0;
  if (const auto* m = std::get_if<GameReqMsg>(&message)) {
    if (m->version != 1) {
      refusal_code = 1;
      error = "GAMEREQ: protocol version " + number(m->version, 2) + " is not supported";
      return false;
    }
    if (m->minutes <= 0) {
      refusal_code = 2;
      error = "GAMEREQ: the thinking time is zero";
      return false;
    }
    GameRequest r;
    r.version = m->version;
    r.name = m->name;
    r.invited_colour = m->follower_colour;
    r.minutes = m->minutes;
    r.moves = m->moves;
    if (m->with_position) {
      for (int sq = 1; sq <= 50; ++sq) {
        const char c = m->position[sq - 1];
        // Small letters are men: w may not stand on 1..5 nor z on 46..50. The capitals W and Z are
        // allowed on these rows. Square sq is at index sq - 1.
        if ((c == 'w' && sq <= 5) || (c == 'z' && sq >= 46)) {
          refusal_code = 2;
          error = "GAMEREQ: a man stands on its promotion row (square " + std::to_string(sq) + ")";
          return false;
        }
      }
      // In the short form these two fields are left as GameRequest initialises them.
      r.side_to_move = m->side_to_move;
      r.position = m->position;
    }
    out = std::move(r);
    return true;
  }
  if (const auto* m = std::get_if<GameAccMsg>(&message)) {
    out = GameAccept{m->name, m->code};
  } else if (const auto* m = std::get_if<MoveMsg>(&message)) {
    MoveRecord r;
    r.time = m->time;
    r.from = m->from;
    r.to = m->to;
    r.count = m->count;
    r.captured = m->captured;
    out = r;
  } else if (const auto* m = std::get_if<GameEndMsg>(&message)) {
    out = GameEnd{m->reason, m->stop};
  } else if (const auto* m = std::get_if<ChatMsg>(&message)) {
    out = Chat{m->text};
  } else if (const auto* m = std::get_if<BackReqMsg>(&message)) {
    out = BackRequest{m->move_number, m->side_to_move};
  } else {
    // BackAccMsg is the one alternative left. A new type added to Message needs its own branch
    // above, or std::get throws here.
    out = BackAccept{std::get<BackAccMsg>(message).code};
  }
  return true;
}

bool record_to_message(const Record& record, Message& out, std::string& error) {
  Message m;
  if (!std::visit(RecordToMessage{m, error}, record)) return false;
  // What cannot be written (a bad square, a reason out of range, ...) is
  // found by the encoder, so a message handed out always encodes.
  std::string text;
  if (!encode_message(m, text, error)) return false;
  out = std::move(m);
  return true;
}

bool parse_address(const std::string& text, SocketAddress& out, std::string& error) {
  SocketAddress a;
  std::size_t port_at = std::string::npos;  // where the port digits start
  if (!text.empty() && text[0] == '[') {
    const auto close = text.find(']');
    // After the bracket the text must end or go on with a colon. "[::1]:5000" has its bracket at
    // 4, so the host is "::1" and the port starts at 6; "[::1]" keeps the default port.
    if (close == std::string::npos || (close + 1 < text.size() && text[close + 1] != ':')) {
      error = "bad address " + quoted(text);
      return false;
    }
    a.host = text.substr(1, close - 1);
    if (close + 1 < text.size()) port_at = close + 2;
  } else if (const auto colon = text.find(':');
             colon != std::string::npos && text.find(':', colon + 1) == std::string::npos) {
    a.host = text.substr(0, colon);
    port_at = colon + 1;
  } else {
    // Either no colon or more than one. A bare IPv6 address is taken whole as the host, so it
    // needs brackets to carry a port.
    a.host = text;
  }
  if (a.host.empty()) {
    error = "no host given";
    return false;
  }
  if (port_at != std::string::npos) {
    const std::string port = text.substr(port_at);
    int value = 0;
    // Five digits at most keep the value within an int before the range test. "host:" fails here
    // because its port is empty.
    if (port.empty() || port.size() > 5 || !digits(port, 0, port.size(), value) || value < 1 ||
        value > 65535) {
      error = "bad port " + quoted(port) + " (1 to 65535)";
      return false;
    }
    a.port = value;
  }
  a.listen = a.host == "0";
  out = a;
  return true;
}

std::string printable(std::string_view text) {
  std::string s;
  // unsigned char keeps a byte such as 0xE9 from being sign-extended when passed to snprintf, so
  // it prints as \xE9, which fits the buffer.
  for (unsigned char c : text) {
    if (c >= 0x20 && c <= 0x7e) {
      s += static_cast<char>(c);
    } else {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02X", c);
      s += buf;
    }
  }
  return s;
}

}  // namespace altai::dxp
