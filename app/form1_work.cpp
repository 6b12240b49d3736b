// The main window's work scheduling and mouse: posted commands and DXP
// arrivals, the work that lets events run, and presses on the board.
#include "app/form1.h"

#include <QApplication>
#include <QTimer>

#include "app/altaier.h"
#include "dxp/dxp_link.h"
#include "game/mailbox.h"

using namespace altai;

namespace {

// The event that carries a posted command to the window (window message 1037).
constexpr QEvent::Type kCommandEvent = static_cast<QEvent::Type>(kCommandMessage);

}  // namespace

// ---------------------------------------------------------------------------
// Commands, the mailbox and the work that lets events run

bool TForm1::event(QEvent* e) {
  if (e->type() == kDxpEvent) {
    // A record arrived: into the queue now, handled when the window is idle.
    if (dxp_ && !closing_) {
      dxp_->arrival();
      if (!dxp_->queue.empty() && !dxp_idle_timer_->isActive()) dxp_idle_timer_->start(0);
    }
    return true;
  }
  if (e->type() != kCommandEvent) return QMainWindow::event(e);
  --mailbox_events_;
  if (closing_ || !mailbox_) return true;
  if (working()) {
    // Inside running work the command waits; a pondering search gives way to it.
    if (game_->engine_busy) game_->stop_requested = 1;
    return true;
  }
  run_work([this] {
    const int code = mailbox_->empty() ? 0 : mailbox_->queued().front().code;
    mailbox_->dispatch_one();
    if (code == kCmdEndOfGame && !game_->engine_busy) after_end_of_game();
  });
  return true;
}

void TForm1::schedule_mailbox() {
  if (closing_ || !mailbox_) return;
  while (mailbox_events_ < static_cast<int>(mailbox_->pending())) {
    ++mailbox_events_;
    QCoreApplication::postEvent(this, new QEvent(kCommandEvent));
  }
}

void TForm1::dxp_idle() {
  if (closing_ || !dxp_ || dxp_->queue.empty() || dxp_->dxp_active == 0) return;
  // Never inside other work, a search, a pondering, a dialog, or before the
  // commands already posted.
  if (working() || game_->engine_busy || mailbox_events_ > 0 || !mailbox_->empty() ||
      QApplication::activeModalWidget() != nullptr) {
    // A pondering begun after the record arrived gives way too: its arrival
    // could not stop it, and the game over the link waits for the record.
    if (game_->engine_busy) game_->stop_requested = 1;
    dxp_idle_timer_->start(20);
    return;
  }
  run_work([this] { dxp_->handle_queue(); });
  if (!closing_ && dxp_ && !dxp_->queue.empty()) dxp_idle_timer_->start(0);
}

bool TForm1::run_work(const std::function<void()>& body) {
  if (working()) return false;
  struct Depth {
    int& depth;
    explicit Depth(int& d) : depth(d) { ++depth; }
    ~Depth() { --depth; }
  };
  {
    const Depth depth(work_depth_);
    body();
  }
  after_work();
  return true;
}

void TForm1::after_work() {
  if (working()) return;
  if (close_pending_) {
    close_pending_ = false;
    close();
    return;
  }
  if (held_command_ != 0 && mailbox_) {
    const int code = held_command_;
    held_command_ = 0;
    mailbox_->post(code);
  }
  // An analysis stopped for a command goes on once the commands have run.
  if (!closing_ && game_ && mailbox_ && game_->analysis_interrupted && !game_->engine_busy &&
      mailbox_->empty() && mailbox_events_ == 0) {
    game_->analysis_interrupted = 0;
    if (game_->continuous_analysis_on()) mailbox_->post(kCmdAnalysisOn);
  }
  schedule_mailbox();
}

void TForm1::command(int code, const std::function<void()>& body) {
  if (closing_ || !game_) return;
  if (game_->engine_busy) {
    body();  // the mailbox's busy rule defers it
    return;
  }
  if (working()) {
    // The running work (the engine's own move, a replay) stops; the command follows.
    held_command_ = code;
    game_->user_stop = 1;
    return;
  }
  run_work(body);
}

void TForm1::FormMouseDown(int button, int x, int y) {
  if (closing_ || !game_) return;
  // In a game over the link the other side's moves come from the peer.
  if (dxp_ && dxp_->dxp_active != 0 && dxp_->game_running && !game_->setup_mode) return;
  if (game_->engine_busy) {
    game_->board_click(button, x, y);  // saved and replayed once the search stops
    return;
  }
  // While the engine plays its own move or a replay runs, the board is not the person's.
  run_work([this, button, x, y] { game_->board_click(button, x, y); });
}

void TForm1::FormDrop(int x, int y) {
  if (closing_ || !game_ || game_->engine_busy) return;
  if (dxp_ && dxp_->dxp_active != 0 && dxp_->game_running && !game_->setup_mode) return;
  run_work([this, x, y] { game_->board_drop(x, y); });
}
