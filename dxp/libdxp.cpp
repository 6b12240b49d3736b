// libdxp.so: the six entry points over TCP and serial-line transports. A
// reader thread per connection splits the peer's bytes into frames, runs them
// through the session and queues the records for the program; the program's
// calls send on its own thread. The session and the writes share one lock,
// so the order of the state changes is the order on the wire.
#include "dxp/dxp.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

#include "dxp/dxp_session.h"

namespace {

using namespace altai::dxp;

// This limit holds for each address tried, so a host name with several silent addresses can take a
// multiple of it.
constexpr int kConnectTimeoutMs = 3000;
constexpr int kWriteTimeoutMs = 5000;
// A failed connection attempt takes at least this long, so that a caller
// retrying at once does not spin.
constexpr auto kFailedConnectPace = std::chrono::milliseconds(250);
// The log starts over when it has grown past this size at opening.
constexpr long kLogLimit = 1L << 20;

std::string errno_text(int err) { return std::strerror(err); }

// ---- Log ----------------------------------------------------------------

// "dxp_lib.log" beside the program when its folder is writable, else in the
// program's settings folder, else in the working folder. DXP_LOG_FILE names
// another file.
std::string log_path() {
  if (const char* env = std::getenv("DXP_LOG_FILE"); env && *env) return env;
  char exe[4096];
  // readlink writes no terminating zero, so the string below is built from the returned length.
  const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n > 0) {
    std::string dir(exe, static_cast<std::size_t>(n));
    // Cuts after the last slash and keeps it: "/opt/altai/altai" becomes "/opt/altai/", ready for
    // the file name.
    dir.erase(dir.find_last_of('/') + 1);
    if (access(dir.c_str(), W_OK) == 0) return dir + "dxp_lib.log";
  }
  std::string config;
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg)
    config = std::string(xdg) + "/altai/";
  else if (const char* home = std::getenv("HOME"); home && *home)
    config = std::string(home) + "/.config/altai/";
  // access also fails on a folder that does not exist. Nothing here creates the folder, so the log
  // then goes to the working folder.
  if (!config.empty() && access(config.c_str(), W_OK) == 0) return config + "dxp_lib.log";
  return "dxp_lib.log";
}

// One log serves all connections. Reader threads and calling threads write to it at the same time;
// the mutex keeps their lines whole and keeps a write from meeting a file that is being reopened.
class Log {
 public:
  ~Log() {
    if (file_) std::fclose(file_);
  }

  // Opens path for appending, unless it is the file already open. Several
  // processes may share the file: each line carries the process id.
  void open(const std::string& path) {
    std::lock_guard lock(mutex_);
    if (file_ && path == path_) return;
    if (file_) std::fclose(file_);
    path_ = path;
    file_ = std::fopen(path.c_str(), "ab");
    // Right after opening for appending, the position stands for the size of the file. freopen
    // closes the old stream even when it fails and then returns null, which write takes as "no
    // file".
    if (file_ && std::ftell(file_) > kLogLimit) file_ = std::freopen(path.c_str(), "wb", file_);
  }

  void write(int connection, const std::string& text) {
    std::lock_guard lock(mutex_);
    // Without an open file the line is dropped, so a log that cannot be written does not make a
    // connection fail.
    if (!file_) return;
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &tm);
    std::fprintf(file_, "%s [%d/%d] %s\r\n", stamp, static_cast<int>(getpid()), connection,
                 text.c_str());
    std::fflush(file_);
  }

 private:
  std::mutex mutex_;
  std::string path_;
  std::FILE* file_ = nullptr;
};

// Defined before g_connections and so destroyed after it: the readers are joined by the
// destructors of the connections and may still write a line until then.
Log g_log;

// ---- Transports ---------------------------------------------------------

int listen_socket(int port, std::string& error) {
  int fd = socket(AF_INET6, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  const int on = 1, off = 0;
  if (fd >= 0) {
    // With V6ONLY off the one socket also takes IPv4 peers, so a single descriptor is enough to
    // wait on.
    setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &off, sizeof off);
    // Lets the port be bound again soon after a game, while old connections on it are still in
    // TIME_WAIT.
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in6 a{};
    a.sin6_family = AF_INET6;
    a.sin6_addr = in6addr_any;
    a.sin6_port = htons(static_cast<uint16_t>(port));
    if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && listen(fd, 1) == 0) return fd;
    // Saved at once, because close may change errno and the test below still needs it.
    const int err = errno;
    error = errno_text(err);
    close(fd);
    // Only a lack of IPv6 leads on to the IPv4 attempt; an error such as a port in use ends the
    // call here.
    if (err != EAFNOSUPPORT && err != EADDRNOTAVAIL) return -1;
  }
  // No IPv6 on this machine: IPv4 only.
  fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    error = errno_text(errno);
    return -1;
  }
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_ANY);
  a.sin_port = htons(static_cast<uint16_t>(port));
  if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && listen(fd, 1) == 0) return fd;
  error = errno_text(errno);
  close(fd);
  return -1;
}

