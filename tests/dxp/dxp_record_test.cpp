// The 131-byte records: field offsets, byte order, round trips and refusals.
#include "dxp/dxp_record.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using namespace altai::dxp;

RecordBytes encoded(const Record& r) {
  RecordBytes b{};
  std::string error;
  EXPECT_TRUE(encode_record(r, b, error)) << error;
  return b;
}

// The narrowing to int16_t brings back the sign: bytes FE FF join to 0xFFFE, which reads as -2.
int le16(const RecordBytes& b, int at) { return static_cast<int16_t>(b[at] | b[at + 1] << 8); }
int32_t le32(const RecordBytes& b, int at) {
  // The top byte is shifted as unsigned, since a value of 0x80 or more moved up 24 bits would not
  // fit an int; FF FF FF FF reads as -1.
  return static_cast<int32_t>(b[at] | b[at + 1] << 8 | b[at + 2] << 16 | uint32_t{b[at + 3]} << 24);
}
bool zero_from(const RecordBytes& b, std::size_t from) {
  for (std::size_t i = from; i < b.size(); ++i)
    if (b[i] != 0) return false;
  return true;
}

TEST(DxpRecord, GameRequestFieldsAtTheirOffsets) {
  GameRequest r;
  r.name = "Altai";
  r.invited_colour = 'Z';
  r.minutes = 300;  // two bytes, low first: 0x2C 0x01
  r.moves = 75;
  r.side_to_move = 'W';
  const RecordBytes b = encoded(r);
  EXPECT_EQ(le32(b, 0), 1);
  EXPECT_EQ(le16(b, 4), 1);
  // The string is read up to its first zero. The name field runs from 6 to 38, 32 letters and a
  // zero, which puts the colour at 39.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[6])), "Altai");
  EXPECT_EQ(b[11], 0);
  EXPECT_EQ(b[39], 'Z');
  EXPECT_EQ(b[40], 0x2C);
  EXPECT_EQ(b[41], 0x01);
  EXPECT_EQ(le16(b, 42), 75);
  EXPECT_EQ(b[44], 'W');
  // The position was not set, so its default is the initial one: 50 letters at 45 to 94, a zero at
  // 95, and 35 unused bytes up to 130.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[45]), 50), kInitialPosition);
  EXPECT_EQ(b[95], 0);
  EXPECT_TRUE(zero_from(b, 96));
}

TEST(DxpRecord, AcceptMoveAndEndFieldsAtTheirOffsets) {
  const RecordBytes acc = encoded(GameAccept{"Slave 1.0", -2});
  EXPECT_EQ(le32(acc, 0), 2);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&acc[4])), "Slave 1.0");
  EXPECT_EQ(acc[37], 0xFE);  // -2 at the odd offset 37
  EXPECT_EQ(acc[38], 0xFF);
  EXPECT_TRUE(zero_from(acc, 39));

  MoveRecord m;
  m.time = 1;
  m.from = 33;
  m.to = 11;
  m.count = 20;
  for (int i = 0; i < 20; ++i) m.captured[i] = 50 - i;
  const RecordBytes mv = encoded(m);
  EXPECT_EQ(le32(mv, 0), 3);
  EXPECT_EQ(le16(mv, 4), 1);
  EXPECT_EQ(le16(mv, 6), 33);
  EXPECT_EQ(le16(mv, 8), 11);
  EXPECT_EQ(le16(mv, 10), 20);
  EXPECT_EQ(le16(mv, 12), 50);
  // The last of 20 captures is 50 - 19 = 31, at offset 12 + 38 = 50; zeros must begin right after
  // it, at 52.
  EXPECT_EQ(le16(mv, 12 + 2 * 19), 31);
  EXPECT_TRUE(zero_from(mv, 12 + 2 * 20));

  const RecordBytes end = encoded(GameEnd{2, 1});
  EXPECT_EQ(le32(end, 0), 4);
  EXPECT_EQ(le16(end, 4), 2);
  EXPECT_EQ(le16(end, 6), 1);
  EXPECT_TRUE(zero_from(end, 8));

  EXPECT_EQ(le32(encoded(Disconnected{}), 0), 0);
  EXPECT_TRUE(zero_from(encoded(Disconnected{}), 4));
  // Disconnected is type 0 with nothing after it, an image of zeros throughout, so the none record
  // has to carry -1 to be told apart.
  EXPECT_EQ(le32(none_record(), 0), -1);
  EXPECT_TRUE(zero_from(none_record(), 4));
}

