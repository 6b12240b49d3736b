/*
 * Checks the time budget, the clock text and the source of the seconds on a game object without a
 * window. The budget is 55 seconds a minute less the time used, and an empty record resets the
 * time used first.
 */
#include "game/time_control.h"

#include <gtest/gtest.h>

#include <memory>

#include "game/altai.h"

namespace altai {
namespace {

// 3 minutes give 3 * 55 = 165 seconds a side.
TEST(TimeControl, BudgetBeforeTheFirstMoveClearsTheClocks) {
  auto g = std::make_unique<HeadlessAltai>();
  EXPECT_EQ(g->nb_minutes, 3);
  EXPECT_EQ(g->nb_coups, 50);
  EXPECT_EQ(g->remaining, (std::array<int32_t, 2>{165, 165}));
  // A game set up afresh after moves were played: the record is empty again.
  g->elapsed = {40, 75};
  g->record.block.move_count = 0;
  g->refresh_budget();
  EXPECT_EQ(g->remaining, (std::array<int32_t, 2>{165, 165}));
  EXPECT_EQ(g->elapsed, (std::array<int32_t, 2>{0, 0}));
}

// 10 minutes give 550: White keeps 550 - 100 = 450, Black 550 - 620 = -70, which is not raised to
// 0.
TEST(TimeControl, BudgetDuringAGameKeepsTheClocks) {
  auto g = std::make_unique<HeadlessAltai>();
  g->nb_minutes = 10;
  g->elapsed[kWhite] = 100;
  g->elapsed[kBlack] = 620;  // overspent: the budget goes negative
  g->record.block.move_count = 1;
  g->refresh_budget();
  EXPECT_EQ(g->remaining[kWhite], 450);
  EXPECT_EQ(g->elapsed[kWhite], 100);
  EXPECT_EQ(g->remaining[kBlack], -70);
  EXPECT_EQ(g->elapsed[kBlack], 620);
}

// Values past 99:59:59 stay there and negative ones show as zero; 3725 is 1 hour, 2 minutes and 5
// seconds.
TEST(TimeControl, FormatClock) {
  struct Case {
    int seconds;
    const char* text;
  } const cases[] = {
      {0, "00:00:00"},     {9, "00:00:09"},      {59, "00:00:59"},     {60, "00:01:00"},
      {599, "00:09:59"},   {3599, "00:59:59"},   {3600, "01:00:00"},   {3725, "01:02:05"},
      {35999, "09:59:59"}, {36000, "10:00:00"},  {86399, "23:59:59"},  {359999, "99:59:59"},
      {360000, "99:59:59"}, {-1, "00:00:00"},
  };
  for (const Case& c : cases) EXPECT_EQ(format_clock(c.seconds), c.text) << c.seconds;
}

TEST(TimeControl, SecondsClockReadsItsSource) {
  auto g = std::make_unique<HeadlessAltai>();
  int64_t fake = 1000;
  g->seconds_source = [&fake] { return fake; };
  EXPECT_EQ(g->seconds_now(), 1000);
  fake += 7;
  EXPECT_EQ(g->seconds_now(), 1007);
  g->seconds_source = nullptr;  // back to the steady clock
  const int64_t a = steady_seconds();
  const int64_t b = g->seconds_now();
  EXPECT_GE(b, a);
  // The second reading comes later and may fall just past a change of second, hence a difference
  // of 1 is allowed.
  EXPECT_LE(b - a, 1);
}

}  // namespace
}  // namespace altai