void tune_stream(int fd) {
  const int on = 1;
  // Frames are short and each is waited for by the other side, so they go out at once instead of
  // being held back to be joined with later data.
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

// Tries the addresses of the host in turn and returns the first stream that connects, in
// non-blocking mode, or -1. After several failures error holds the reason of the last one.
int connect_socket(const SocketAddress& address, std::string& error) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* list = nullptr;
  const std::string port = std::to_string(address.port);
  if (const int rc = getaddrinfo(address.host.c_str(), port.c_str(), &hints, &list); rc != 0) {
    error = gai_strerror(rc);
    return -1;
  }
  int result = -1;
  error = "no address";
  for (addrinfo* ai = list; ai && result < 0; ai = ai->ai_next) {
    const int fd = socket(ai->ai_family, ai->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC,
                          ai->ai_protocol);
    if (fd < 0) {
      error = errno_text(errno);
      continue;
    }
    int err = 0;
    if (connect(fd, ai->ai_addr, ai->ai_addrlen) != 0) {
      err = errno;
      // A non-blocking connect goes on in the background. The socket becomes writable when the
      // attempt ends, whether well or badly, so SO_ERROR must be read to tell which: it sets err
      // to 0 on success.
      if (err == EINPROGRESS) {
        pollfd p{fd, POLLOUT, 0};
        const int ready = poll(&p, 1, kConnectTimeoutMs);
        socklen_t len = sizeof err;
        if (ready == 1)
          getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len);
        else
          err = ready == 0 ? ETIMEDOUT : errno;
      }
    }
    if (err == 0) {
      tune_stream(fd);
      result = fd;
    } else {
      error = errno_text(err);
      close(fd);
    }
  }
  freeaddrinfo(list);
  return result;
}

// Port numbers start at 1, so port 1 is /dev/ttyS0. DXP_SERIAL_DEVICE overrides any number, even
// one below 1. device is set before the line is opened, so that the caller can name it when
// opening fails.
int open_serial(int port, std::string& device, std::string& error) {
  if (const char* env = std::getenv("DXP_SERIAL_DEVICE"); env && *env) {
    device = env;
  } else if (port >= 1) {
    device = "/dev/ttyS" + std::to_string(port - 1);
  } else {
    error = "no serial port " + std::to_string(port);
    return -1;
  }
  // O_NOCTTY keeps the line from becoming the controlling terminal, and O_NONBLOCK keeps open from
  // waiting for a carrier signal.
  const int fd = open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    error = errno_text(errno);
    return -1;
  }
  termios t{};
  // Fails for anything that is not a terminal device, which is how an ordinary file named by the
  // variable is turned away.
  if (tcgetattr(fd, &t) != 0) {
    error = "not a serial line (" + errno_text(errno) + ")";
    close(fd);
    return -1;
  }
  cfmakeraw(&t);
  // CLOCAL ignores the modem status lines, so a plain cable without carrier works. With cfmakeraw
  // and the bits cleared below, the line runs with 8 data bits, no parity, one stop bit and no
  // flow control.
  t.c_cflag |= CLOCAL | CREAD;
  t.c_cflag &= ~(CRTSCTS | CSTOPB | PARENB);
  t.c_iflag &= ~(IXON | IXOFF | IXANY);
  cfsetispeed(&t, B9600);
  cfsetospeed(&t, B9600);
  if (tcsetattr(fd, TCSANOW, &t) != 0) {
    error = "cannot set up the line (" + errno_text(errno) + ")";
    close(fd);
    return -1;
  }
  // Drops bytes left in the line's buffers from before, which would otherwise reach the new
  // session as part of its first frame.
  tcflush(fd, TCIOFLUSH);
  return fd;
}

