// The program's side of the link against a fake library: the records it
// sends and how it handles each record it receives, the received moves, the
// end of a game, the master's series and the logs.
#include "dxp/dxp_link.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "dxp/headless_dxp.h"
#include "rules/fen.h"

namespace {

using namespace altai;
using namespace altai::dxp;
using namespace std::chrono_literals;

// The library's side, in memory: what the link sends, and what the test
// makes arrive.
struct Fake {
  static inline std::vector<RecordBytes> sent;
  static inline std::deque<RecordBytes> incoming;
  static inline void* target = nullptr;
  static inline dxp_notify_fn notify = nullptr;
  static inline int connect_result = 0;
  static inline int disconnects = 0;

  static int socket_connect(int, const char*, void* t, dxp_notify_fn n) {
    target = t;
    notify = n;
    return connect_result;
  }
  static int nulmodem_connect(int, int, void* t, dxp_notify_fn n) { return socket_connect(0, "", t, n); }
  static int disconnect(int) { return ++disconnects, 0; }
  static int receive(int, void* out) {
    RecordBytes r = none_record();
    const int got = incoming.empty() ? 0 : 1;
    if (got) {
      r = incoming.front();
      incoming.pop_front();
    }
    std::memcpy(out, r.data(), r.size());
    return got;
  }
  static int send(int, const void* r) {
    RecordBytes b;
    std::memcpy(b.data(), r, b.size());
    sent.push_back(b);
    return 0;
  }
  static int oldremote() { return -1; }

  static void reset() {
    sent.clear();
    incoming.clear();
    target = nullptr;
    notify = nullptr;
    connect_result = 0;
    disconnects = 0;
  }
  static DxpEntryPoints entry_points() {
    return {socket_connect, nulmodem_connect, disconnect, receive, send, oldremote};
  }
};

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The games of a PDN file, each from its Event line.
std::vector<std::string> games_of(const std::string& text) {
  std::vector<std::string> out;
  for (size_t at = text.find("[Event"); at != std::string::npos;) {
    const size_t next = text.find("[Event", at + 1);
    out.push_back(text.substr(at, next == std::string::npos ? std::string::npos : next - at));
    at = next;
  }
  return out;
}

class DxpLinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Fake::reset();
    dir = std::filesystem::temp_directory_path() /
          ("dxp_link_test_" + std::to_string(getpid()) + "_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    game = std::make_unique<HeadlessDxpGame>();
    game->bib_ouvertures = 0;
    game->max_depth_limit = 1;
    game->fixed_allocation = 1000000;
    DxpLink& l = game->link;
    l.use_entry_points(Fake::entry_points());
    l.connection_log_path = (dir / "dxp.log").string();
    l.refused_move_log_path = (dir / "DXP.log").string();
    l.pdn_folder = (dir / "DXP").string();
    l.connect_retry_seconds = 0;
    l.on_status = [this](const std::string& s) { statuses.push_back(s); };
  }
  void TearDown() override {
    game.reset();
    std::filesystem::remove_all(dir);
  }

  DxpLink& link() { return game->link; }

  // The peer sends a record; the game runs until everything has been handled.
  void arrive(const Record& r) {
    RecordBytes b{};
    std::string error;
    ASSERT_TRUE(encode_record(r, b, error)) << error;
    Fake::incoming.push_back(b);
    ASSERT_NE(Fake::notify, nullptr);
    Fake::notify(Fake::target);
    settle();
  }
  void settle() {
    ASSERT_TRUE(game->run([&] { return game->commands.empty() && link().queue.empty(); }, 2s));
  }
  // The records sent since the last call.
  std::vector<Record> sent() {
    std::vector<Record> out;
    for (const RecordBytes& b : Fake::sent) {
      Record r;
      std::string error;
      EXPECT_TRUE(decode_record(b.data(), r, error)) << error;
      out.push_back(r);
    }
    Fake::sent.clear();
    return out;
  }
  std::string pdn(char role) {
    for (const auto& e : std::filesystem::directory_iterator(dir / "DXP"))
      if (e.path().filename().string().rfind(std::string("dxp_") + role + "_", 0) == 0)
        return read_file(e.path());
    return {};
  }

