// DamExchange messages on literal wire strings: decoding, exact encoding,
// refusals, framing, and the conversions to and from records.
#include "dxp/dxp_wire.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace altai::dxp;

const std::string kBlanks24(24, ' ');
// Examples as peers send them.
const std::string kReqTester = "R01Tester" + std::string(26, ' ') + "Z005075A";
const std::string kReqMatchMaker = "R01MatchMaker" + std::string(22, ' ') +
                                   "W001080BWzzzzzzzzzzzzzzzezzzzzeeeeweeeeewwwwwwwwwwwwwwwwwww";
const std::string kAccSlave = "ASlave 1.0" + std::string(23, ' ') + "0";
const std::string kAccScan = "AScan 3.1" + kBlanks24 + "1";

Message decoded(const std::string& text) {
  Message m;
  std::string error;
  EXPECT_TRUE(decode_message(text, m, error)) << printable(text) << ": " << error;
  return m;
}

std::string encoded(const Message& m) {
  std::string text, error;
  EXPECT_TRUE(encode_message(m, text, error)) << error;
  return text;
}

TEST(DxpWire, ExamplesDecodeFieldByField) {
  // A short request is 1 + 2 + 32 + 1 + 3 + 3 + 1 = 43 characters: R, version at 1, name at 3,
  // colour at 35, time at 36, moves at 39, position code at 42. With code B the side to move at 43
  // and 50 squares from 44 make it 94. The edits in later tests use these offsets.
  ASSERT_EQ(kReqTester.size(), 43u);
  const auto req = std::get<GameReqMsg>(decoded(kReqTester));
  EXPECT_EQ(req.version, 1);
  EXPECT_EQ(req.name, "Tester");
  EXPECT_EQ(req.follower_colour, 'Z');
  EXPECT_EQ(req.minutes, 5);
  EXPECT_EQ(req.moves, 75);
  EXPECT_FALSE(req.with_position);

  ASSERT_EQ(kReqMatchMaker.size(), 94u);
  const auto mm = std::get<GameReqMsg>(decoded(kReqMatchMaker));
  EXPECT_EQ(mm.name, "MatchMaker");
  EXPECT_EQ(mm.follower_colour, 'W');
  EXPECT_EQ(mm.minutes, 1);
  EXPECT_EQ(mm.moves, 80);
  EXPECT_TRUE(mm.with_position);
  EXPECT_EQ(mm.side_to_move, 'W');
  EXPECT_EQ(mm.position, "zzzzzzzzzzzzzzzezzzzzeeeeweeeeewwwwwwwwwwwwwwwwwww");

  ASSERT_EQ(kAccSlave.size(), 34u);
  const auto acc = std::get<GameAccMsg>(decoded(kAccSlave));
  EXPECT_EQ(acc.name, "Slave 1.0");
  EXPECT_EQ(acc.code, 0);

  const auto quiet = std::get<MoveMsg>(decoded("M0003322800"));
  EXPECT_EQ(quiet.time, 3);
  EXPECT_EQ(quiet.from, 32);
  EXPECT_EQ(quiet.to, 28);
  EXPECT_EQ(quiet.count, 0);
  const auto capture = std::get<MoveMsg>(decoded("M0000261903121321"));
  EXPECT_EQ(capture.from, 26);
  EXPECT_EQ(capture.to, 19);
  ASSERT_EQ(capture.count, 3);
  EXPECT_EQ(capture.captured[0], 12);
  EXPECT_EQ(capture.captured[1], 13);
  EXPECT_EQ(capture.captured[2], 21);
  // Captured squares in any order.
  const auto unordered = std::get<MoveMsg>(decoded("M00013311022817"));
  EXPECT_EQ(unordered.captured[0], 28);
  EXPECT_EQ(unordered.captured[1], 17);

  const auto end = std::get<GameEndMsg>(decoded("E10"));
  EXPECT_EQ(end.reason, 1);
  EXPECT_EQ(end.stop, 0);
  EXPECT_EQ(std::get<GameEndMsg>(decoded("E01")).stop, 1);
  EXPECT_EQ(std::get<ChatMsg>(decoded("Cinvalid move received")).text, "invalid move received");
  EXPECT_EQ(std::get<ChatMsg>(decoded("C")).text, "");
  const auto back = std::get<BackReqMsg>(decoded("B012Z"));
  EXPECT_EQ(back.move_number, 12);
  EXPECT_EQ(back.side_to_move, 'Z');
  EXPECT_EQ(std::get<BackAccMsg>(decoded("K0")).code, 0);
}