// Writes all of data, waiting up to kWriteTimeoutMs whenever the line is full.
bool write_all(int fd, bool serial, const std::string& data, std::string& error) {
  std::size_t done = 0;
  while (done < data.size()) {
    // MSG_NOSIGNAL turns a write to a closed peer into an EPIPE error instead of a signal that
    // would end the program. send works on sockets only, so the serial line needs write.
    const ssize_t n = serial ? write(fd, data.data() + done, data.size() - done)
                             : send(fd, data.data() + done, data.size() - done, MSG_NOSIGNAL);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd p{fd, POLLOUT, 0};
      // poll also returns 1 on an error or hangup; the next write then reports the actual reason.
      if (poll(&p, 1, kWriteTimeoutMs) == 1) continue;
      error = "the peer takes nothing (write timed out)";
      return false;
    }
    error = n < 0 ? errno_text(errno) : "nothing written";
    return false;
  }
  return true;
}

// ---- Connections --------------------------------------------------------

struct Connection {
  // Taken before the other locks. The reader does not take it itself, so shut can wait for the
  // reader while its caller holds it. state and queue_mutex are not held together.
  std::mutex api;    // one connect or disconnect at a time
  std::mutex state;  // session, fd and writes to the peer
  std::mutex queue_mutex;
  std::deque<RecordBytes> queue;
  Session session;
  int fd = -1;         // the stream to the peer; -1 while listening or closed
  int listen_fd = -1;  // while waiting for the peer
  // A pipe: the reader polls wake[0] beside its stream, and shut writes to wake[1] to get it out
  // of the poll.
  int wake[2] = {-1, -1};
  bool serial = false;
  // Stays joinable after its loop has ended, until shut joins it; the descriptors of a lost
  // connection also stay open until then.
  std::thread reader;
  // Called on the reader thread. It is set with target before that thread starts, so the reader
  // uses both without a lock.
  dxp_notify_fn notify = nullptr;
  void* target = nullptr;

  ~Connection() { shut(-1); }

  bool is_reader_thread() const { return reader.get_id() == std::this_thread::get_id(); }

  // Stops the reader and closes everything; the queue is emptied.
  void shut(int number) {
    const bool was_open = reader.joinable();
    if (reader.joinable()) {
      const char c = 'x';
      // The byte is not read back, so the pipe stays readable and the reader sees the request at
      // its next poll, even if it is busy with a frame now.
      [[maybe_unused]] const ssize_t n = write(wake[1], &c, 1);
      // Joined before the descriptors are closed, so that the reader cannot poll a number that has
      // been reused, and without the state lock, which the reader may need to finish its frame.
      reader.join();
    }
    {
      std::lock_guard lock(state);
      for (int* f : {&fd, &listen_fd, &wake[0], &wake[1]}) {
        if (*f >= 0) close(*f);
        *f = -1;
      }
      session = Session{};
    }
    // The reader is gone by now, so no late record can follow into the emptied queue.
    std::lock_guard lock(queue_mutex);
    queue.clear();
    if (was_open && number >= 0) g_log.write(number, "disconnected");
  }
};

Connection g_connections[DXP_MAX_CONNECTIONS];

// Null for a number out of range; the entry points turn that into -1.
Connection* connection_at(int number) {
  return number >= 0 && number < DXP_MAX_CONNECTIONS ? &g_connections[number] : nullptr;
}

// Writes what a session call asks for; the caller holds the state lock.
bool send_actions(Connection& c, int number, const SessionActions& a) {
  // No frames to send counts as success. The first frame that fails ends the loop, since those
  // after it would follow a gap in the stream.
  bool ok = true;
  for (const std::string& frame : a.to_peer) {
    std::string error;
    if (c.fd < 0 || !write_all(c.fd, c.serial, frame, error)) {
      g_log.write(number, "send failed: " + (c.fd < 0 ? std::string("not connected") : error));
      ok = false;
      break;
    }
  }
  return ok;
}

// Logs, queues and notifies; called with no lock held.
void hand_over(Connection& c, int number, const SessionActions& a) {
  for (const std::string& line : a.log) g_log.write(number, line);
  for (const RecordBytes& r : a.to_program) {
    {
      std::lock_guard lock(c.queue_mutex);
      c.queue.push_back(r);
    }
    // One call per record, made after the record is queued and the lock released, so the callback
    // may fetch it with dxp_receive_message right away.
    if (c.notify) c.notify(c.target);
  }
}

// Tells the session that the stream has ended and hands on the records and log lines it makes of
// that. The descriptor stays open until shut.
void report_closed(Connection& c, int number) {
  SessionActions a;
  {
    std::lock_guard lock(c.state);
    c.session.on_closed(a);
  }
  hand_over(c, number, a);
}

