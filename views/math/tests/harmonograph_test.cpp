/*
 * Checks Harmonograph through its public methods: the rest phase, length and repeat per ratio,
 * holding still on an exact ratio, the roll speed per beat up to the 6 Hz cap, roll reset on a new
 * ratio, easing to a symmetric rest, the open figure without a ratio, samples against the
 * damped-sine formula, and symmetry-grid caching. Each test builds its own instance.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "views/math/harmonograph.hpp"

namespace ondaleum::views::math {
namespace {

constexpr double kPi = TAU / 2;

TEST(Harmonograph, RestPhaseIsTheMostOpenPose) {
  struct Case {
    int p, q;
    double deg, sEnd;
  };
  // Expected rest phase in degrees and expected sEnd. For 16:15 the phase is 90 - 14·90/16 =
  // 11.25°, with sEnd 3.
  const Case cases[] = {{1, 1, 90, 8}, {2, 1, 90, 8}, {3, 2, 60, 8}, {4, 3, 45, 8}, {16, 15, 90 - 14 * 90.0 / 16, 3}};
  for (const auto& c : cases) {
    Harmonograph h;
    h.build(c.p, c.q, NAN);
    EXPECT_NEAR(h.restPhase() * 180 / kPi, c.deg, 1e-9) << c.p << ":" << c.q;
    EXPECT_EQ(h.sEnd(), c.sEnd);
    EXPECT_EQ(h.repeat(), c.p);
  }
}

TEST(Harmonograph, ExactRatioHoldsStillAndKeepsItsKey) {
  Harmonograph h;
  h.build(3, 2, 1.5);
  h.step(0, 1 / 60.0, false);
  const double key = h.key();
  EXPECT_EQ(h.quantStep(), 0);
  // beatRate(0) is 0 because 0 is below the 0.001 Hz floor.
  for (int i = 0; i < 200; ++i) h.step(beatRate(0), 1 / 60.0, false);
  EXPECT_EQ(h.key(), key);
  EXPECT_NEAR(h.drawPhase(), kPi / 3, 1e-12);
}

TEST(Harmonograph, RollsOncePerBeatUpToTheCap) {
  // 12-TET fifth on middle C: |2·392.00 − 3·261.63| ≈ 0.89 Hz; 30 Hz and
  // the golden ratio's 23.6 Hz (as 8 : 5) roll at the 6 Hz cap.
  struct Case {
    int p, q;
    double beatHz, perBeatSeconds;
  };
  // At 0.89 Hz one beat lasts 1/0.89 s. 30 Hz and 23.6 Hz both clamp to 6 Hz, so a beat lasts 1/6
  // s.
  const Case cases[] = {{3, 2, 0.89, 1 / 0.89}, {3, 2, 30, 1 / 6.0}, {8, 5, 23.6, 1 / 6.0}};
  for (const auto& c : cases) {
    Harmonograph h;
    h.build(c.p, c.q, NAN);
    const double b = beatRate(c.beatHz);
    const double h1 = 0.01;
    h.step(b, h1, false);
    // One beat moves the figure by one repeat, 2π/p.
    EXPECT_NEAR(h.roll() / h1 * c.perBeatSeconds, TAU / c.p, 1e-9) << c.beatHz;
  }
}

TEST(Harmonograph, NewRatioResetsTheRollSameRatioKeepsIt) {
  Harmonograph h;
  h.build(3, 2, NAN);
  for (int i = 0; i < 10; ++i) h.step(0.89, 0.05, false);
  const double rolled = h.roll();
  ASSERT_GT(rolled, 0);
  h.build(3, 2, NAN);  // a new version, same ratio
  EXPECT_EQ(h.roll(), rolled);
  h.build(4, 3, NAN);
  EXPECT_EQ(h.roll(), 0);
  EXPECT_NEAR(h.restPhase(), kPi / 4, 1e-12);
  for (int i = 0; i < 10; ++i) h.step(0.5, 0.05, false);
  // p = q = 0 makes build fall back to the folded ratio.
  h.build(0, 0, 1.6180339887);  // losing the ratio resets too
  EXPECT_EQ(h.roll(), 0);
}

TEST(Harmonograph, AStoppedRollEasesToARestCopyAndSnaps) {
  Harmonograph h;
  h.build(3, 2, NAN);
  for (int i = 0; i < 7; ++i) h.step(0.89, 0.05, false);
  int frames = 0;
  // Waits for exact equality; the 1000-frame cap keeps a roll that never settles from looping
  // forever.
  while (h.roll() != h.restCopy() && frames < 1000) {
    h.step(0, 1 / 60.0, false);
    ++frames;
  }
  // 130 frames at 60 Hz is about 2.17 s.
  EXPECT_LT(frames, 130);  // about 2 s at most
  const double key = h.key();
  h.step(0, 1 / 60.0, false);
  EXPECT_EQ(h.key(), key);
  EXPECT_NEAR(std::remainder(h.roll(), TAU / 3), 0, 1e-12);

  Harmonograph r;  // reduced motion: the rest pose at once
  r.build(3, 2, NAN);
  for (int i = 0; i < 7; ++i) r.step(0.89, 0.05, false);
  // stepDt gives 0 under reduced motion, yet the roll still lands on a multiple of 2π/3 in this
  // one step.
  r.step(0.89, stepDt(1 / 60.0, true), true);
  EXPECT_NEAR(std::remainder(r.roll(), TAU / 3), 0, 1e-12);
}

TEST(Harmonograph, WithoutRatioTheFigureNeverCloses) {
  Harmonograph h;
  const double r = 1.6180339887;
  h.build(0, 0, r);
  EXPECT_EQ(h.repeat(), 1);
  // For the golden ratio sEnd is 24/r ≈ 14.83.
  EXPECT_NEAR(h.sEnd(), 24 / r, 1e-12);
  std::vector<float> pts(2 * HARMONOGRAPH_SAMPLES);
  h.points(h.drawPhase(), 600, 600, pts.data());
  // Pixel distance between the first and the last sample.
  const double gap = std::hypot(pts[0] - pts[2 * HARMONOGRAPH_SAMPLES - 2], pts[1] - pts[2 * HARMONOGRAPH_SAMPLES - 1]);
  EXPECT_GT(gap, 20);
}

TEST(Harmonograph, PointsFollowTheFormula) {
  Harmonograph h;
  h.build(3, 2, NAN);
  std::vector<float> pts(2 * HARMONOGRAPH_SAMPLES);
  const double phase = 0.7;
  h.points(phase, 800, 600, pts.data());
  // Damping that quarters the amplitude by s = 8, since e^(-ln 4) = 1/4.
  const double d = std::log(4.0) / 8;
  for (int i : {0, 1, 777, 2399}) {
    // Sample 2399 is at s = 8, so the 2400 samples span 0..8.
    const double s = 8.0 * i / 2399, e = std::exp(-d * s);
    // x is centred at 400 and y at 300 of the 800 × 600 plate, and y is subtracted, so positive
    // sines go up. 252 is 0.42 × 600.
    EXPECT_NEAR(pts[2 * i], 400 + 252 * e * std::sin(TAU * 2 * s + phase), 1e-3);
    EXPECT_NEAR(pts[2 * i + 1], 300 - 252 * e * std::sin(TAU * 3 * s), 1e-3);
  }
}

TEST(Harmonograph, SymmetryGridIsFinishedOncePerBuild) {
  Harmonograph h;
  h.build(3, 2, NAN);
  Grid g = h.symmetryGrid();
  float hi = 0;
  for (float v : g) hi = std::max(hi, v);
  // finish stretches the grid so its brightest cell is exactly 1.
  EXPECT_EQ(hi, 1);
  // The returned span views the object's own storage, so this write is still there on the next
  // uncached call.
  g[0] = 42;  // a second call without a build does not redo the work
  EXPECT_EQ(h.symmetryGrid()[0], 42);
  h.build(3, 2, NAN);
  // A new build re-inks the grid even when the ratio is the same.
  EXPECT_NE(h.symmetryGrid()[0], 42);
}

}  // namespace
}  // namespace ondaleum::views::math
