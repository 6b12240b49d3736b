// The protocol state of a connection: what is answered, what reaches the
// program, what is refused.
#include "dxp/dxp_session.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace altai::dxp;

const std::string kRequest = "R01Tester" + std::string(26, ' ') + "Z005075A";
const std::string kAccept = "ATester" + std::string(26, ' ') + "0";

// One session driven by peer frames and program records, with what came out.
struct Driver {
  Session session;
  SessionActions last;

  void peer(const std::string& text) {
    last = SessionActions{};
    Frame f{text.substr(0, kMaxMessage), text.size()};
    session.on_frame(f, last);
  }
  bool program(const Record& r) {
    last = SessionActions{};
    std::string error;
    return session.on_record(r, last, error);
  }
  std::vector<std::string> sent() const {
    std::vector<std::string> out;
    for (const std::string& s : last.to_peer) {
      EXPECT_EQ(s.back(), '\0');
      out.push_back(s.substr(0, s.size() - 1));
    }
    return out;
  }
  std::vector<int32_t> delivered() const {
    std::vector<int32_t> out;
    for (const RecordBytes& r : last.to_program) out.push_back(record_type(r.data()));
    return out;
  }
  std::string refusal() const {
    for (const RecordBytes& r : last.to_program) {
      Record rec;
      std::string error;
      if (decode_record(r.data(), rec, error))
        if (const auto* refused = std::get_if<Refused>(&rec)) return refused->reason;
    }
    return {};
  }
};

using Types = std::vector<int32_t>;
using Texts = std::vector<std::string>;

GameAccept accept_record() { return GameAccept{"Altai", 0}; }
MoveRecord move_record(int from, int to) {
  MoveRecord m;
  m.time = 1;
  m.from = from;
  m.to = to;
  return m;
}
GameRequest request_record() {
  GameRequest r;
  r.name = "Altai";
  r.minutes = 5;
  r.moves = 75;
  return r;
}

TEST(DxpSession, FollowerPlaysAndConfirmsTheInitiatorsGameEnd) {
  Driver d;
  d.peer(kRequest);
  EXPECT_EQ(d.delivered(), Types{kRecordGameRequest});
  EXPECT_TRUE(d.sent().empty());
  ASSERT_TRUE(d.program(accept_record()));
  EXPECT_EQ(d.sent(), Texts{"AAltai" + std::string(27, ' ') + "0"});
  EXPECT_TRUE(d.session.in_game());
  d.peer("M0003322800");
  EXPECT_EQ(d.delivered(), Types{kRecordMove});
  ASSERT_TRUE(d.program(move_record(19, 23)));
  EXPECT_EQ(d.sent(), Texts{"M0001192300"});

  d.peer("E10");  // the initiator gives up on its turn
  EXPECT_EQ(d.sent(), Texts{"E00"});
  EXPECT_EQ(d.delivered(), Types{kRecordGameEnd});
  EXPECT_FALSE(d.session.in_game());
  // The program's own game end for that game is not sent a second time.
  EXPECT_FALSE(d.program(GameEnd{}));
  EXPECT_TRUE(d.sent().empty());
  // Nor is a move until the next game.
  EXPECT_FALSE(d.program(move_record(23, 28)));
  d.peer(kRequest);
  EXPECT_EQ(d.delivered(), Types{kRecordGameRequest});
}

TEST(DxpSession, InitiatorEndsTheGameAndIgnoresACrossingMove) {
  Driver d;
  d.peer(kAccept);  // nobody asked
  EXPECT_EQ(d.delivered(), Types{kRecordRefused});
  EXPECT_EQ(d.refusal(), "GAMEACC without a game request");

  ASSERT_TRUE(d.program(request_record()));
  EXPECT_EQ(d.sent(), Texts{"R01Altai" + std::string(27, ' ') + "Z005075A"});
  d.peer(kAccept);
  EXPECT_EQ(d.delivered(), Types{kRecordGameAccept});
  EXPECT_TRUE(d.session.in_game());

  ASSERT_TRUE(d.program(GameEnd{}));
  EXPECT_EQ(d.sent(), Texts{"E00"});
  EXPECT_FALSE(d.program(GameEnd{}));  // sent already
  d.peer("M0002192300");               // crossed our game end: dropped
  EXPECT_TRUE(d.delivered().empty());
  EXPECT_TRUE(d.sent().empty());
  d.peer("E00");  // the confirmation: no answer
  EXPECT_TRUE(d.sent().empty());
  EXPECT_EQ(d.delivered(), Types{kRecordGameEnd});

  // The next game on the same connection.
  ASSERT_TRUE(d.program(request_record()));
  d.peer(kAccept);
  EXPECT_TRUE(d.session.in_game());
  d.peer("M0003322800");
  EXPECT_EQ(d.delivered(), Types{kRecordMove});
}

