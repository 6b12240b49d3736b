// TFormLancement: the splash window shown while the first game is set up,
// with the program's name and version as relief captions on a picture.
#pragma once

#include <QWidget>
#include <cstdint>
#include <functional>

class QFrame;
class QLabel;
class TLabelRelief;

// Milliseconds of a steady clock; only differences mean anything.
using MillisecondClock = std::function<int64_t()>;
int64_t steady_milliseconds();

class TFormLancement : public QWidget {
  Q_OBJECT

 public:
  explicit TFormLancement(QWidget* parent = nullptr);

  // Shows the splash, lets pending events run once (so that commands posted
  // before, such as the first new game, run behind it), then keeps it up
  // until duration_ms have passed since start_ms on clock, and hides it.
  // While it waits, window events other than user input keep running, so
  // both windows paint; clicks and keys wait for the message loop.
  void show_until(int64_t start_ms, int duration_ms = 2000,
                  const MillisecondClock& clock = steady_milliseconds);

  QFrame* Panel1;
  QLabel* Image1;
  QFrame* Bevel1;
  QLabel* Label1;              // hidden credit line
  TLabelRelief* LabelRelief1;  // version
  TLabelRelief* LabelRelief2;  // name
};

// Version text shown by the splash and the main window.
inline constexpr const char* kAltaiVersion = "V 3.X.4";
