// The mailbox queue and the search interlock.
#include "game/mailbox.h"

#include "game/altai.h"

namespace altai {

void BAL::post(int code, int32_t parameter) {
  queue_.push_back({static_cast<uint16_t>(code & 0xFFFF), parameter});
  if (on_post) on_post();
}

void BAL::post_latest(int code, int32_t parameter) {
  // Queued codes are already cut to 16 bits, so the match needs the same cut: 65537 drops a queued
  // 1.
  const auto low = static_cast<uint16_t>(code & 0xFFFF);
  std::erase_if(queue_, [low](const DeferredCommand& c) { return c.code == low; });
  post(code, parameter);
}

bool BAL::dispatch_one() {
  if (queue_.empty()) return false;
  // Copied and removed before handle runs, since handle may itself post to, erase from or clear
  // this queue.
  const DeferredCommand command = queue_.front();
  queue_.pop_front();
  handle(command.code, command.parameter);
  return true;
}

void BAL::handle(int, int32_t) {}

D_BAL::D_BAL(ALTAI& game) : game_(game) { game_.mailbox = this; }

D_BAL::~D_BAL() {
  // A D_BAL built later on the same game has taken the pointer over and must keep it.
  if (game_.mailbox == this) game_.mailbox = nullptr;
}

bool D_BAL::deferred(int code) {
  if (game_.engine_busy == 0) return false;
  game_.defer(code);
  return true;
}

void ALTAI::defer(int code) {
  // A single slot: a second deferral replaces a code still held here.
  pending_command = code;
  stop_requested = 1;
}

void ALTAI::flow_post_command(int code) {
  if (mailbox != nullptr) mailbox->post(code);
}

}  // namespace altai
