// The clocks: each side's used time in the right frame, the running clock
// refreshed by Timer1 every second, "Horloges à 0". Times are whole seconds
// of the game object's seconds clock.
#include <QLabel>
#include <QTimer>

#include "app/altaier.h"
#include "app/form1.h"
#include "rules/board.h"
#include "game/time_control.h"

using namespace altai;

namespace {

QLabel* clock_label(TForm1& form, int side) {
  return side == kWhite ? form.LblTempsBlanc : form.LblTempsNoir;
}

}  // namespace

void ALTAIER::show_clock(int side) {
  const int s = side == kWhite ? kWhite : kBlack;
  clock_label(form(), s)->setText(QString::fromStdString(format_clock(elapsed[static_cast<size_t>(s)])));
}

void ALTAIER::start_clock(int side) {
  clock_side = static_cast<uint8_t>(side == kWhite ? kWhite : kBlack);
  clock_base = seconds_now() - elapsed[clock_side];
  form().Timer1->start();
}

int ALTAIER::stop_clock(int) {
  // A clock already stopped keeps the time it stopped at.
  if (!clock_running()) return stopped_clock_value_;
  form().Timer1->stop();
  stopped_clock_value_ = static_cast<int>(seconds_now() - clock_base);
  return stopped_clock_value_;
}

bool ALTAIER::clock_running() const { return form_.Timer1->isActive(); }

void ALTAIER::clock_tick() {
  clock_label(form(), clock_side)
      ->setText(QString::fromStdString(format_clock(static_cast<int>(seconds_now() - clock_base))));
}

void ALTAIER::reset_clocks() {
  elapsed[kWhite] = 0;
  elapsed[kBlack] = 0;
  form().LblTempsBlanc->setText(QStringLiteral("00:00:00"));
  form().LblTempsNoir->setText(QStringLiteral("00:00:00"));
  if (clock_running()) start_clock(clock_side);
}
