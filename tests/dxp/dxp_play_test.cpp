// Games over the link on 127.0.0.1 with the real libdxp.so: a scripted peer
// writing raw DamExchange messages drives our slave, and two altai-cli
// processes play a series against each other.
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "dxp/headless_dxp.h"
#include "tests/dxp/dxp_series.h"
#include "tests/dxp/raw_peer.h"

namespace {

using namespace altai;
using namespace std::chrono_literals;
using altai::test::RawPeer;
using altai::test::fresh_folder;
using altai::test::read_file;
namespace fs = std::filesystem;

// The wire form of a legal move, captured squares ascending.
std::string wire_move(const Move& m) {
  // Squares are stored from 0 and written from 1, so a quiet move from 31 to 27 becomes
  // M0001322800: time, from, to and capture count. The time is fixed at 0001, so comparing this
  // text with a reply also pins the time our side reports.
  char buf[64];
  int n = std::snprintf(buf, sizeof buf, "M0001%02d%02d%02d", m.from + 1, m.to + 1,
                        captured_count(m));
  std::vector<int> squares;
  for (int i = 0; i < captured_count(m); ++i) squares.push_back(m.captured[i] + 1);
  // The wire text must not depend on the order in which a move holds its captures: 20, 11, 12
  // become 21, 12, 13 above and leave as 121321.
  std::sort(squares.begin(), squares.end());
  std::string s(buf, static_cast<size_t>(n));
  for (int sq : squares) {
    char two[4];
    std::snprintf(two, sizeof two, "%02d", sq);
    s += two;
  }
  return s;
}

// The name field is 32 characters wide: 6 letters and 26 blanks. A wrong width would shift the
// colour, time and moves that follow it in a request.
const std::string kName = std::string("Tester") + std::string(26, ' ');

TEST(DxpPlay, ScriptedPeerDrivesTheSlave) {
  const fs::path dir = fresh_folder("dxp_play_slave");
  int port = 0;
  auto game = test::dxp_slave(dir, 1, port);
  DxpLink& link = game->link;
  std::vector<std::string> statuses;
  link.on_status = [&](const std::string& s) { statuses.push_back(s); };
  ASSERT_TRUE(link.load_dxp_library());
  ASSERT_TRUE(link.connect_socket(false));
  auto run_until = [&](const std::function<bool()>& done) {
    return game->run(done, 5s);
  };

  RawPeer peer;
  ASSERT_TRUE(peer.connect_to(port));
  // 1. A game request: we play Black.
  peer.send_message("R01" + kName + "Z005075A");
  ASSERT_TRUE(run_until([&] { return link.game_running; }));
  EXPECT_EQ(peer.read_message(), "AAltai" + std::string(27, ' ') + "0");
  // 2. Moves both ways.
  peer.send_message("M0003322800");
  ASSERT_TRUE(run_until([&] { return game->record.block.move_count == 2; }));
  EXPECT_EQ(peer.read_message(), wire_move(game->record.moves[1]));

  // 3. A well-formed move that is not legal: refused, reported, the game waits.
  peer.send_message("M0001313700");
  // Square 37 still holds a white man, so 31-37 passes the library's format check and fails only
  // against the game's move list.
  ASSERT_TRUE(run_until([&] { return !game->screen.messages.empty(); }));
  EXPECT_EQ(game->screen.messages.back().text, "Pb DXP : coup recu pas dans la liste");
  // DXP.log takes illegal moves and dxp.log the library's refusals; the two names differ in case
  // alone, so the file system must tell cases apart.
  EXPECT_EQ(read_file(dir / "DXP.log"), "coup adv : 31-37 prises :pas de prises\r\n");
  EXPECT_EQ(peer.read_message(), "Cmove 31-37 refused: not a legal move here; waiting for another");

  // 4. Malformed messages: refused by the library, logged in dxp.log, nothing played.
  const std::string bad[] = {"M000032",     "M00003a2800", "M0000322821" + std::string(42, '1'),
                             "M0000322800xx", "X", "", std::string(3000, 'j'),
                             "R01" + kName + "Z0050"};
  // The eight go out without waiting for answers, so each must be cut from the stream on its own.
  // The third carries 42 digits, enough for its 21 captures, so its length is right and the count
  // itself is refused.
  for (const std::string& b : bad) peer.send_message(b);
  ASSERT_TRUE(run_until([&] {
    const std::string log = read_file(dir / "dxp.log");
    size_t n = 0;
    // Searching again from at + 1 steps past the last match. The illegal move of step 3 adds
    // nothing to this count, so the total must come to eight.
    for (size_t at = log.find("message refusé"); at != std::string::npos;
         at = log.find("message refusé", at + 1))
      ++n;
    return n == std::size(bad);
  }));
  // Each is told to the peer in a chat; the cut request is answered too.
  for (size_t i = 0; i + 1 < std::size(bad); ++i)
    EXPECT_EQ(peer.read_message().rfind(i < 4 ? "Cmove refused (" : "Cmessage refused: ", 0), 0u)
        << i;
  // Seven chats came first, in the order sent; the cut request gets two answers, the acceptance
  // with code 2 and then the chat.
  EXPECT_EQ(peer.read_message(), "AAltai" + std::string(27, ' ') + "2")
      << "the cut request is answered";
  EXPECT_EQ(peer.read_message().rfind("Cmessage refused: GAMEREQ cut short", 0), 0u);
  EXPECT_EQ(game->record.block.move_count, 2);
  const std::string log = read_file(dir / "dxp.log");
  for (const char* reason : {"MOVE cut short", "capture count 21 above 20", "not two digits",
                             "MOVE too long", "unknown message type", "empty message",
                             "too long: 3000", "GAMEREQ cut short"})
    EXPECT_NE(log.find(reason), std::string::npos) << reason;

  // 5. A legal move still plays, then the peer ends the game.
  game->ply = 0;
  // The peer is White and to move. Generation fills list 0, whose first move is sent, so an empty
  // list has to stop the test here.
  ASSERT_GT(game->generate_moves(kWhite), 0);
  peer.send_message(wire_move(game->move_list(0)[0]));
  ASSERT_TRUE(run_until([&] { return game->record.block.move_count == 4; }));
  EXPECT_EQ(peer.read_message(), wire_move(game->record.moves[3]));
  peer.send_message("E00");
  EXPECT_EQ(peer.read_message(), "E00") << "confirmed at once";
  ASSERT_TRUE(run_until([&] { return !link.game_running; }));
  // Taking the first directory entry works because one game has ended and left one file; with
  // more, the iteration order is unspecified.
  const std::string pdn = read_file(fs::directory_iterator(dir / "DXP")->path());
  EXPECT_NE(pdn.find("[White \"Tester\"]"), std::string::npos);
  EXPECT_NE(pdn.find("[Black \"Altai\"]"), std::string::npos);
  EXPECT_NE(pdn.find("[Result \"1/2-1/2\"]"), std::string::npos);
  EXPECT_NE(pdn.find("[Round \"1\"]"), std::string::npos);

  // 6. The next game, we play White and move first; the peer leaves in the middle.
  peer.send_message("R01" + kName + "W005075A");
  ASSERT_TRUE(run_until([&] { return game->record.block.move_count == 1; }));
  EXPECT_EQ(peer.read_message(), "AAltai" + std::string(27, ' ') + "0");
  EXPECT_EQ(peer.read_message(), wire_move(game->record.moves[0]));
  close(peer.fd);
  peer.fd = -1;
  ASSERT_TRUE(run_until([&] { return link.peer_disconnected; }));
  EXPECT_EQ(link.dxp_active, 0);
  EXPECT_EQ(statuses.back(), "DXP : Déconnecté de Tester");
  EXPECT_EQ(game->record.block.move_count, 1);
  EXPECT_FALSE(link.game_running);

  // The game goes before the folder that its logs live in, and before statuses, which its status
  // callback writes to. The variable set by dxp_slave would otherwise pass to later tests and the
  // programs they start.
  game.reset();
  unsetenv("DXP_LOG_FILE");
  fs::remove_all(dir);
}

TEST(DxpPlay, MasterAndSlaveProgramsPlayASeries) {
  const fs::path dir = fresh_folder("dxp_play_series");
  test::DxpSeries series;
  series.games = 3;
  series.library_log = true;
  const test::DxpLogs logs = test::play_dxp_series(dir, series);
  const auto m = test::games_of(logs.master), s = test::games_of(logs.slave);
  // The loop indexes three games on each side, so a wrong count stops here and shows what that
  // program printed.
  ASSERT_EQ(m.size(), 3u) << read_file(dir / "m" / "out");
  ASSERT_EQ(s.size(), 3u) << read_file(dir / "s" / "out");
  for (size_t g = 0; g < 3; ++g) {
    const std::string round = "[Round \"" + std::to_string(g + 1) + "\"]";
    EXPECT_NE(m[g].header.find(round), std::string::npos) << m[g].header;
    EXPECT_NE(s[g].header.find(round), std::string::npos) << s[g].header;
    // The master is White in games 1 and 3; each log names the other side.
    const bool master_white = g != 1;
    EXPECT_NE(m[g].header.find(master_white ? "[White \"Altai\"]" : "[White \"Esclave\"]"),
              std::string::npos)
        << m[g].header;
    EXPECT_NE(s[g].header.find(master_white ? "[White \"Maitre\"]" : "[White \"Altai\"]"),
              std::string::npos)
        << s[g].header;
    EXPECT_NE(m[g].header.find("[Event \"Tests ALTAI : 50 cps/1 min\"]"), std::string::npos);
    EXPECT_NE(s[g].header.find("[Event \"Tests ALTAI : 50 cps/1 min\"]"), std::string::npos);
    EXPECT_FALSE(m[g].moves.empty());
    EXPECT_EQ(m[g].moves, s[g].moves) << "game " << g + 1;
    const auto result = [](const std::string& h) { return h.substr(h.find("[Result")); };
    // Twenty characters cover [Result "1/2-1/2"], which is 18, and its line end. A header without
    // the tag makes substr throw, and the test fails.
    EXPECT_EQ(result(m[g].header).substr(0, 20), result(s[g].header).substr(0, 20));
  }
  const std::string out = read_file(dir / "m" / "out");
  for (const char* line : {"game 1: Maitre - Esclave", "game 2: Esclave - Maitre",
                           "game 3: Maitre - Esclave"})
    EXPECT_NE(out.find(line), std::string::npos) << out;
  fs::remove_all(dir);
}

}  // namespace