TEST(DxpWire, MessagesEncodeByteForByte) {
  GameReqMsg req;
  req.name = "Tester";
  req.minutes = 5;
  req.moves = 75;
  EXPECT_EQ(encoded(req), kReqTester);
  EXPECT_EQ(encoded(GameAccMsg{"Scan 3.1", 1}), kAccScan);
  MoveMsg mv;
  mv.from = 12;
  mv.to = 34;
  mv.count = 2;
  mv.captured = {18, 29};
  EXPECT_EQ(encoded(mv), "M00001234021829");
  EXPECT_EQ(encoded(GameEndMsg{0, 1}), "E01");
  EXPECT_EQ(encoded(BackReqMsg{5, 'Z'}), "B005Z");
  EXPECT_EQ(encoded(BackAccMsg{2}), "K2");
  EXPECT_EQ(encoded(ChatMsg{"hello"}), "Chello");
  // The NUL closes the message on the stream; the explicit length 4 is needed because a string
  // built from the bare literal would stop before it.
  EXPECT_EQ(frame_message("E00"), std::string("E00\0", 4));
}

TEST(DxpWire, CanonicalMessagesRoundTrip) {
  // Each text is already in the form the encoder writes, with zero-padded numbers and captures
  // ascending. The last holds the maximum of 20 captures: 11 + 2 * 20 = 51 characters, split into
  // literals by field.
  const std::string cases[] = {kReqTester, kReqMatchMaker, kAccSlave, kAccScan, "M0003322800",
                               "M0000261903121321", "M9999010500", "E10", "E01", "E30",
                               "Cinvalid move received", "C", "B012Z", "B999W", "K0", "K2",
                               "M0000" "0150" "20" "0203040506070809101112131415161718192021"};
  for (const std::string& s : cases) EXPECT_EQ(encoded(decoded(s)), s) << s;
}

