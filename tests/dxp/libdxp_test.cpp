// libdxp.so loaded by name as the program loads it, on 127.0.0.1: two of its
// connections play against each other, and a raw socket peer sends it bad
// messages and goes away in the middle of a game. A pseudo-terminal stands
// in for the serial line. Every wait is bounded by a few seconds.
#include <arpa/inet.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>

#include "dxp/dxp.h"
#include "dxp/dxp_record.h"
#include "dxp/dxp_wire.h"
#include "tests/dxp/raw_peer.h"

namespace {

using namespace altai::dxp;
using namespace std::chrono_literals;
using altai::test::RawPeer;
using altai::test::free_port;

// Upper bound on the wait for one notification in next_record, and on the time a refused
// connection may take.
constexpr auto kWait = 5s;

// Entry points of the library, held as plain function pointers that load fills by name. They stay
// null until then, so tests reach them through lib().
struct Library {
  void* handle = nullptr;
  int (*socket_connect)(int, const char*, void*, dxp_notify_fn) = nullptr;
  int (*nulmodem_connect)(int, int, void*, dxp_notify_fn) = nullptr;
  int (*disconnect)(int) = nullptr;
  int (*receive)(int, void*) = nullptr;
  int (*send)(int, const void*) = nullptr;
  int (*oldremote_connect)() = nullptr;