  std::filesystem::path dir;
  std::unique_ptr<HeadlessDxpGame> game;
  std::vector<std::string> statuses;
};

GameRequest request(char invited, int moves = 75) {
  GameRequest r;
  r.name = "Peer";
  r.invited_colour = invited;
  r.minutes = 5;
  r.moves = moves;
  return r;
}

// A game end of reason 0 and stop code 0.
bool plain_end(const Record& r) {
  const auto* end = std::get_if<GameEnd>(&r);
  return end != nullptr && end->reason == 0 && end->stop == 0;
}

MoveRecord received(int from, int to, std::initializer_list<int> captured = {}) {
  MoveRecord m;
  m.time = 3;
  m.from = from;
  m.to = to;
  for (int sq : captured) m.captured[m.count++] = sq;
  return m;
}

TEST_F(DxpLinkTest, SlaveAcceptsARequestAndPlaysItsColour) {
  ASSERT_TRUE(link().connect_socket(false));
  EXPECT_EQ(statuses.back(), "DXP : OK, Connecté en esclave, attente d'invitation ...");
  arrive(request('Z', 0));  // 0 moves: the whole game in the minutes
  EXPECT_EQ(game->nb_coups, 0);
  EXPECT_EQ(game->nb_minutes, 5);
  EXPECT_EQ(game->game_mode, 2);  // the engine plays Black
  EXPECT_EQ(link().dxp_master, 0);
  EXPECT_EQ(link().dxp_white, 0);
  EXPECT_EQ(link().dxp_opponent_name, "Peer");
  EXPECT_NE(std::find(statuses.begin(), statuses.end(), "DXP : reçu demande de partie de Peer"),
            statuses.end());
  auto out = sent();
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(std::get<GameAccept>(out[0]), (GameAccept{"Altai", 0}));

  // The peer's move is played for White, and the engine's reply goes out.
  arrive(received(32, 28));
  EXPECT_EQ(game->record.block.move_count, 2);
  EXPECT_EQ(statuses.back().rfind("DXP : Peer a joué 32-28", 0), 0u) << statuses.back();
  out = sent();
  ASSERT_EQ(out.size(), 1u);
  const auto reply = std::get<MoveRecord>(out[0]);
  EXPECT_EQ(reply.time, 1);
  EXPECT_EQ(reply.from, game->record.moves[1].from + 1);
  EXPECT_EQ(reply.to, game->record.moves[1].to + 1);

  // A move for our own side is never played, even when legal there.
  EXPECT_FALSE(link().play_received_move(received(19, 23)));
  EXPECT_EQ(game->record.block.move_count, 2);
}