TEST(DxpSession, BadMessagesAreRefusedAndRequestsStillAnswered) {
  Driver d;
  d.peer(kRequest.substr(0, 20));
  EXPECT_EQ(d.sent(), (Texts{"AAltai" + std::string(27, ' ') + "2",
                             "Cmessage refused: GAMEREQ cut short: 20 characters, 43 or 94 "
                             "expected"}));
  EXPECT_EQ(d.delivered(), Types{kRecordRefused});
  EXPECT_NE(d.refusal().find("GAMEREQ cut short"), std::string::npos);

  std::string version2 = kRequest;
  version2.replace(1, 2, "02");
  d.peer(version2);
  EXPECT_EQ(d.sent().at(0).back(), '1');

  std::string zero_time = kRequest;
  zero_time.replace(36, 3, "000");
  d.peer(zero_time);
  EXPECT_EQ(d.sent().at(0).back(), '2');
  EXPECT_NE(d.refusal().find("thinking time is zero"), std::string::npos);

  d.peer(kRequest + std::string(200, 'j'));  // over 127: too long, and still answered
  EXPECT_EQ(d.sent().size(), 2u);
  EXPECT_EQ(d.sent().at(0).back(), '2');
  EXPECT_NE(d.refusal().find("too long: 243"), std::string::npos);

  // Outside a game a well-formed move is refused too.
  d.peer("M0003322800");
  EXPECT_EQ(d.refusal(), "MOVE while no game is running");
  EXPECT_FALSE(d.session.in_game());

  // Inside a game, malformed messages are refused with a chat saying why,
  // and the game goes on: the next valid move is taken.
  d.peer(kRequest);
  ASSERT_TRUE(d.program(accept_record()));
  struct Bad {
    std::string text, chat;
  };
  const Bad bads[] = {
      {"M000032", "Cmove refused (MOVE cut short: 7 characters, at least 11 expected), waiting "
                  "for a valid one"},
      {"M    3228" "00", "Cmove refused (MOVE: time \"    \" is not four digits), waiting for a "
                       "valid one"},
      {"M0000322800" "99", "Cmove refused (MOVE too long: 13 characters, 11 expected for 0 "
                           "captures), waiting for a valid one"},
      {"M0000" "0150" "21" "0102030405060708091011121314151617181920",
       "Cmove refused (MOVE: capture count 21 above 20), waiting for a valid one"},
      {"M00003a2800", "Cmove refused (MOVE: squares \"3a28\" are not two digits each), waiting "
                      "for a valid one"},
      {"X", "Cmessage refused: unknown message type \"X\""},
      {"", "Cmessage refused: empty message"},
      {"\xE9", "Cmessage refused: unknown message type \"\\xE9\""},
      {"E", "Cmessage refused: GAMEEND cut short: 1 characters, 3 expected"},
  };
  for (const Bad& bad : bads) {
    d.peer(bad.text);
    EXPECT_EQ(d.delivered(), Types{kRecordRefused}) << printable(bad.text);
    EXPECT_EQ(d.sent(), Texts{bad.chat}) << printable(bad.text);
    EXPECT_TRUE(d.session.in_game()) << printable(bad.text);
  }
  // A second request during the game: refused with code 2, the game kept.
  d.peer(kRequest);
  EXPECT_EQ(d.sent(), (Texts{"AAltai" + std::string(27, ' ') + "2",
                             "Cmessage refused: GAMEREQ while a game is running"}));
  EXPECT_EQ(d.delivered(), Types{kRecordRefused});
  EXPECT_TRUE(d.session.in_game());
  d.peer("M0003322800");
  EXPECT_EQ(d.delivered(), Types{kRecordMove});
}

TEST(DxpSession, ProtocolAnswersTheProgramDoesNotGive) {
  Driver d;
  d.peer(kRequest);
  ASSERT_TRUE(d.program(accept_record()));
  d.peer("B005Z");  // take-backs are not played
  EXPECT_EQ(d.sent(), Texts{"K2"});
  EXPECT_EQ(d.delivered(), Types{kRecordBackRequest});
  d.peer("Cgood luck");
  EXPECT_TRUE(d.sent().empty());
  EXPECT_EQ(d.delivered(), Types{kRecordChat});
  EXPECT_EQ(d.last.log.back(), "chat from the peer: good luck");
  d.peer("K0");
  EXPECT_EQ(d.delivered(), Types{kRecordBackAccept});

  d.peer("E01");  // end and stop playing: confirmed with the same stop code, then closed
  EXPECT_EQ(d.sent(), Texts{"E01"});
  EXPECT_TRUE(d.last.close);

  d.last = SessionActions{};
  d.session.on_closed(d.last);
  EXPECT_EQ(d.delivered(), Types{kRecordDisconnected});
}

TEST(DxpSession, RecordsWithoutAMessageAreNotSent) {
  Driver d;
  EXPECT_FALSE(d.program(Disconnected{}));
  EXPECT_FALSE(d.program(Refused{"x"}));
  EXPECT_FALSE(d.program(GameEnd{7, 0}));
  EXPECT_TRUE(d.sent().empty());
  // A game end with no game (clearing a peer's stale game) does go out.
  EXPECT_TRUE(d.program(GameEnd{}));
  EXPECT_EQ(d.sent(), Texts{"E00"});
}

}  // namespace