TEST(DxpWire, MalformedMessagesAreRefusedWithAReason) {
  const std::string req_a = kReqTester;  // 43 characters, standard start
  const std::string req_b = kReqMatchMaker;
  // Replacing as many characters as part holds keeps the length, so the field itself is refused
  // and not a cut or overlong message.
  auto with = [](std::string s, std::size_t at, const std::string& part) {
    return s.replace(at, part.size(), part);
  };
  struct Case {
    std::string text;
    const char* error;
  };
  // Where several things are wrong, the expected error also fixes the order of the checks.
  // M0000015099 lacks its capture squares, yet the count 99 is reported, so its range is checked
  // before the length it calls for. M00003311021 promises 2 captures, needing 15 characters, and
  // has 12. Squares are counted from 1, so index 44 + 9 is square 10. A request with code A has no
  // position, hence 44 characters are one too many.
  const Case cases[] = {
      // Too long.
      {"C" + std::string(127, 'x'), "too long: 128"},
      {req_a + std::string(100, 'j'), "too long"},
      {req_a + "x", "GAMEREQ too long: 44"},
      {req_b + "e", "GAMEREQ too long: 95"},
      {kAccSlave + " ", "GAMEACC too long"},
      {"M000032280099", "MOVE too long: 13"},
      {"E000", "GAMEEND too long"},
      {"B012ZZ", "BACKREQ too long"},
      {"K00", "BACKACC too long"},
      // Cut short.
      {req_a.substr(0, 20), "GAMEREQ cut short: 20"},
      {req_b.substr(0, 84), "GAMEREQ cut short: 84"},
      {kAccSlave.substr(0, 33), "GAMEACC cut short"},
      {"M000032", "MOVE cut short: 7"},
      {"M00003311021", "MOVE cut short: 12"},
      {"M0000331102", "MOVE cut short: 11"},
      {"E", "GAMEEND cut short"},
      {"E1", "GAMEEND cut short"},
      {"B01Z", "BACKREQ cut short"},
      {"K", "BACKACC cut short"},
      // Non-digits where digits belong.
      {with(req_a, 1, "0x"), "version \"0x\""},
      {with(req_a, 39, "07a"), "moves \"07a\""},
      {with(req_a, 36, "abc"), "time \"abc\""},
      {with(req_a, 36, " 5 "), "time \" 5 \""},
      {"M    322800", "time \"    \""},
      {"M00003a2800", "squares \"3a28\""},
      {"M000032280a", "capture count \"0a\""},
      {"M000133110228a7", "captured square \"a7\""},
      {with(kAccSlave, 33, "x"), "acceptance code \"x\""},
      {"Ex0", "GAMEEND"},
      {"B0a2Z", "BACKREQ"},
      {"K?", "BACKACC"},
      // Values out of range.
      {"M0000" "0150" "21" + std::string(42, '1'), "capture count 21 above 20"},
      {"M0000" "0150" "99", "capture count 99 above 20"},
      {"M0000005100", "outside 1..50"},
      {"M0000513000", "outside 1..50"},
      {"M00003311020017", "captured square \"00\""},
      {"M00003311025117", "captured square \"51\""},
      {"M00003311021717", "square 17 captured twice"},
      {"E40", "reason 0-3"},
      {"E02", "stop code 0-1"},
      {"B000Z", "move 001-999"},
      {"B012X", "W or Z"},
      {with(req_a, 35, "B"), "follower colour \"B\""},
      {with(req_a, 42, "C"), "starting-position code \"C\""},
      {with(req_b, 43, "X"), "side to move \"X\""},
      {with(req_b, 44 + 9, "x"), "square 10 of the position is \"x\""},
      // Unknown types, empty, control bytes.
      {"X", "unknown message type \"X\""},
      {"r01", "unknown message type \"r\""},
      {"\xE9t\xE9", "unknown message type \"\\xE9\""},
      {"\r\nE00", "unknown message type \"\\x0D\""},
      {"", "empty message"},
      {std::string("E0\0", 3), "NUL"},
  };
  for (const Case& c : cases) {
    Message out = ChatMsg{"unchanged"};
    std::string error;
    EXPECT_FALSE(decode_message(c.text, out, error)) << printable(c.text);
    EXPECT_NE(error.find(c.error), std::string::npos)
        << printable(c.text) << "\n  error: " << error << "\n  expected: " << c.error;
    EXPECT_EQ(std::get<ChatMsg>(out).text, "unchanged");
  }
}

TEST(DxpWire, GameRequestTimeMayBeBlankPaddedOrAFraction) {
  // A fraction goes up to the next whole minute, .25 and 0.5 to 1 and 1.5 to 2, while 2.0 stays 2.
  // Blanks count as padding in front only. 000 decodes here and is turned down later, when the
  // request becomes a record.
  const struct {
    const char* field;
    int minutes;
  } cases[] = {{"005", 5}, {"  5", 5}, {" 12", 12}, {"0.5", 1}, {"1.5", 2},
               {"2.0", 2}, {".25", 1}, {"000", 0}, {"999", 999}};
  for (const auto& c : cases) {
    std::string text = kReqTester;
    text.replace(36, 3, c.field);
    EXPECT_EQ(std::get<GameReqMsg>(decoded(text)).minutes, c.minutes) << c.field;
  }
}

TEST(DxpWire, ValuesThatCannotBeWrittenAreNotEncoded) {
  GameReqMsg long_name;
  long_name.name = std::string(33, 'n');
  GameReqMsg leading_blank;
  leading_blank.name = " Altai";
  GameReqMsg zero_time;
  zero_time.name = "Altai";
  zero_time.minutes = 0;
  GameReqMsg many_minutes = zero_time;
  many_minutes.minutes = 1000;
  GameReqMsg bad_position = zero_time;
  // Copied from zero_time, so the minutes must be made valid again; otherwise the zero time alone
  // could cause the refusal.
  bad_position.minutes = 5;
  bad_position.with_position = true;
  bad_position.position = std::string(50, 'x');
  MoveMsg off_board;
  off_board.from = 51;
  off_board.to = 1;
  MoveMsg too_many;
  too_many.from = 1;
  too_many.to = 2;
  too_many.count = 21;
  const Message cases[] = {long_name,          leading_blank,        zero_time,
                           many_minutes,       bad_position,         off_board,
                           too_many,           GameEndMsg{4, 0},     GameEndMsg{0, 2},
                           GameAccMsg{"", 0},  GameAccMsg{"A", 10},  ChatMsg{std::string(127, 'c')},
                           ChatMsg{"Console exit"}, BackReqMsg{0, 'W'}, BackAccMsg{-1}};
  for (const Message& m : cases) {
    std::string text = "unchanged", error;
    EXPECT_FALSE(encode_message(m, text, error)) << "alternative " << m.index();
    EXPECT_EQ(text, "unchanged");
    EXPECT_FALSE(error.empty());
  }
}

