// Lines read from a file descriptor by a thread of its own, handed to
// another thread in order. The reader thread is detached: it may stay
// blocked in read after the queue's owner is done, so the state it shares
// lives as long as either side.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>

namespace altai::hub {

class LineQueue {
 public:
  // Starts the reader on fd (which it does not close).
  explicit LineQueue(int fd);

  enum class Status { Line, Timeout, End };
  // The next line without its end ("\n", "\r\n"), waiting up to timeout;
  // End once the input has ended and every line was taken.
  Status next(std::string& line, std::chrono::milliseconds timeout);
  // The next line if one is waiting, without blocking.
  bool poll(std::string& line);
  // The input has ended and every line was taken.
  bool finished();

 private:
  struct Shared {
    std::mutex mutex;
    std::condition_variable ready;
    std::deque<std::string> lines;
    bool ended = false;
  };
  std::shared_ptr<Shared> shared_;
};

}  // namespace altai::hub
