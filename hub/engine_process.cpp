// Engine processes: posix_spawn with pipes, reading lines under a deadline.
#include "hub/engine_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <thread>

extern char** environ;

namespace altai::hub {

namespace {
// The size is tested before a chunk is added, so the buffer can pass this limit by almost one read
// of 4096 bytes.
constexpr size_t kMaxLine = 1 << 20;
}  // namespace

bool split_command(std::string_view text, std::vector<std::string>& words, std::string& error) {
  std::vector<std::string> out;
  std::string word;
  // Kept apart from word being empty, so that a quoted nothing still counts: a "" b gives three
  // words, the second of them empty.
  bool in_word = false;
  char quote = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quote == '\'') {
      if (c == '\'') quote = 0; else word += c;
    } else if (quote == '"') {
      if (c == '"') {
        quote = 0;
      } else if (c == '\\' && i + 1 < text.size() && (text[i + 1] == '"' || text[i + 1] == '\\')) {
        // The index moves past the escaped character, so an escaped quote does not close the
        // quotation.
        word += text[++i];
      } else {
        word += c;
      }
    } else if (c == ' ' || c == '\t') {
      if (in_word) out.push_back(std::move(word));
      // A moved-from string has no defined content, so it is emptied before the next word is
      // collected.
      word.clear();
      in_word = false;
    } else if (c == '\'' || c == '"') {
      quote = c;
      in_word = true;
    } else if (c == '\\' && i + 1 < text.size()) {
      word += text[++i];
      in_word = true;
    } else {
      // A backslash that ends the text has nothing to escape, and lands here as an ordinary
      // character.
      word += c;
      in_word = true;
    }
  }
  if (quote != 0) {
    error = "an unclosed quote in the command " + std::string(text);
    return false;
  }
  if (in_word) out.push_back(std::move(word));
  if (out.empty()) {
    error = "an empty engine command";
    return false;
  }
  // The caller's vector is replaced only on success; both failures above leave it as it was.
  words = std::move(out);
  return true;
}

EngineProcess::~EngineProcess() { stop(std::chrono::milliseconds(500)); }