TEST_F(DxpLinkTest, ReceivedCaptureIsMatchedByItsCapturedSquares) {
  // 46x6 can be played taking two different sets of men.
  Position p;
  std::string error;
  ASSERT_TRUE(read_fen("W:W46:B11,12,13,14,21,22,23,24,31,32,33,34,41,42,43,44", p, error));
  GameRequest r = request('Z');
  r.position = write_position_text(p.board);
  ASSERT_TRUE(link().connect_socket(false));
  game->ply = 0;
  game->set_board(p.board);
  const int n = game->generate_moves(kWhite);
  std::vector<Move> ends_alike;
  for (int i = 0; i < n; ++i)
    if (game->move_list(0)[i].from == 45 && game->move_list(0)[i].to == 5)
      ends_alike.push_back(game->move_list(0)[i]);
  ASSERT_GE(ends_alike.size(), 2u);

  for (size_t k = ends_alike.size(); k-- > 0;) {  // the last generated one first
    arrive(r);
    MoveRecord m = received(46, 6);
    for (int i = 0; i < captured_count(ends_alike[k]); ++i)
      m.captured[m.count++] = ends_alike[k].captured[i] + 1;
    std::reverse(m.captured.begin(), m.captured.begin() + m.count);  // any order
    arrive(m);
    ASSERT_GE(game->record.block.move_count, 1);
    EXPECT_TRUE(same_result(game->record.moves[0], ends_alike[k])) << "capture " << k;
  }

  // Without its captured squares the move is ambiguous: refused and reported,
  // and the peer told what was refused.
  arrive(r);
  sent();
  arrive(received(46, 6));
  auto out = sent();
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(std::get<Chat>(out[0]).text,
            "move 46-6 refused: its captured pieces fit no legal capture");
  EXPECT_EQ(game->record.block.move_count, 0);
  ASSERT_FALSE(game->screen.messages.empty());
  EXPECT_EQ(game->screen.messages.back().text, "Pb DXP : coup recu pas dans la liste");
  EXPECT_EQ(read_file(dir / "DXP.log"), "coup adv : 46-6 prises :pas de prises\r\n");
  // An illegal move with captures lists them, one a line.
  arrive(received(46, 7, {12, 23}));
  EXPECT_EQ(read_file(dir / "DXP.log"), "coup adv : 46-7 prises :12\r\n23\r\n");
  out = sent();
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(std::get<Chat>(out[0]).text,
            "move 46x7 12 23 refused: not a legal move here; waiting for another");
  EXPECT_EQ(game->record.block.move_count, 0);
  // The game waits: the next legal move is played.
  MoveRecord legal = received(46, 6);
  for (int i = 0; i < captured_count(ends_alike[0]); ++i)
    legal.captured[legal.count++] = ends_alike[0].captured[i] + 1;
  arrive(legal);
  EXPECT_GE(game->record.block.move_count, 1);
  EXPECT_TRUE(same_result(game->record.moves[0], ends_alike[0]));
  EXPECT_NE(read_file(dir / "dxp.log").find("coup refusé 46-7"), std::string::npos);
}

TEST_F(DxpLinkTest, MasterSeriesSwapsColoursAndLogsRounds) {
  link().nb_parties = 3;
  game->nb_minutes = 2;
  game->nb_coups = 40;
  ASSERT_TRUE(link().connect_socket(true));
  link().invite();
  for (int g = 0; g < 3; ++g) {
    auto out = sent();
    // A game end before the first request of the connection closes any game
    // the peer still holds.
    ASSERT_EQ(out.size(), g == 0 ? 2u : 1u) << "game " << g;
    if (g == 0) {
      EXPECT_TRUE(plain_end(out.front()));
    }
    const auto req = std::get<GameRequest>(out.back());
    EXPECT_EQ(req.invited_colour, g == 1 ? 'W' : 'Z') << "game " << g;
    EXPECT_EQ(req.minutes, 2);
    EXPECT_EQ(req.moves, 40);
    EXPECT_EQ(req.position, kInitialPosition);
    EXPECT_EQ(link().dxp_white, g == 1 ? 0 : 1);
    EXPECT_EQ(link().dxp_game_index, g);

    arrive(GameAccept{"Altai", 0});  // a peer with our own name is logged as "Adversaire"
    EXPECT_EQ(game->game_mode, g == 1 ? 2 : 1);
    if (g != 1) {  // the engine, White, has moved
      out = sent();
      ASSERT_EQ(out.size(), 1u);
      EXPECT_TRUE(std::holds_alternative<MoveRecord>(out[0]));
    }
    // The peer resigns on its turn.
    arrive(GameEnd{1, 0});
    EXPECT_FALSE(link().game_running);
  }
  EXPECT_TRUE(link().series_done);
  EXPECT_TRUE(sent().empty()) << "the peer ended the games: no game end of ours, no fourth game";

  const auto games = games_of(pdn('M'));
  ASSERT_EQ(games.size(), 3u);
  for (int g = 0; g < 3; ++g) {
    const std::string& t = games[g];
    EXPECT_NE(t.find("[Event \"Tests ALTAI : 40 cps/2 min\"]"), std::string::npos);
    EXPECT_NE(t.find("[Site \"DXP - chez XQ\"]"), std::string::npos);
    EXPECT_NE(t.find("[Round \"" + std::to_string(g + 1) + "\"]"), std::string::npos) << t;
    // White in games 1 and 3, Black in game 2; the peer resigned each time.
    const bool white = g != 1;
    EXPECT_NE(t.find(white ? "[White \"Altai\"]" : "[Black \"Altai\"]"), std::string::npos) << t;
    EXPECT_NE(t.find(white ? "[Black \"Adversaire\"]" : "[White \"Adversaire\"]"),
              std::string::npos)
        << t;
    EXPECT_NE(t.find(white ? "[Result \"1-0\"]" : "[Result \"0-1\"]"), std::string::npos) << t;
  }
}