// Takes out the complete messages; bytes after the last NUL stay in the reader and count in
// pending().
std::vector<Frame> frames_of(FrameReader& reader) {
  std::vector<Frame> out;
  Frame f;
  while (reader.next(f)) out.push_back(f);
  return out;
}

TEST(DxpWire, FramesAreCutAtNulWhateverThePieces) {
  FrameReader reader;
  reader.feed("M00033");
  EXPECT_TRUE(frames_of(reader).empty());
  EXPECT_EQ(reader.pending(), 6u);
  // The first five bytes complete the message begun above: M00033 + 22800. The length 11 is given
  // because the text contains NULs, and the final C remains as the one pending byte.
  reader.feed(std::string("22800\0E10\0C", 11));
  auto frames = frames_of(reader);
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(frames[0].text, "M0003322800");
  EXPECT_EQ(frames[1].text, "E10");
  EXPECT_EQ(reader.pending(), 1u);
  // Bytes after a NUL start the next message; a lone NUL is an empty one.
  reader.feed(std::string("hat\0\r\nE00\0\0", 11));
  frames = frames_of(reader);
  ASSERT_EQ(frames.size(), 3u);
  EXPECT_EQ(frames[0].text, "Chat");
  EXPECT_EQ(frames[1].text, "\r\nE00");
  EXPECT_EQ(frames[2].text, "");
  EXPECT_FALSE(frames[2].too_long());
}

TEST(DxpWire, OverlongFramesKeepOnlyTheirHead) {
  FrameReader reader;
  for (int i = 0; i < 50; ++i) reader.feed(std::string(100, 'x'));  // 5000 bytes, no NUL
  EXPECT_TRUE(frames_of(reader).empty());
  // pending() counts what has arrived, not the 127 characters that will be kept as text; the
  // frame's length reports the same 5000.
  EXPECT_EQ(reader.pending(), 5000u);
  reader.feed(std::string("\0E00\0", 5));
  const auto frames = frames_of(reader);
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_TRUE(frames[0].too_long());
  EXPECT_EQ(frames[0].length, 5000u);
  EXPECT_EQ(frames[0].text.size(), kMaxMessage);
  EXPECT_EQ(frames[1].text, "E00");
  // 127 characters is the limit, not past it.
  reader.feed(std::string(127, 'C') + '\0');
  EXPECT_FALSE(frames_of(reader).at(0).too_long());
}

TEST(DxpWire, OverlongRunResyncsOnTheMessageItEndsWith) {
  struct Case {
    std::string junk, message;
    bool found;
  };
  // Each junk text is over the limit by itself. If chats were looked for, a start at one of the
  // last C's would read as a valid chat and swallow the move. The 200 R's and 01 put a false R01
  // right before the real request; starting there would give 97 characters, which is no request
  // length, so the later start must win.
  const Case cases[] = {
      {std::string(5000, 'x'), kReqTester, true},
      {std::string(300, 'C'), "M0003322800", true},            // no chat swallows the move
      {std::string(200, 'R') + "01", kReqMatchMaker, true},   // a 94-character request
      {std::string(200, 'x'), "Chello", false},                // chats are not looked for
      {std::string(200, 'x'), "M00033228", false},             // a cut move is no message
  };
  for (const Case& c : cases) {
    FrameReader reader;
    reader.feed(c.junk);
    reader.feed(c.message + std::string("\0E00\0", 5));
    const auto frames = frames_of(reader);
    ASSERT_EQ(frames.size(), 2u) << c.message;
    EXPECT_EQ(frames[1].text, "E00") << "the next message is read as it is";
    const std::size_t total = c.junk.size() + c.message.size();
    if (c.found) {
      EXPECT_FALSE(frames[0].too_long()) << c.message;
      EXPECT_EQ(frames[0].text, c.message);
      // skipped is the junk in front, 202 bytes for the R case; when nothing is found, length
      // counts junk and message together, as in 200 + 9 = 209 for the cut move.
      EXPECT_EQ(frames[0].skipped, c.junk.size());
    } else {
      EXPECT_TRUE(frames[0].too_long()) << c.message;
      EXPECT_EQ(frames[0].length, total);
    }
  }
}

