// Another program run as an engine: started without a shell, its standard
// input and output on pipes, its lines read with a time limit, stopped and
// reaped when the object goes.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

namespace altai::hub {

// Splits a command line into words as a shell would, without expanding
// anything: blanks separate words, '...' and "..." quote, a backslash escapes
// the next character (inside "..." only before " and \). False, with error,
// on an unclosed quote or an empty command.
bool split_command(std::string_view text, std::vector<std::string>& words, std::string& error);

class EngineProcess {
 public:
  EngineProcess() = default;
  ~EngineProcess();
  EngineProcess(const EngineProcess&) = delete;
  EngineProcess& operator=(const EngineProcess&) = delete;

  // Starts words[0] (searched on PATH when it has no '/'; run in its own
  // folder when it has one) with the other words as arguments. Its standard
  // error goes to stderr_path ("" to the /dev/null). False, with error, when
  // it cannot be started.
  bool start(const std::vector<std::string>& words, std::string& error,
             const std::string& stderr_path = "");
  bool running() const { return pid_ > 0; }

  // Writes the line and its end; false when the program no longer reads.
  bool send(std::string_view line);

  enum class Read { Line, Timeout, Closed };
  // The next line (without its end), waiting at most timeout.
  Read read_line(std::string& line, std::chrono::milliseconds timeout);

  // Closes its input, waits up to grace for it to end, then kills it.
  void stop(std::chrono::milliseconds grace = std::chrono::milliseconds(2000));

 private:
  pid_t pid_ = -1;
  int to_child_ = -1;
  int from_child_ = -1;
  std::string buffer_;
  bool closed_ = false;
};

}  // namespace altai::hub
