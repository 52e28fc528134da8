/*
 * Tests History, the rolling list of band snapshots. push returns whether it added a row. Rows are
 * refused for a repeated capture number, for a time under 1/15 s after the last row, and for a bad
 * time or wrong snapshot size. A new session key, a backward step or a forward jump of 0.8 s
 * restarts the list. Rows age out after 8 s of audio time, and the list holds at most HISTORY_ROWS
 * rows.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "views/measure/history.hpp"

namespace ondaleum::views::measure::bands {
namespace {

// A snapshot of COUNT equal bands. The level argument goes into gain, which the silent test reads
// back through rowLevel.
Snapshot snap(double level = 0.5, bool available = true, bool silent = false) {
  Snapshot s;
  s.count = COUNT;
  s.power.assign(COUNT, 0.01f);
  s.available = available;
  s.silent = silent;
  s.gain = level;
  return s;
}

TEST(History, PauseAddsNothingResumeAddsAgain) {
  History h;
  EXPECT_TRUE(h.push(snap(), 1.0, "file:1", 1));
  // The same audio time with fresh capture numbers models a paused player, and no row is added.
  for (int i = 0; i < 50; ++i) EXPECT_FALSE(h.push(snap(), 1.0, "file:1", 2 + i));
  EXPECT_EQ(h.size(), 1);
  EXPECT_FALSE(h.push(snap(), 1.03, "file:1", 60));   // under 1/15 s later
  EXPECT_FALSE(h.push(snap(), 1.1, "file:1", 1));     // the same capture again
  EXPECT_TRUE(h.push(snap(), 1.2, "file:1", 61));
  EXPECT_EQ(h.size(), 2);
}

TEST(History, SeeksJumpsAndNewKeysStartAfresh) {
  struct Case {
    const char* name;
    double t;
    const char* key;
    int wantSize;
  };
  const Case cases[] = {
      {"next frame", 2.1, "file:1", 3},
      {"seek changes the session", 2.1, "file:2", 1},
      {"forward jump of 0.8 s", 2.8, "file:1", 1},
      {"backward step", 1.9, "file:1", 1},
      {"other source", 2.1, "tones:1", 1},
  };
  for (const auto& c : cases) {
    History h;
    h.push(snap(), 1.9, "file:1", 1);
    h.push(snap(), 2.0, "file:1", 2);
    h.push(snap(), c.t, c.key, 3);
    EXPECT_EQ(h.size(), c.wantSize) << c.name;
  }
  History h;  // a new key empties the rows even when nothing can be added
  h.push(snap(), 1.0, "file:1", 1);
  // The unavailable snapshot is not stored, yet the key change has already cleared the earlier
  // row.
  EXPECT_FALSE(h.push(snap(0, false), 0, "file:2", 2));
  EXPECT_EQ(h.size(), 0);
}

TEST(History, AgesByAudioTimeAndCapacity) {
  History h;
  double t = 0;
  h.push(snap(), t, "tones:0", 0);
  for (int i = 1; i <= 4; ++i) h.push(snap(), t += 0.5, "tones:0", i);
  // Rows at 0, 0.5 … 2.0 s; walk on in 0.5 s steps to 8.0 s.
  int rev = 10;
  while (t < 8.0 - 1e-9) h.push(snap(), t += 0.5, "tones:0", rev++);
  EXPECT_EQ(h.rowTime(0), 0);  // exactly 8 s older: kept
  // At 8.5 s the row at 0 s is 8.5 s old and drops, so the 0.5 s row becomes first.
  h.push(snap(), 8.5, "tones:0", rev++);
  EXPECT_EQ(h.rowTime(0), 0.5);
  History full;
  // Steps of 0.0667 s just clear the 1/15 s minimum. After 130 pushes the count equals
  // HISTORY_ROWS and the oldest row left is push 10, at about 0.667 s.
  for (int i = 0; i < 130; ++i) full.push(snap(), i * 0.0667, "f:1", i);
  EXPECT_EQ(full.size(), HISTORY_ROWS);
  EXPECT_NEAR(full.rowTime(0), 10 * 0.0667, 1e-9);
}

TEST(History, SilentRowsAreRealDataAtLevelZero) {
  History h;
  // A silent snapshot still adds a row, but its level is stored as 0 instead of the snapshot's 0.8
  // gain.
  EXPECT_TRUE(h.push(snap(0.8, true, true), 0.5, "file:1", 1));
  EXPECT_EQ(h.rowLevel(0), 0);
  EXPECT_TRUE(h.push(snap(0.8), 0.6, "file:1", 2));
  EXPECT_EQ(h.rowLevel(1), 0.8);
  EXPECT_FALSE(h.push(snap(), -1, "file:1", 3));
  EXPECT_FALSE(h.push(snap(), NAN, "file:1", 3));
  Snapshot wrong = snap();
  wrong.power.resize(10);
  EXPECT_FALSE(h.push(wrong, 0.9, "file:1", 3));
  EXPECT_EQ(h.size(), 2);
}

}  // namespace
}  // namespace ondaleum::views::measure::bands