TEST(DxpWire, SocketAddresses) {
  struct Case {
    const char* text;
    bool listen;
    const char* host;
    int port;
  };
  // Host 0 means listen, and an absent port means the default. Brackets separate an IPv6 host from
  // its port; without them ::1 is taken whole as a host, not split at its last colon.
  const Case cases[] = {
      {"0", true, "0", kDefaultPort},
      {"0:4000", true, "0", 4000},
      {"localhost", false, "localhost", kDefaultPort},
      {"127.0.0.1:65535", false, "127.0.0.1", 65535},
      {"[::1]:27532", false, "::1", 27532},
      {"::1", false, "::1", kDefaultPort},
  };
  // Ports must be 1 to 65535 in digits, and a colon must have one after it; a host cannot be
  // empty; a bracket must close and be followed by nothing but a port.
  for (const char* text : {"127.0.0.1:99999", "127.0.0.1:0", "127.0.0.1:", "127.0.0.1:2x",
                           ":27531", "", "[::1", "[::1]x"}) {
    SocketAddress a;
    // -1 is no valid port: here it must survive the refusal, and below it must be replaced, even
    // where the text names no port.
    a.port = -1;
    std::string error;
    EXPECT_FALSE(parse_address(text, a, error)) << text;
    EXPECT_FALSE(error.empty()) << text;
    EXPECT_EQ(a.port, -1) << text;
  }
  for (const Case& c : cases) {
    SocketAddress a;
    a.port = -1;
    std::string error;
    ASSERT_TRUE(parse_address(c.text, a, error)) << c.text << ": " << error;
    EXPECT_EQ(a.listen, c.listen) << c.text;
    EXPECT_EQ(a.host, c.host) << c.text;
    EXPECT_EQ(a.port, c.port) << c.text;
  }
}

Record record_of(const std::string& text, int expected_code = 0) {
  Record r;
  std::string error;
  // Starting at -1 shows that the code is set on success too, to 0. A nonzero code goes with a
  // false result and is the acceptance code for the answer to the peer.
  int code = -1;
  const bool ok = message_to_record(decoded(text), r, error, code);
  EXPECT_EQ(code, expected_code) << text << ": " << error;
  EXPECT_EQ(ok, expected_code == 0) << text << ": " << error;
  return r;
}

TEST(DxpWire, MessagesBecomeRecords) {
  const auto a = std::get<GameRequest>(record_of(kReqTester));
  EXPECT_EQ(a.name, "Tester");
  EXPECT_EQ(a.invited_colour, 'Z');
  EXPECT_EQ(a.minutes, 5);
  EXPECT_EQ(a.moves, 75);
  // The short form carries neither side nor position; the conversion fills in White and the
  // initial position.
  EXPECT_EQ(a.side_to_move, 'W');
  EXPECT_EQ(a.position, kInitialPosition);
  const auto b = std::get<GameRequest>(record_of(kReqMatchMaker));
  EXPECT_EQ(b.invited_colour, 'W');
  EXPECT_EQ(b.position, "zzzzzzzzzzzzzzzezzzzzeeeeweeeeewwwwwwwwwwwwwwwwwww");

  const auto mv = std::get<MoveRecord>(record_of("M0007261903121321"));
  EXPECT_EQ(mv.time, 7);
  EXPECT_EQ(mv.from, 26);
  EXPECT_EQ(mv.to, 19);
  ASSERT_EQ(mv.count, 3);
  EXPECT_EQ(mv.captured[2], 21);
  EXPECT_EQ(std::get<GameAccept>(record_of(kAccScan)).code, 1);
  EXPECT_EQ(std::get<GameEnd>(record_of("E21")).stop, 1);
  EXPECT_EQ(record_type(record_of("Chello")), kRecordChat);
  EXPECT_EQ(record_type(record_of("B012Z")), kRecordBackRequest);
  EXPECT_EQ(record_type(record_of("K0")), kRecordBackAccept);
}