bool EngineProcess::start(const std::vector<std::string>& words, std::string& error,
                          const std::string& stderr_path) {
  if (running() || words.empty()) {
    error = running() ? "the engine is already running" : "no engine command";
    return false;
  }
  // A program that leaves mid-game must not end us with SIGPIPE.
  ::signal(SIGPIPE, SIG_IGN);
  std::string program = words[0];
  std::string folder;
  // A name with a slash is made absolute here, because the child changes its folder before the
  // program is run and a relative path would then be looked up from the wrong place.
  if (program.find('/') != std::string::npos) {
    char resolved[PATH_MAX];
    if (::realpath(program.c_str(), resolved) == nullptr || ::access(resolved, X_OK) != 0) {
      error = "cannot run ";
      error += program;
      error += ": ";
      error += std::strerror(errno);
      return false;
    }
    program = resolved;
    folder = program.substr(0, program.rfind('/'));
    // For "/prog" the text before the last slash is empty. An empty folder means a search on PATH
    // further down, so the root has to be named.
    if (folder.empty()) folder = "/";
  }
  int in_pipe[2], out_pipe[2];
  // O_CLOEXEC closes the original ends in the child, while the copies dup2 makes stay open.
  // Without it the child would hold the writing end of its own input and never see it end when
  // stop closes ours.
  if (::pipe2(in_pipe, O_CLOEXEC) != 0) {
    error = std::string("pipe: ") + std::strerror(errno);
    return false;
  }
  if (::pipe2(out_pipe, O_CLOEXEC) != 0) {
    error = std::string("pipe: ") + std::strerror(errno);
    ::close(in_pipe[0]);
    ::close(in_pipe[1]);
    return false;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in_pipe[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, out_pipe[1], STDOUT_FILENO);
  const std::string err_path = stderr_path.empty() ? "/dev/null" : stderr_path;
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err_path.c_str(),
                                   O_WRONLY | O_CREAT | O_APPEND, 0644);
  if (!folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  // The pointers refer to program and words, which must stay unchanged until the spawn has
  // returned; the null ends the list.
  std::vector<char*> argv;
  argv.push_back(program.data());
  for (size_t i = 1; i < words.size(); ++i) argv.push_back(const_cast<char*>(words[i].c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  const int rc = folder.empty()
                     ? posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), environ)
                     : posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  // The child has its own copies by now. If the parent kept the writing end of out_pipe, read
  // would never report the end of the output after the engine exits.
  posix_spawn_file_actions_destroy(&actions);
  ::close(in_pipe[0]);
  ::close(out_pipe[1]);
  // The spawn functions return the error number instead of setting errno.
  if (rc != 0) {
    error = "cannot run " + words[0] + ": " + std::strerror(rc);
    ::close(in_pipe[1]);
    ::close(out_pipe[0]);
    return false;
  }
  pid_ = pid;
  to_child_ = in_pipe[1];
  from_child_ = out_pipe[0];
  // Text and the end mark left by an earlier run must not be read as the new engine's.
  buffer_.clear();
  closed_ = false;
  return true;
}

bool EngineProcess::send(std::string_view line) {
  if (to_child_ < 0) return false;
  std::string text(line);
  text += '\n';
  size_t done = 0;
  while (done < text.size()) {
    // A pipe may take only part of the text, so the loop goes on from done. With SIGPIPE ignored
    // by start, a reader that has gone shows as a failed write.
    const ssize_t n = ::write(to_child_, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

EngineProcess::Read EngineProcess::read_line(std::string& line,
                                             std::chrono::milliseconds timeout) {
  // Fixed once, so partial lines and interrupted calls do not lengthen the wait.
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    // One read may bring several lines; those already buffered are handed out first, even with a
    // timeout of zero.
    const size_t end = buffer_.find('\n');
    if (end != std::string::npos) {
      line = buffer_.substr(0, end);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      buffer_.erase(0, end + 1);
      return Read::Line;
    }
    if (closed_ || from_child_ < 0) {
      // A last line that lacks its newline is still delivered; Closed comes with the call after
      // it.
      if (!buffer_.empty()) {
        line = std::move(buffer_);
        buffer_.clear();
        return Read::Line;
      }
      return Read::Closed;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return Read::Timeout;
    pollfd p{from_child_, POLLIN, 0};
    const int r = ::poll(&p, 1, static_cast<int>(std::min<long long>(left.count(), INT_MAX)));
    if (r < 0 && errno == EINTR) continue;
    if (r == 0) return Read::Timeout;
    char chunk[4096];
    const ssize_t n = ::read(from_child_, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // Going round again lets the branch above hand out what is still buffered.
      closed_ = true;
      continue;
    }
    // An endless line is cut: memory stays bounded whatever the engine writes.
    if (buffer_.size() < kMaxLine) buffer_.append(chunk, static_cast<size_t>(n));
    else buffer_ += '\n';
  }
}

void EngineProcess::stop(std::chrono::milliseconds grace) {
  // The end of its input is the engine's cue to leave by itself within the grace time.
  if (to_child_ >= 0) ::close(to_child_);
  to_child_ = -1;
  if (pid_ > 0) {
    const auto deadline = std::chrono::steady_clock::now() + grace;
    int status = 0;
    pid_t r = 0;
    while ((r = ::waitpid(pid_, &status, WNOHANG)) == 0 &&
           std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // Zero means the child still ran at the deadline. The second waitpid, after the kill, reaps it
    // so that no zombie stays.
    if (r == 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, &status, 0);
    }
    // Makes a second stop harmless, such as the destructor's after an explicit one.
    pid_ = -1;
  }
  if (from_child_ >= 0) ::close(from_child_);
  from_child_ = -1;
}

}  // namespace altai::hub