  // F is deduced from the member, so the member's declared signature is what the calls use; dlsym
  // gives an untyped address and cannot confirm it. The functions using ASSERT_NE must return
  // void, because a failed ASSERT does a bare return.
  template <class F>
  void bind(F& f, const char* name) {
    f = reinterpret_cast<F>(dlsym(handle, name));
    ASSERT_NE(f, nullptr) << name;
  }
  void load() {
    // RTLD_NOW resolves the library's undefined functions here, so a missing one fails at load and
    // not in the middle of a game. RTLD_LOCAL keeps its symbols out of the lookup of libraries
    // loaded later.
    handle = dlopen(ALTAI_LIBDXP, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr) << dlerror();
    bind(socket_connect, "dxp_socket_connect");
    bind(nulmodem_connect, "dxp_nulmodem_connect");
    bind(disconnect, "dxp_disconnect");
    bind(receive, "dxp_receive_message");
    bind(send, "dxp_send_message");
    bind(oldremote_connect, "dxp_oldremote_connect");
  }
};

// Loads on the first call and hands out the same table afterwards. The table is not deleted, so it
// stays usable until the process ends.
Library& lib() {
  static Library* l = [] {
    auto* p = new Library;
    p->load();
    return p;
  }();
  return *l;
}

// Counts the library's notifications.
struct Notifier {
  // Guards count, which notify raises while the test thread may be asleep in next_record.
  std::mutex m;
  std::condition_variable cv;
  int count = 0;
  // Static, so that it fits the plain callback pointer. The target is the Notifier address given
  // at connect time, which must stay valid while the connection can still notify.
  static void notify(void* target) {
    auto* n = static_cast<Notifier*>(target);
    std::lock_guard lock(n->m);
    ++n->count;
    n->cv.notify_all();
  }
  int seen() {
    std::lock_guard lock(m);
    return count;
  }
};

// Waits for the next notification beyond `after`, then takes one record.
bool next_record(int connection, Notifier& n, int& after, Record& out) {
  {
    std::unique_lock lock(n.m);
    // Comparing a running count with the caller's position means a notification that came before
    // the wait is not lost. With after at 2 and count at 4, this call and the next one both pass
    // at once.
    if (!n.cv.wait_for(lock, kWait, [&] { return n.count > after; })) return false;
  }
  // Moves on by one, not up to count, since one notification stands for one record. A timeout
  // leaves it unchanged.
  ++after;
  RecordBytes b{};
  // The lock is already released here, so a notification arriving during the receive is not held
  // up by this thread.
  if (lib().receive(connection, b.data()) != 1) return false;
  std::string error;
  EXPECT_TRUE(decode_record(b.data(), out, error)) << error;
  return true;
}

// Takes one record and checks its type. A record of another type is consumed too and an empty T
// comes back, so the test goes on and its field checks report further.
template <class T>
T expect_record(int connection, Notifier& n, int& after) {
  Record r;
  EXPECT_TRUE(next_record(connection, n, after, r)) << "no record within the wait";
  EXPECT_TRUE(std::holds_alternative<T>(r)) << "got type " << record_type(r);
  return std::holds_alternative<T>(r) ? std::get<T>(r) : T{};
}

// Returns the library's own result, which the tests compare with 0 for sent and -1 for refused. An
// encoding error is reported as a test failure of its own.
int send_record(int connection, const Record& r) {
  RecordBytes b{};
  std::string error;
  EXPECT_TRUE(encode_record(r, b, error)) << error;
  return lib().send(connection, b.data());
}

// Gives an empty string when the file cannot be opened, so a search in a log that was not written
// fails.
std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Each test logs to its own file.
class LibDxp : public ::testing::Test {
 protected:
  void SetUp() override {
    // Process id and test name keep parallel runs apart.
    log_path = (std::filesystem::temp_directory_path() /
                ("dxp_lib_test_" + std::to_string(getpid()) + "_" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".log"))
                   .string();
    std::filesystem::remove(log_path);
    // Set before lib(), so the path is in place when the library is first loaded.
    setenv("DXP_LOG_FILE", log_path.c_str(), 1);
    lib();
  }
  void TearDown() override {
    // Goes through the unused slots as well; disconnecting one of those returns 0.
    for (int c = 0; c < DXP_MAX_CONNECTIONS; ++c) lib().disconnect(c);
    std::filesystem::remove(log_path);
  }
  std::string log_path;
  // Outlive the connections, which TearDown closes.
  Notifier n, slave_n, master_n;
};

// Leaves the side to move and the position at their defaults, which the first test reads back as
// 'W' and the initial position.
GameRequest request(const std::string& name, char invited) {
  GameRequest r;
  r.name = name;
  r.invited_colour = invited;
  r.minutes = 5;
  r.moves = 75;
  return r;
}

MoveRecord move(int from, int to, std::initializer_list<int> captured = {}) {
  MoveRecord m;
  m.time = 1;
  m.from = from;
  m.to = to;
  // count doubles as the write index: {23} stores 23 in captured[0] and leaves count at 1.
  for (int sq : captured) m.captured[m.count++] = sq;
  return m;
}

TEST_F(LibDxp, MasterAndSlaveConnectionsPlayAGame) {
  const int port = free_port();
  // How many notifications the test has used up on each side, compared with the real counts at the
  // end.
  int slave_seen = 0, master_seen = 0;
  const std::string listen_host = "0:" + std::to_string(port);
  const std::string connect_host = "127.0.0.1:" + std::to_string(port);
  // Host 0 makes connection 0 listen. It must come before the connect below, which fails when
  // nobody is listening.
  ASSERT_EQ(lib().socket_connect(0, listen_host.c_str(), &slave_n, Notifier::notify), 0);
  ASSERT_EQ(lib().socket_connect(1, connect_host.c_str(), &master_n, Notifier::notify), 0);

  // Nothing has arrived: an empty receive gives type -1.
  RecordBytes empty{};
  EXPECT_EQ(lib().receive(0, empty.data()), 0);
  EXPECT_EQ(record_type(empty.data()), kRecordNone);

  // Inviting 'Z' leaves White to the master, which therefore opens with 32-28. In the second game
  // 'W' is invited and the slave moves first.
  ASSERT_EQ(send_record(1, request("Maitre", 'Z')), 0);
  const auto req = expect_record<GameRequest>(0, slave_n, slave_seen);
  EXPECT_EQ(req.name, "Maitre");
  EXPECT_EQ(req.invited_colour, 'Z');
  EXPECT_EQ(req.minutes, 5);
  EXPECT_EQ(req.moves, 75);
  EXPECT_EQ(req.side_to_move, 'W');
  EXPECT_EQ(req.position, kInitialPosition);

  ASSERT_EQ(send_record(0, GameAccept{"Esclave", 0}), 0);
  const auto acc = expect_record<GameAccept>(1, master_n, master_seen);
  EXPECT_EQ(acc.name, "Esclave");
  EXPECT_EQ(acc.code, 0);

  ASSERT_EQ(send_record(1, move(32, 28)), 0);
  EXPECT_EQ(expect_record<MoveRecord>(0, slave_n, slave_seen), move(32, 28));
  ASSERT_EQ(send_record(0, move(19, 23)), 0);
  EXPECT_EQ(expect_record<MoveRecord>(1, master_n, master_seen), move(19, 23));
  ASSERT_EQ(send_record(1, move(28, 19, {23})), 0);
  EXPECT_EQ(expect_record<MoveRecord>(0, slave_n, slave_seen), move(28, 19, {23}));

  // The master ends the game; the slave's library confirms it by itself.
  ASSERT_EQ(send_record(1, GameEnd{0, 0}), 0);
  expect_record<GameEnd>(0, slave_n, slave_seen);
  // The master receives a GameEnd although the test sent none from the slave's side.
  expect_record<GameEnd>(1, master_n, master_seen);
  EXPECT_EQ(send_record(0, GameEnd{0, 0}), -1) << "the game is over already";
  EXPECT_EQ(send_record(0, move(23, 28)), -1) << "no game is running";

  // A second game on the same connection, colours swapped.
  ASSERT_EQ(send_record(1, request("Maitre", 'W')), 0);
  EXPECT_EQ(expect_record<GameRequest>(0, slave_n, slave_seen).invited_colour, 'W');
  ASSERT_EQ(send_record(0, GameAccept{"Esclave", 0}), 0);
  expect_record<GameAccept>(1, master_n, master_seen);
  ASSERT_EQ(send_record(0, move(31, 27)), 0);
  EXPECT_EQ(expect_record<MoveRecord>(1, master_n, master_seen), move(31, 27));

  // The master goes away: the slave hears of it.
  ASSERT_EQ(lib().disconnect(1), 0);
  expect_record<Disconnected>(0, slave_n, slave_seen);
  EXPECT_EQ(send_record(0, move(27, 22)), -1);

  // One notification per record, and nothing left over.
  std::this_thread::sleep_for(50ms);
  // The pause before this gives a surplus notification time to show up; without it an extra one
  // could be missed.
  EXPECT_EQ(slave_n.seen(), slave_seen);
  EXPECT_EQ(master_n.seen(), master_seen);
  EXPECT_EQ(lib().receive(0, empty.data()), 0);

  const std::string log = read_file(log_path);
  EXPECT_NE(log.find("listening on port " + std::to_string(port)), std::string::npos) << log;
  // The first move as sent: M, time 0001, from 32, to 28, 00 captures.
  EXPECT_NE(log.find("-> M0001322800"), std::string::npos) << log;
  EXPECT_NE(log.find("\r\n"), std::string::npos);
}

// A valid request of 43 characters: R01, the name padded to 32 (8 + 24), the invited colour, 005
// minutes, 075 moves and A.
const std::string kRequestZ = "R01Raw peer" + std::string(24, ' ') + "Z005075A";

TEST_F(LibDxp, RawPeerMalformedMessagesAreRefusedAndLogged) {
  const int port = free_port();
  int seen = 0;
  const std::string host = "0:" + std::to_string(port);
  ASSERT_EQ(lib().socket_connect(0, host.c_str(), &n, Notifier::notify), 0);
  RawPeer peer;
  ASSERT_TRUE(peer.connect_to(port));

  // A request the library cannot read is refused, answered, and the peer told why.
  peer.send_message(kRequestZ.substr(0, 20));
  // The answer carries the name padded to 32 (5 + 27) and then the code: 2 for an unreadable
  // request, 1 for the wrong version below. The program takes no part in either.
  EXPECT_EQ(peer.read_message(), "AAltai" + std::string(27, ' ') + "2");
  EXPECT_EQ(peer.read_message(),
            "Cmessage refused: GAMEREQ cut short: 20 characters, 43 or 94 expected");
  EXPECT_NE(expect_record<Refused>(0, n, seen).reason.find("GAMEREQ cut short: 20"),
            std::string::npos);
  peer.send_message("R02" + kRequestZ.substr(3));
  EXPECT_EQ(peer.read_message(), "AAltai" + std::string(27, ' ') + "1");
  EXPECT_EQ(peer.read_message().rfind("Cmessage refused: GAMEREQ: protocol version 02", 0), 0u);
  expect_record<Refused>(0, n, seen);

  // A good request; the program accepts under its own name.
  peer.send_message(kRequestZ);
  EXPECT_EQ(expect_record<GameRequest>(0, n, seen).name, "Raw peer");
  ASSERT_EQ(send_record(0, GameAccept{"Altai test", 0}), 0);
  EXPECT_EQ(peer.read_message(), "AAltai test" + std::string(22, ' ') + "0");

  // Malformed messages in the game, several in one write, then a junk flood.
  const struct {
    // The first entry carries 42 digits, exactly 21 squares of two, so its length agrees with its
    // count and the limit of 20 is what refuses it.
    std::string bytes;
    const char* reason;
  } bad[] = {
      {"M0000" "3228" "21" + std::string(42, '1'), "capture count 21 above 20"},
      {"M000032", "MOVE cut short: 7"},
      {"M00003a2800", "not two digits"},
      {"M000032280099", "MOVE too long: 13"},
      {"X123", "unknown message type \"X\""},
      {"", "empty message"},
      {std::string(5000, 'j'), "too long: 5000"},
      {"\r\nM0000322800", "unknown message type \"\\x0D\""},
  };
  std::string batch;
  // The terminating zero is what separates messages, so the empty entry becomes a lone zero byte.
  // Sent as one write, the batch must be split by the library and refused in order.
  for (const auto& b : bad) batch += b.bytes + '\0';
  peer.write_raw(batch);
  for (const auto& b : bad) {
    const auto refused = expect_record<Refused>(0, n, seen);
    EXPECT_NE(refused.reason.find(b.reason), std::string::npos)
        << refused.reason << "\n  expected: " << b.reason;
    // Each refusal is told to the peer; a move's says the game waits for a valid one.
    const std::string chat = peer.read_message();
    // rfind with position 0 tests for a prefix. The last entry holds a move after a line break,
    // but its first byte is not M, so it counts as an unknown message.
    EXPECT_EQ(chat.rfind(b.bytes.rfind("M", 0) == 0 ? "Cmove refused (" : "Cmessage refused: ", 0),
              0u)
        << altai::dxp::printable(chat);
    EXPECT_NE(chat.find(b.reason), std::string::npos) << altai::dxp::printable(chat);
  }
  // The game is untouched: a good move still arrives as a move, split in two writes.
  peer.write_raw("M00053");
  std::this_thread::sleep_for(20ms);
  // The halves join to M0005322800: time 5, from 32 to 28, no captures.
  peer.write_raw(std::string("22800", 5) + '\0');
  EXPECT_EQ(expect_record<MoveRecord>(0, n, seen), [] {
    MoveRecord m;
    m.time = 5;
    m.from = 32;
    m.to = 28;
    return m;
  }());

  // The peer leaves mid-game.
  close(peer.fd);
  // Keeps the destructor from closing the same number again, when it might already belong to
  // another descriptor.
  peer.fd = -1;
  expect_record<Disconnected>(0, n, seen);
  EXPECT_EQ(send_record(0, move(19, 23)), -1);

  const std::string log = read_file(log_path);
  for (const auto& b : bad) EXPECT_NE(log.find(b.reason), std::string::npos) << b.reason;
  EXPECT_NE(log.find("refused: MOVE: capture count 21 above 20"), std::string::npos) << log;
  EXPECT_NE(log.find("connection closed during a game"), std::string::npos) << log;
}

TEST_F(LibDxp, GameEndFromThePeerIsConfirmed) {
  const int port = free_port();
  int seen = 0;
  const std::string host = "0:" + std::to_string(port);
  ASSERT_EQ(lib().socket_connect(0, host.c_str(), &n, Notifier::notify), 0);
  RawPeer peer;
  ASSERT_TRUE(peer.connect_to(port));
  peer.send_message("E00");  // clearing a stale game: no game here, no answer
  // The program still gets the record, although the peer gets no answer.
  expect_record<GameEnd>(0, n, seen);
  peer.send_message(kRequestZ);
  expect_record<GameRequest>(0, n, seen);
  ASSERT_EQ(send_record(0, GameAccept{"Altai", 0}), 0);
  EXPECT_EQ(peer.read_message().back(), '0');
  peer.send_message("E10");
  // The library answers E10 with E00 by itself, before the program has taken the record.
  EXPECT_EQ(peer.read_message(), "E00");
  expect_record<GameEnd>(0, n, seen);
  peer.send_message("Cbye");
  EXPECT_EQ(expect_record<Chat>(0, n, seen).text, "bye");
  // A check for silence lasts its full wait, hence the short one. Replies are read in order, so an
  // unexpected earlier answer would also have upset the reads above.
  EXPECT_EQ(peer.read_message(200ms), "") << "the stale E00 and the chat get no answer";
  EXPECT_NE(read_file(log_path).find("chat from the peer: bye"), std::string::npos);
}

TEST_F(LibDxp, ConnectionFailuresReturnMinusOne) {
  // free_port closes its socket again, so the connection is refused.
  const std::string nobody = "127.0.0.1:" + std::to_string(free_port());
  const auto t0 = std::chrono::steady_clock::now();
  EXPECT_EQ(lib().socket_connect(0, nobody.c_str(), &n, Notifier::notify), -1);
  EXPECT_LT(std::chrono::steady_clock::now() - t0, kWait);
  // In turn: a port above 65535, no port, a port with a letter, no host, nothing at all, and an
  // unclosed bracket.
  for (const char* host : {"127.0.0.1:99999", "127.0.0.1:", "127.0.0.1:2x", ":27531", "", "[::1"})
    EXPECT_EQ(lib().socket_connect(0, host, &n, Notifier::notify), -1) << host;
  EXPECT_EQ(lib().socket_connect(0, nullptr, &n, Notifier::notify), -1);
  // Valid connection numbers run from 0 to DXP_MAX_CONNECTIONS - 1, so both neighbours of the
  // range are tried.
  EXPECT_EQ(lib().socket_connect(DXP_MAX_CONNECTIONS, "0", &n, Notifier::notify), -1);
  EXPECT_EQ(lib().socket_connect(-1, "0", &n, Notifier::notify), -1);
  EXPECT_EQ(lib().oldremote_connect(), -1);

  // Not connected: nothing is sent, nothing is received.
  EXPECT_EQ(send_record(0, move(32, 28)), -1);
  RecordBytes b{};
  EXPECT_EQ(lib().receive(0, b.data()), 0);
  EXPECT_EQ(lib().disconnect(0), 0);
  // A record the library cannot read is refused.
  b = RecordBytes{};
  // The record's first byte holds its type, as the log line checked below shows.
  b[0] = 42;
  EXPECT_EQ(lib().send(0, b.data()), -1);
  EXPECT_EQ(lib().send(0, nullptr), -1);
  EXPECT_EQ(lib().receive(0, nullptr), -1);
  EXPECT_NE(read_file(log_path).find("unknown record type 42"), std::string::npos);

  // Listening before the peer arrives: sending fails, the link stays up.
  const std::string host = "0:" + std::to_string(free_port());
  // Connecting as a listener returns 0 without waiting for a peer.
  ASSERT_EQ(lib().socket_connect(0, host.c_str(), &n, Notifier::notify), 0);
  EXPECT_EQ(send_record(0, request("Altai", 'Z')), -1);
  EXPECT_NE(read_file(log_path).find("no peer connected"), std::string::npos);
}

TEST_F(LibDxp, SerialLineCarriesTheSameMessages) {
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  // The other end of a pseudo-terminal can be opened only after grantpt and unlockpt, so both
  // precede the connect.
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  // setenv copies the name, so the buffer ptsname returns may be reused later.
  setenv("DXP_SERIAL_DEVICE", ptsname(master), 1);
  int seen = 0;
  ASSERT_EQ(lib().nulmodem_connect(2, 1, &n, Notifier::notify), 0);
  unsetenv("DXP_SERIAL_DEVICE");

  const std::string req = kRequestZ + '\0';
  ASSERT_EQ(write(master, req.data(), req.size()), static_cast<ssize_t>(req.size()));
  expect_record<GameRequest>(2, n, seen);
  ASSERT_EQ(send_record(2, GameAccept{"Altai", 0}), 0);
  std::string answer;
  char c = 1;
  pollfd p{master, POLLIN, 0};
  // Reads byte by byte up to the terminating zero, which is not added to the answer. c starts at 1
  // so that the loop is entered, and a silent line ends it after 5 seconds.
  while (c != 0 && poll(&p, 1, 5000) == 1 && read(master, &c, 1) == 1)
    if (c) answer += c;
  EXPECT_EQ(answer, "AAltai" + std::string(27, ' ') + "0");

  close(master);  // the line goes dead
  expect_record<Disconnected>(2, n, seen);
  EXPECT_EQ(lib().nulmodem_connect(3, 0, &n, Notifier::notify), -1);  // no port 0
}

}  // namespace