// 1 when readable, 0 when asked to stop, -1 on a poll failure.
int wait_readable(int fd, int wake_fd) {
  for (;;) {
    pollfd p[2] = {{fd, POLLIN, 0}, {wake_fd, POLLIN, 0}};
    const int rc = poll(p, 2, -1);
    if (rc < 0 && errno == EINTR) continue;
    if (rc < 0) return -1;
    // The stop request is looked at first, so it wins over data that is still waiting.
    if (p[1].revents) return 0;
    // An error or hangup counts as readable too; the read or accept that follows finds out which
    // it was.
    if (p[0].revents) return 1;
  }
}

// Body of the reader thread. A stop request makes it return without telling the session; a failed
// wait, a lost stream or a close asked for by the session goes through report_closed first.
void reader_loop(Connection* c, int number) {
  // 1. A listening connection first waits for its one peer.
  if (c->listen_fd >= 0) {
    for (;;) {
      const int ready = wait_readable(c->listen_fd, c->wake[0]);
      if (ready == 0) return;
      sockaddr_storage peer{};
      socklen_t len = sizeof peer;
      const int fd = ready < 0 ? -1
                               : accept4(c->listen_fd, reinterpret_cast<sockaddr*>(&peer), &len,
                                         SOCK_NONBLOCK | SOCK_CLOEXEC);
      if (fd < 0) {
        // A waiting peer can vanish between poll and accept4. The listening socket is
        // non-blocking, so that shows as an error here and the wait starts again.
        if (ready > 0 && (errno == EINTR || errno == EAGAIN || errno == ECONNABORTED)) continue;
        g_log.write(number, "waiting for the peer failed: " + errno_text(errno));
        report_closed(*c, number);
        return;
      }
      tune_stream(fd);
      char host[NI_MAXHOST] = "?", port[NI_MAXSERV] = "?";
      getnameinfo(reinterpret_cast<sockaddr*>(&peer), len, host, sizeof host, port, sizeof port,
                  NI_NUMERICHOST | NI_NUMERICSERV);
      {
        std::lock_guard lock(c->state);
        // Changed under the state lock because dxp_send_message tests fd there. Closing the
        // listening socket keeps a second peer from connecting.
        c->fd = fd;
        close(c->listen_fd);
        c->listen_fd = -1;
      }
      g_log.write(number, std::string("peer connected from ") + host + " port " + port);
      break;
    }
  }

  // 2. Read until the peer closes or the program disconnects.
  FrameReader frames;
  char buf[4096];
  for (;;) {
    const int ready = wait_readable(c->fd, c->wake[0]);
    if (ready == 0) return;
    const ssize_t n = ready < 0 ? -1 : read(c->fd, buf, sizeof buf);
    if (n < 0 && ready > 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK))
      continue;
    // Zero bytes mean that the peer closed in good order, so only a negative count is logged as a
    // failure.
    if (n <= 0) {
      if (n < 0) g_log.write(number, "read failed: " + errno_text(errno));
      report_closed(*c, number);
      return;
    }
    // One read may bring part of a frame or several frames, so next is called until it yields no
    // more.
    frames.feed(std::string_view(buf, static_cast<std::size_t>(n)));
    Frame frame;
    while (frames.next(frame)) {
      SessionActions a;
      {
        std::lock_guard lock(c->state);
        c->session.on_frame(frame, a);
        send_actions(*c, number, a);
        // Only shut down here, not closed: the number stays taken until shut has joined this
        // thread. Replies already written still go out first.
        if (a.close) shutdown(c->fd, SHUT_RDWR);
      }
      // Called after the state lock is released, since the callback may answer with
      // dxp_send_message, which takes that lock.
      hand_over(*c, number, a);
      if (a.close) {
        report_closed(*c, number);
        return;
      }
    }
  }
}

// Takes over fd and closes it on failure. Whether it is stored as listen_fd or fd tells
// reader_loop if it must first wait for a peer, so every field is set before the thread starts.
bool start(Connection& c, int number, int fd, bool listening, bool serial, void* target,
           dxp_notify_fn notify) {
  if (pipe2(c.wake, O_CLOEXEC | O_NONBLOCK) != 0) {
    g_log.write(number, "no pipe: " + errno_text(errno));
    close(fd);
    return false;
  }
  (listening ? c.listen_fd : c.fd) = fd;
  c.serial = serial;
  c.notify = notify;
  c.target = target;
  c.reader = std::thread(reader_loop, &c, number);
  return true;
}