TEST(DxpRecord, EveryTypeReadsBackAsWritten) {
  GameRequest req;
  req.name = std::string(32, 'n');
  req.invited_colour = 'W';
  req.minutes = 1;
  req.moves = 0;
  req.side_to_move = 'Z';
  req.position = std::string(20, 'Z') + std::string(30, 'e');
  MoveRecord mv;
  mv.from = 26;
  mv.to = 19;
  mv.count = 3;
  mv.captured = {12, 13, 21};
  // Sizes sit at their limits where that matters: a name of 32 letters, and a chat of 126
  // characters, which with 4 type bytes and a final zero fills the 131.
  const Record cases[] = {Disconnected{},        req,
                          GameAccept{"", 3},     mv,
                          GameEnd{3, 0},         Chat{std::string(126, 'c')},
                          BackRequest{12, 'Z'},  BackAccept{2},
                          Refused{"MOVE: capture count 21 above 20"}};
  for (const Record& r : cases) {
    Record back;
    std::string error;
    const RecordBytes b = encoded(r);
    ASSERT_TRUE(decode_record(b.data(), back, error)) << error;
    EXPECT_EQ(record_type(b.data()), record_type(r));
    ASSERT_EQ(back.index(), r.index());
    // Encoding the decoded record again compares each field the image holds, without an equality
    // test per type.
    EXPECT_EQ(encoded(back), b) << "type " << record_type(r);
  }
}

TEST(DxpRecord, ImagesThatBreakTheLayoutAreRefused) {
  struct Case {
    const char* what;
    void (*spoil)(RecordBytes&);
    const char* error;
  };
  GameRequest req;
  req.name = "Altai";
  const RecordBytes request = encoded(req);
  MoveRecord mv;
  mv.from = 32;
  mv.to = 28;
  const RecordBytes move = encoded(mv);
  // Each case spoils one field of a good request. The 33 x's overwrite bytes 6 to 38 including the
  // final zero; 45 + 7 is the eighth letter of the position and 45 + 49 the fiftieth; 0x80 in the
  // high byte of the minutes sets the sign bit.
  const Case cases[] = {
      {"unknown type", [](RecordBytes& b) { b[0] = 42; }, "unknown record type 42"},
      {"name without its zero", [](RecordBytes& b) { std::memset(&b[6], 'x', 33); },
       "not zero-terminated"},
      {"invited colour", [](RecordBytes& b) { b[39] = 'B'; }, "colours"},
      {"position letter", [](RecordBytes& b) { b[45 + 7] = 'x'; }, "50 letters"},
      {"short position", [](RecordBytes& b) { b[45 + 49] = 0; }, "50 letters"},
      {"negative minutes", [](RecordBytes& b) { b[41] = 0x80; }, "negative"},
  };
  for (const Case& c : cases) {
    RecordBytes b = request;
    c.spoil(b);
    // Starting as a Chat shows that a refused image leaves the output untouched.
    Record out = Chat{"unchanged"};
    std::string error;
    EXPECT_FALSE(decode_record(b.data(), out, error)) << c.what;
    EXPECT_NE(error.find(c.error), std::string::npos) << c.what << ": " << error;
    EXPECT_TRUE(std::holds_alternative<Chat>(out)) << c.what;
  }
  // Two FF bytes make the count -1. In the last case a count of 1 brings the first captured square
  // into play, which is still 0 in this quiet move.
  const Case move_cases[] = {
      {"origin 0", [](RecordBytes& b) { b[6] = 0; }, "squares 1..50"},
      {"destination 51", [](RecordBytes& b) { b[8] = 51; }, "squares 1..50"},
      {"21 captures", [](RecordBytes& b) { b[10] = 21; }, "21 captured pieces"},
      {"negative count", [](RecordBytes& b) { b[10] = 0xFF; b[11] = 0xFF; }, "-1 captured"},
      {"captured square 0", [](RecordBytes& b) { b[10] = 1; }, "captured squares must be 1..50"},
  };
  for (const Case& c : move_cases) {
    RecordBytes b = move;
    c.spoil(b);
    Record out;
    std::string error;
    EXPECT_FALSE(decode_record(b.data(), out, error)) << c.what;
    EXPECT_NE(error.find(c.error), std::string::npos) << c.what << ": " << error;
  }
}

TEST(DxpRecord, FieldsThatDoNotFitAreNotWritten) {
  GameRequest long_name;
  long_name.name = std::string(33, 'n');
  MoveRecord too_many;
  too_many.from = 1;
  too_many.to = 2;
  too_many.count = 21;
  MoveRecord off_board;
  off_board.from = 0;
  off_board.to = 5;
  GameRequest bad_position;
  bad_position.position = "e";
  // The name, the captures and the chat are each one past their limits of 32, 20 and 126.
  const Record cases[] = {long_name, too_many, off_board, bad_position,
                          Chat{std::string(127, 'c')}, GameAccept{std::string(33, 'a'), 0}};
  for (const Record& r : cases) {
    RecordBytes b{};
    b[0] = 0x5A;
    std::string error;
    EXPECT_FALSE(encode_record(r, b, error)) << "type " << record_type(r);
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(b[0], 0x5A) << "output left as it was";
  }
}

}  // namespace