TEST_F(DxpLinkTest, RefusalWithCodeTwoClosesThePeersGameAndAsksOnceMore) {
  ASSERT_TRUE(link().connect_socket(true));
  link().invite();
  const auto first = sent();
  ASSERT_EQ(first.size(), 2u);
  const GameRequest req = std::get<GameRequest>(first[1]);
  // A peer still in a game of an earlier connection refuses with code 2:
  // a game end, then the same request again.
  arrive(GameAccept{"Peer", 2});
  auto out = sent();
  ASSERT_EQ(out.size(), 2u);
  EXPECT_TRUE(plain_end(out[0]));
  EXPECT_EQ(std::get<GameRequest>(out[1]), req);
  EXPECT_FALSE(link().series_done);
  // Now it plays.
  arrive(GameAccept{"Peer", 0});
  EXPECT_TRUE(link().game_running);
  EXPECT_EQ(link().refusal_code, 0);

  // A refusal that stands (code 2 twice, or any other code) ends the series:
  // no game starts and the code is kept for the caller.
  for (int code : {2, 3, 1}) {
    link().close_connection();
    ASSERT_TRUE(link().connect_socket(true));
    link().invite();
    sent();
    arrive(GameAccept{"Peer", code});
    if (code == 2) {
      EXPECT_EQ(sent().size(), 2u);
      arrive(GameAccept{"Peer", 2});
    }
    EXPECT_TRUE(sent().empty()) << code;
    EXPECT_TRUE(link().series_done) << code;
    EXPECT_FALSE(link().game_running) << code;
    EXPECT_EQ(link().refusal_code, code);
  }
}

TEST_F(DxpLinkTest, GameThatCannotGoOnEndsWithAGameEnd) {
  ASSERT_TRUE(link().connect_socket(false));
  arrive(request('Z'));
  sent();
  // The record is full: the peer's next move cannot be kept.
  GameRecordBlock& b = game->record.block;
  b.move_count = b.cursor = kMaxGameMoves;
  arrive(received(32, 28));
  const auto out = sent();
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(std::get<Chat>(out[0]).text, "game ended: the game record is full (300 half-moves)");
  EXPECT_TRUE(plain_end(out[1]));
  EXPECT_FALSE(link().game_running);
  EXPECT_NE(pdn('E').find("[Result \"1/2-1/2\"]"), std::string::npos);
  EXPECT_NE(read_file(dir / "dxp.log").find("partie arrêtée : the game record is full"),
            std::string::npos);
}

TEST_F(DxpLinkTest, MasterEndsTheGameAsADrawAfter180HalfMoves) {
  ASSERT_TRUE(link().connect_socket(true));
  link().invite();
  arrive(GameAccept{"Peer", 0});
  sent();
  // A game of 180 half-moves, and the engine shows its next move.
  const Move next = game->record.moves[0];
  GameRecordBlock& b = game->record.block;
  for (int i = 0; i < 181; ++i) game->record.moves[i] = next;
  b.move_count = b.cursor = 181;
  link().move_shown(next, kWhite);
  EXPECT_EQ(b.move_count, 180) << "the move not sent is not in the record";
  const auto out = sent();
  ASSERT_EQ(out.size(), 1u) << "a game end and no move";
  EXPECT_TRUE(std::holds_alternative<GameEnd>(out[0]));
  EXPECT_TRUE(link().awaiting_game_end);
  EXPECT_NE(pdn('M').find("[Result \"1/2-1/2\"]"), std::string::npos);
  EXPECT_TRUE(game->screen.messages.empty()) << "no result box in a DXP game";
}

