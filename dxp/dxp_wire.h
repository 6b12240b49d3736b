// DamExchange messages as they travel on the wire: one letter for the type,
// then fixed-width fields of decimal digits, padded names and letters. Each
// message is sent followed by one NUL byte, the only delimiter.
#pragma once

#include <array>
#include <cstddef>
#include <deque>
#include <string>
#include <string_view>
#include <variant>

#include "dxp/dxp_record.h"

namespace altai::dxp {

// Longest message, NUL not counted.
inline constexpr std::size_t kMaxMessage = 127;
inline constexpr int kDefaultPort = 27531;

// 'R': the initiator proposes a game. 43 characters with the standard start,
// 94 with a position.
struct GameReqMsg {
  int version = 1;             // 2 digits
  std::string name;            // up to 32 characters, blank-padded on the wire
  char follower_colour = 'Z';  // 'W' or 'Z'
  int minutes = 1;             // 3 digits, minutes per side for the game
  int moves = 0;               // 3 digits, 0 = no limit
  bool with_position = false;  // 'A' standard start, 'B' side and position follow
  char side_to_move = 'W';
  std::string position;        // 50 letters from "ewzWZ" when with_position
};
// 'A': the follower's answer, 34 characters.
struct GameAccMsg {
  std::string name;
  int code = 0;  // one digit: 0 accepted, 1 version, 2 this game refused, 3 no games at all
};
// 'M': one move, 11 + 2 x count characters.
struct MoveMsg {
  int time = 0;   // 4 digits, seconds
  int from = 0;   // 2 digits, 1..50
  int to = 0;     // 2 digits, 1..50
  int count = 0;  // 2 digits, 0..20
  std::array<int, kMaxCaptures> captured{};  // 2 digits each, any order
};
// 'E': ends a game, 3 characters.
struct GameEndMsg {
  int reason = 0;  // 0 none, 1 the sender loses, 2 draw, 3 the sender wins
  int stop = 0;    // 0 another game may follow, 1 stop playing
};
// 'C': free text, up to 126 characters.
struct ChatMsg {
  std::string text;
};
// 'B': go back to move_number with side_to_move on move, 5 characters.
struct BackReqMsg {
  int move_number = 1;  // 3 digits, 1..999
  char side_to_move = 'W';
};
// 'K': answer to a BACKREQ, 2 characters.
struct BackAccMsg {
  int code = 0;  // one digit
};

using Message =
    std::variant<GameReqMsg, GameAccMsg, MoveMsg, GameEndMsg, ChatMsg, BackReqMsg, BackAccMsg>;

// Writes the message text without its NUL. Fails with a message, leaving out
// unchanged, when a field does not fit its width or range (a name over 32
// characters or starting with a blank, a square outside 1..50, more than 20
// captures, minutes outside 1..999, a NUL in a text, ...).
bool encode_message(const Message& message, std::string& out, std::string& error);

// Reads one message (the text between two NULs). Every field is checked at
// its offset: the exact length of the type, digits where digits belong,
// values in range. The one leniency is the GAMEREQ time, which may also be
// blank-padded or a fraction ("  5", "0.5"); a fraction is rounded up to
// whole minutes. On failure out is unchanged and error says what is wrong.
bool decode_message(std::string_view text, Message& out, std::string& error);

// The message and its NUL, ready to send.
std::string frame_message(std::string_view text);

// Splits a byte stream at NUL bytes. A run longer than kMaxMessage is not
// kept whole: its bytes are counted, and only its head and its last
// kMaxMessage bytes are kept, so that memory stays bounded whatever the peer
// sends. At its NUL the reader resyncs: when the run ends with a valid
// message other than a chat (junk followed by a GAMEREQ, say), that message
// comes out, the junk before it counted in skipped; otherwise the run comes
// out as a frame marked too long.
struct Frame {
  std::string text;         // the message, or its first kMaxMessage bytes when too long
  std::size_t length = 0;   // bytes of text the peer sent before the NUL
  std::size_t skipped = 0;  // bytes of an overlong run dropped before text
  bool too_long() const { return length > kMaxMessage; }
};

class FrameReader {
 public:
  void feed(std::string_view bytes);
  // Takes the oldest complete frame.
  bool next(Frame& out);
  // Bytes of a message whose NUL has not arrived yet.
  std::size_t pending() const { return partial_length_; }

 private:
  std::string partial_;  // the head of the current run
  std::string tail_;     // its last bytes, at least kMaxMessage of them when it has that many
  std::size_t partial_length_ = 0;
  std::deque<Frame> ready_;
};

// Conversions between messages and records.
//
// A GAMEREQ becomes a game request record (the standard start as White to
// move from the initial position), a GAMEACC an acceptance, a MOVE a move, a
// GAMEEND a game end, and CHAT, BACKREQ and BACKACC the dropped types 5, 6
// and 7. A GAMEREQ that cannot be played is refused with the GAMEACC code
// the protocol gives for it (1 for another protocol version, 2 for a zero
// time or a position with a man on its promotion row); the code is written to
// refusal_code, 0 when the message was not a GAMEREQ.
bool message_to_record(const Message& message, Record& out, std::string& error,
                       int& refusal_code);

// The message to send for a record of the program. Minutes are brought into
// 1..999 and moves into 0..999; names are cut to 32 characters, leading
// blanks are removed and characters outside printable ASCII become '?'; the
// captured squares go out in ascending order; a standard start goes out in
// the short form. Records that have no message (disconnection, refusal
// notices) and values that cannot be written are refused.
bool record_to_message(const Record& record, Message& out, std::string& error);

// Where a socket connection goes: a host to connect to, or "0" to listen.
struct SocketAddress {
  bool listen = false;
  std::string host;
  int port = kDefaultPort;
};

// Reads "0" and "0:PORT" (listen), "host", "host:PORT", "[v6-address]:PORT"
// and a bare IPv6 address (connect); the port is 1..65535. On failure out is
// unchanged and error says what is wrong.
bool parse_address(const std::string& text, SocketAddress& out, std::string& error);

// The text with control and non-ASCII bytes written as \xNN, for logs.
std::string printable(std::string_view text);

}  // namespace altai::dxp