TEST(DxpWire, UnplayableRequestsGetTheirRefusalCode) {
  auto with = [](std::string s, std::size_t at, const std::string& part) {
    return s.replace(at, part.size(), part);
  };
  // These texts decode without error; the conversion is what refuses them, with 1 for a version
  // other than 1 and 2 for a time of zero or an impossible position.
  record_of(with(kReqTester, 1, "02"), 1);
  record_of(with(kReqTester, 36, "000"), 2);
  record_of(with(kReqTester, 36, "0.0"), 2);
  // Offset 44 + 2 is square 3, on the far row where a white man would have become a king; 44 + 47
  // is square 48, the same for Black. Capital W is a king, which may stand there.
  record_of(with(kReqMatchMaker, 44 + 2, "w"), 2);   // white man on square 3
  record_of(with(kReqMatchMaker, 44 + 47, "z"), 2);  // black man on square 48
  record_of(with(kReqMatchMaker, 44 + 2, "W"));      // a king there is fine
}

Message message_of(const Record& r) {
  Message m;
  std::string error;
  EXPECT_TRUE(record_to_message(r, m, error)) << error;
  return m;
}

TEST(DxpWire, RecordsBecomeMessagesPeersAccept) {
  GameRequest req;
  req.name = "Altai";
  req.minutes = 5;
  req.moves = 75;
  EXPECT_EQ(encoded(message_of(req)), "R01Altai" + std::string(27, ' ') + "Z005075A");
  req.minutes = 0;
  req.moves = 1200;
  // Characters 36 to 41 are time and moves. A time of 0 is raised to 1, since a zero time would
  // not be encoded, and 1200 moves are cut to 999, the most three digits hold. Below, 1500 minutes
  // become 999, while 0 moves stay 000.
  EXPECT_EQ(encoded(message_of(req)).substr(36, 6), "001999");
  req.minutes = 1500;
  req.moves = 0;
  EXPECT_EQ(encoded(message_of(req)).substr(36, 6), "999000");
  req.side_to_move = 'Z';  // not the standard start any more: the long form
  // The short form implies White to move, so Black to move forces code B and the position, even
  // though the squares are the initial ones.
  const std::string long_form = encoded(message_of(req));
  EXPECT_EQ(long_form.size(), 94u);
  EXPECT_EQ(long_form.substr(42, 2), "BZ");
  EXPECT_EQ(long_form.substr(44), kInitialPosition);

  // Names: printable ASCII, no leading blank, 32 characters at most.
  EXPECT_EQ(std::get<GameAccMsg>(message_of(GameAccept{"  Alta\xC3\xAF", 0})).name, "Alta??");
  EXPECT_EQ(std::get<GameAccMsg>(message_of(GameAccept{std::string(40, 'n'), 0})).name,
            std::string(32, 'n'));
  EXPECT_EQ(std::get<GameAccMsg>(message_of(GameAccept{"", 0})).name, "Altai");

  MoveRecord mv;
  mv.time = 12345;
  mv.from = 33;
  mv.to = 11;
  mv.count = 2;
  mv.captured = {28, 17};
  // The time stops at 9999, its four digits, and captures 28, 17 go out ascending as 1728.
  EXPECT_EQ(encoded(message_of(mv)), "M99993311021728");

  // Disconnected and Refused have no wire form. Code 12 does not fit one digit, reasons end at 3
  // and stop codes at 1.
  const Record refused[] = {Disconnected{}, Refused{"x"}, GameAccept{"Altai", 12},
                            GameEnd{5, 0}, GameEnd{0, 3}};
  for (const Record& r : refused) {
    Message m;
    std::string error;
    EXPECT_FALSE(record_to_message(r, m, error)) << "type " << record_type(r);
    EXPECT_FALSE(error.empty());
  }
  MoveRecord bad;
  bad.from = 60;
  bad.to = 1;
  Message m;
  std::string error;
  EXPECT_FALSE(record_to_message(bad, m, error));
}

}  // namespace