TEST_F(DxpLinkTest, BlockedSideEndsTheGameOnlyOnItsTurn) {
  ASSERT_TRUE(link().connect_socket(false));
  // White to move without a piece, the peer White: the slave waits for the master.
  GameRequest r = request('Z');
  r.position = "zzzzz" + std::string(45, 'e');
  arrive(r);
  sent();
  EXPECT_TRUE(link().game_running);
  EXPECT_TRUE(sent().empty());
  EXPECT_FALSE(std::filesystem::exists(dir / "DXP"));
  // The master ends it: the board says who lost.
  arrive(GameEnd{0, 0});
  EXPECT_FALSE(link().game_running);
  EXPECT_NE(pdn('E').find("[Result \"0-1\"]"), std::string::npos);
  EXPECT_TRUE(sent().empty()) << "the library confirms the peer's game end";

  // The slave White without a piece: on its own turn it ends the game.
  r.invited_colour = 'W';
  arrive(r);
  const auto out = sent();
  ASSERT_EQ(out.size(), 2u);
  EXPECT_TRUE(std::holds_alternative<GameAccept>(out[0]));
  EXPECT_TRUE(std::holds_alternative<GameEnd>(out[1]));
  EXPECT_NE(pdn('E').find("[Round \"2\"]"), std::string::npos);
}

TEST_F(DxpLinkTest, DisconnectionHoldsTheQueueAndTheLogSaysItOnce) {
  ASSERT_TRUE(link().connect_socket(false));
  arrive(request('W'));
  const int moves = game->record.block.move_count;
  arrive(Disconnected{});
  EXPECT_EQ(link().dxp_active, 0);
  EXPECT_TRUE(link().peer_disconnected);
  EXPECT_EQ(statuses.back(), "DXP : Déconnecté de Peer");
  EXPECT_EQ(game->record.block.move_count, moves);

  // Two records in the queue while inactive: held; the next arrival lets them go, one a pass.
  link().queue.push_back(RecordBytes{});  // a disconnection notice
  EXPECT_FALSE(link().handle_queue());
  RecordBytes chat{};
  std::string error;
  ASSERT_TRUE(encode_record(Chat{"hello"}, chat, error));
  Fake::incoming.push_back(chat);
  link().arrival();
  EXPECT_EQ(link().dxp_active, 1);
  EXPECT_EQ(link().queue.size(), 2u);
  EXPECT_TRUE(link().handle_queue());
  EXPECT_EQ(link().queue.size(), 1u);

  link().close_connection();
  link().close_connection();
  const std::string log = read_file(dir / "dxp.log");
  EXPECT_EQ(log.find("déconnexion"), log.rfind("déconnexion"));
  EXPECT_NE(log.find("connexion socket 0, status = 1\r\n"), std::string::npos);
  EXPECT_NE(log.find("receive message, type = 1\r\n"), std::string::npos);
  EXPECT_NE(log.find("send message, type = 2\r\n"), std::string::npos);
  EXPECT_EQ(statuses.back(), "DXP : Déconnecté.");
}

TEST_F(DxpLinkTest, FailedConnectionAndMissingLibrary) {
  Fake::connect_result = -1;
  EXPECT_FALSE(link().connect_socket(true));
  EXPECT_EQ(statuses.back(), "DXP : Pb de connexion");
  ASSERT_EQ(game->screen.messages.size(), 1u);
  EXPECT_EQ(game->screen.messages[0].text, "DXP : Pb de connexion");

  // A library without the entry points: the message, and nothing loaded.
  DxpLink other(*game);
  other.library_name = "libm.so.6";
  EXPECT_FALSE(other.load_dxp_library());
  EXPECT_FALSE(other.loaded());
  EXPECT_EQ(game->screen.messages.back().text, "Pb chargement fonctions DXP.DLL");
  // No library at all: no message.
  DxpLink none(*game);
  none.library_name = "libdxp_nowhere.so";
  none.connection_log_path = (dir / "none.log").string();
  EXPECT_FALSE(none.load_dxp_library());
  EXPECT_EQ(game->screen.messages.size(), 2u);
  EXPECT_FALSE(none.connect_socket(true));  // connecting then fails
}

}  // namespace
