// The 131-byte record exchanged between the program and the DXP library:
// a signed 32-bit type, then fields at fixed offsets, all little-endian.
// Reserved bytes are written as 0. Squares are the numbers 1..50, colours the
// letters 'W' (White) and 'Z' (Black), positions 50 letters of "ewzWZ".
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <variant>

namespace altai::dxp {

inline constexpr std::size_t kRecordSize = 131;
using RecordBytes = std::array<uint8_t, kRecordSize>;

// Record types. 0-4 are the ones the program handles; 5, 6, 7 and 99 it drops.
inline constexpr int32_t kRecordDisconnected = 0;  // the peer closed the connection
inline constexpr int32_t kRecordGameRequest = 1;
inline constexpr int32_t kRecordGameAccept = 2;
inline constexpr int32_t kRecordMove = 3;
inline constexpr int32_t kRecordGameEnd = 4;
inline constexpr int32_t kRecordChat = 5;          // a CHAT from the peer
inline constexpr int32_t kRecordBackRequest = 6;   // a BACKREQ from the peer
inline constexpr int32_t kRecordBackAccept = 7;    // a BACKACC from the peer
inline constexpr int32_t kRecordRefused = 99;      // the library refused a message
// Filled in by a receive call that finds nothing waiting; never sent.
inline constexpr int32_t kRecordNone = -1;

// Most pieces one DXP move may capture.
inline constexpr int kMaxCaptures = 20;
// Longest name (without its terminator) and longest text.
inline constexpr std::size_t kMaxName = 32;
inline constexpr std::size_t kMaxText = 126;

inline constexpr char kInitialPosition[] = "zzzzzzzzzzzzzzzzzzzzeeeeeeeeeewwwwwwwwwwwwwwwwwwww";

// Byte images of the records. Every member is a byte or a byte array, so the
// structures have no padding; integers are stored low byte first.
struct GameRequestImage {
  uint8_t type[4];        // 0: 1
  uint8_t version[2];     // 4: protocol version, 1
  char name[33];          // 6: inviting program, zero-terminated
  char invited_colour;    // 39: colour of the invited program, 'W' or 'Z'
  uint8_t minutes[2];     // 40: minutes of the time control
  uint8_t moves[2];       // 42: moves of the time control, 0 = no limit
  char side_to_move;      // 44: 'W' or 'Z'
  char position[51];      // 45: start position, 50 letters and a zero
  uint8_t reserved[35];   // 96
};
struct GameAcceptImage {
  uint8_t type[4];        // 0: 2
  char name[33];          // 4: accepting program, zero-terminated
  uint8_t code[2];        // 37: 0 accepts
  uint8_t reserved[92];   // 39
};
struct MoveImage {
  uint8_t type[4];          // 0: 3
  uint8_t time[2];          // 4: seconds used for the move
  uint8_t from[2];          // 6: origin square
  uint8_t to[2];            // 8: destination square
  uint8_t count[2];         // 10: number n of captured pieces
  uint8_t captured[59][2];  // 12: n captured squares, one 16-bit number each
  uint8_t reserved[1];      // 130
};
struct GameEndImage {
  uint8_t type[4];         // 0: 4
  uint8_t reason[2];       // 4: 0 none, 1 the sender loses, 2 draw, 3 the sender wins
  uint8_t stop[2];         // 6: 0 another game may follow, 1 stop playing
  uint8_t reserved[123];   // 8
};
// Chat and refusal notices: a zero-terminated text.
struct TextImage {
  uint8_t type[4];  // 0: 5 or 99
  char text[127];   // 4: up to 126 characters and a zero
};
struct BackRequestImage {
  uint8_t type[4];         // 0: 6
  uint8_t move_number[2];  // 4: game move number, from 1
  char side_to_move;       // 6: 'W' or 'Z'
  uint8_t reserved[124];   // 7
};
struct BackAcceptImage {
  uint8_t type[4];        // 0: 7
  uint8_t code[2];        // 4: 0 accepted
  uint8_t reserved[125];  // 6
};

static_assert(sizeof(GameRequestImage) == kRecordSize);
static_assert(offsetof(GameRequestImage, version) == 4 && offsetof(GameRequestImage, name) == 6 &&
              offsetof(GameRequestImage, invited_colour) == 39 &&
              offsetof(GameRequestImage, minutes) == 40 && offsetof(GameRequestImage, moves) == 42 &&
              offsetof(GameRequestImage, side_to_move) == 44 &&
              offsetof(GameRequestImage, position) == 45 &&
              offsetof(GameRequestImage, reserved) == 96);
static_assert(sizeof(GameAcceptImage) == kRecordSize);
static_assert(offsetof(GameAcceptImage, name) == 4 && offsetof(GameAcceptImage, code) == 37 &&
              offsetof(GameAcceptImage, reserved) == 39);
static_assert(sizeof(MoveImage) == kRecordSize);
static_assert(offsetof(MoveImage, time) == 4 && offsetof(MoveImage, from) == 6 &&
              offsetof(MoveImage, to) == 8 && offsetof(MoveImage, count) == 10 &&
              offsetof(MoveImage, captured) == 12 && offsetof(MoveImage, reserved) == 130);
static_assert(sizeof(GameEndImage) == kRecordSize);
static_assert(offsetof(GameEndImage, reason) == 4 && offsetof(GameEndImage, stop) == 6);
static_assert(sizeof(TextImage) == kRecordSize && offsetof(TextImage, text) == 4);
static_assert(sizeof(TextImage::text) == kMaxText + 1);
static_assert(sizeof(BackRequestImage) == kRecordSize &&
              offsetof(BackRequestImage, move_number) == 4 &&
              offsetof(BackRequestImage, side_to_move) == 6);
static_assert(sizeof(BackAcceptImage) == kRecordSize && offsetof(BackAcceptImage, code) == 4);

// Decoded records.
struct Disconnected {};
struct GameRequest {
  int version = 1;
  std::string name;
  char invited_colour = 'Z';
  int minutes = 0;
  int moves = 0;
  char side_to_move = 'W';
  std::string position = kInitialPosition;
};
struct GameAccept {
  std::string name;
  int code = 0;
};
struct MoveRecord {
  int time = 0;
  int from = 0;
  int to = 0;
  int count = 0;
  std::array<int, kMaxCaptures> captured{};  // the first count entries are used
};
struct GameEnd {
  int reason = 0;
  int stop = 0;
};
struct Chat {
  std::string text;
};
struct BackRequest {
  int move_number = 1;
  char side_to_move = 'W';
};
struct BackAccept {
  int code = 0;
};
struct Refused {
  std::string reason;
};

using Record = std::variant<Disconnected, GameRequest, GameAccept, MoveRecord, GameEnd, Chat,
                            BackRequest, BackAccept, Refused>;

bool operator==(const MoveRecord& a, const MoveRecord& b);
bool operator==(const GameRequest& a, const GameRequest& b);
bool operator==(const GameAccept& a, const GameAccept& b);

// The type code of a record, and the type stored in the first four bytes of an image.
int32_t record_type(const Record& record);
int32_t record_type(const uint8_t* bytes);

// Builds the image of a record. Fails with a message, leaving out unchanged,
// when a field does not fit the layout (a name over 32 bytes, a square outside
// 1..50, more than 20 captures, a colour other than 'W'/'Z', a bad position).
bool encode_record(const Record& record, RecordBytes& out, std::string& error);

// Reads an image with the same checks; unknown types and fields that break
// the layout are refused with a message and leave out unchanged.
bool decode_record(const uint8_t* bytes, Record& out, std::string& error);

// The image of an empty receive: type kRecordNone, every other byte 0.
RecordBytes none_record();

// True for 50 letters from "ewzWZ".
bool valid_position(const std::string& position);

}  // namespace altai::dxp
