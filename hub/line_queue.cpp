// The reader thread of a line queue.
#include "hub/line_queue.h"

#include <unistd.h>

#include <cerrno>
#include <thread>

namespace altai::hub {

namespace {
// A longer line is cut there: memory stays bounded whatever the peer sends.
constexpr size_t kMaxLine = 1 << 20;
}  // namespace

// The thread captures fd and its own copy of the shared_ptr, not this, so destroying the LineQueue
// leaves the reader with valid state.
LineQueue::LineQueue(int fd) : shared_(std::make_shared<Shared>()) {
  std::thread([fd, shared = shared_] {
    std::string partial;
    char buffer[4096];
    for (;;) {
      const ssize_t n = ::read(fd, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      for (ssize_t i = 0; i < n; ++i) {
        if (buffer[i] != '\n') {
          // Bytes past the limit are dropped up to the next newline, so a cut line still arrives
          // as one line.
          if (partial.size() < kMaxLine) partial += buffer[i];
          continue;
        }
        if (!partial.empty() && partial.back() == '\r') partial.pop_back();
        std::lock_guard lock(shared->mutex);
        shared->lines.push_back(std::move(partial));
        // A moved-from string has an unspecified value; clear makes it surely empty for the next
        // line.
        partial.clear();
        shared->ready.notify_all();
      }
    }
    std::lock_guard lock(shared->mutex);
    // Input that ends without a newline still yields its last line, queued under the same lock
    // that sets ended, so End cannot overtake it.
    if (!partial.empty()) shared->lines.push_back(std::move(partial));
    shared->ended = true;
    shared->ready.notify_all();
  }).detach();
}

LineQueue::Status LineQueue::next(std::string& line, std::chrono::milliseconds timeout) {
  std::unique_lock lock(shared_->mutex);
  if (!shared_->ready.wait_for(lock, timeout,
                               [&] { return !shared_->lines.empty() || shared_->ended; }))
    return Status::Timeout;
  // The wait succeeded with nothing queued, so ended must be set; lines left at the end of input
  // are handed out first.
  if (shared_->lines.empty()) return Status::End;
  line = std::move(shared_->lines.front());
  shared_->lines.pop_front();
  return Status::Line;
}

bool LineQueue::poll(std::string& line) {
  std::lock_guard lock(shared_->mutex);
  if (shared_->lines.empty()) return false;
  line = std::move(shared_->lines.front());
  shared_->lines.pop_front();
  return true;
}

bool LineQueue::finished() {
  std::lock_guard lock(shared_->mutex);
  return shared_->ended && shared_->lines.empty();
}

}  // namespace altai::hub