// Counts from the start of the call: a refusal after 10 ms sleeps about 240 ms more, while a 3
// second timeout adds nothing.
void pace_failure(std::chrono::steady_clock::time_point started) {
  std::this_thread::sleep_until(started + kFailedConnectPace);
}

}  // namespace

extern "C" {

// Closes what was open under this number, then returns 0 once connected or listening. When
// listening, the peer arrives later on the reader thread, and sends fail until then.
int dxp_socket_connect(int connection, const char* host, void* target, dxp_notify_fn notify) {
  Connection* c = connection_at(connection);
  if (!c || !host) return -1;
  const auto started = std::chrono::steady_clock::now();
  std::lock_guard api(c->api);
  // A call made from the notify callback runs on the reader thread, and shut would make that
  // thread wait for itself.
  if (c->is_reader_thread()) return -1;
  c->shut(connection);
  g_log.open(log_path());

  SocketAddress address;
  std::string error;
  if (!parse_address(host, address, error)) {
    g_log.write(connection, "socket connection \"" + printable(host) + "\": " + error);
    pace_failure(started);
    return -1;
  }
  const int fd = address.listen ? listen_socket(address.port, error)
                                : connect_socket(address, error);
  if (fd < 0) {
    g_log.write(connection, (address.listen ? "cannot listen on port " + std::to_string(address.port)
                                            : "cannot connect to " + printable(address.host) +
                                                  " port " + std::to_string(address.port)) +
                                ": " + error);
    pace_failure(started);
    return -1;
  }
  if (!start(*c, connection, fd, address.listen, false, target, notify)) return -1;
  g_log.write(connection, address.listen ? "listening on port " + std::to_string(address.port)
                                         : "connected to " + printable(address.host) + " port " +
                                               std::to_string(address.port));
  return 0;
}

int dxp_nulmodem_connect(int connection, int port, void* target, dxp_notify_fn notify) {
  Connection* c = connection_at(connection);
  if (!c) return -1;
  const auto started = std::chrono::steady_clock::now();
  std::lock_guard api(c->api);
  if (c->is_reader_thread()) return -1;
  c->shut(connection);
  g_log.open(log_path());

  std::string device, error;
  const int fd = open_serial(port, device, error);
  if (fd < 0) {
    g_log.write(connection, "cannot open serial port " + std::to_string(port) +
                                (device.empty() ? "" : " (" + device + ")") + ": " + error);
    pace_failure(started);
    return -1;
  }
  if (!start(*c, connection, fd, false, true, target, notify)) return -1;
  g_log.write(connection, "serial line " + device + " open");
  return 0;
}

// Also returns 0 when nothing was open; the log line is written only if there was a reader to
// stop.
int dxp_disconnect(int connection) {
  Connection* c = connection_at(connection);
  if (!c) return -1;
  std::lock_guard api(c->api);
  if (c->is_reader_thread()) return -1;
  c->shut(connection);
  return 0;
}

// Returns 1 with the oldest record, or 0 with the none record copied out, so the caller's buffer
// is filled in both cases. Records queued before the peer closed can still be fetched until the
// next connect or disconnect.
int dxp_receive_message(int connection, void* record) {
  Connection* c = connection_at(connection);
  if (!c || !record) return -1;
  RecordBytes r = none_record();
  int got = 0;
  {
    std::lock_guard lock(c->queue_mutex);
    if (!c->queue.empty()) {
      r = c->queue.front();
      c->queue.pop_front();
      got = 1;
    }
  }
  std::memcpy(record, r.data(), r.size());
  return got;
}

// Returns 0 only if the session accepted the record and all its frames were written. The record is
// decoded before the lock is taken, so a malformed one does not touch the session.
int dxp_send_message(int connection, const void* record) {
  Connection* c = connection_at(connection);
  if (!c || !record) return -1;
  Record decoded;
  std::string error;
  const auto* bytes = static_cast<const uint8_t*>(record);
  if (!decode_record(bytes, decoded, error)) {
    g_log.write(connection, "record refused: " + error);
    return -1;
  }
  SessionActions a;
  bool ok = false;
  {
    std::lock_guard lock(c->state);
    // While listening there is no peer yet; the record is refused, not kept for later.
    if (c->fd < 0) {
      a.log.push_back("record of type " + std::to_string(record_type(bytes)) +
                      " not sent: no peer connected");
    } else if (c->session.on_record(decoded, a, error)) {
      ok = send_actions(*c, connection, a);
    }
  }
  for (const std::string& line : a.log) g_log.write(connection, line);
  return ok ? 0 : -1;
}

int dxp_oldremote_connect(void) { return -1; }

}  // extern "C"
