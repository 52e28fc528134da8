#include <gtest/gtest.h>

#include <cmath>

#include "views/math/rose.hpp"

namespace ondaleum::views::math {
namespace {

constexpr double kDeg = TAU / 360;

TEST(Rose, PetalsAndSpanFollowTheParityOfPQ) {
  struct Case {
    int p, q, petals;
    bool odd;
  };
  const Case cases[] = {{1, 1, 1, true}, {2, 1, 4, false}, {3, 2, 6, false}, {5, 4, 10, false}, {16, 15, 32, false}, {5, 3, 5, true}};
  for (const auto& c : cases) {
    Rose r;
    ASSERT_TRUE(r.build(c.p, c.q, NAN));
    EXPECT_EQ(r.petals(), c.petals) << c.p << ":" << c.q;
    EXPECT_EQ(r.odd(), c.odd);
    EXPECT_EQ(r.pointCount(), 64 * c.petals + 1);
    // The curve closes: the last point is the first.
    const float* pt = r.points();
    const int last = r.pointCount() - 1;
    EXPECT_NEAR(pt[2 * last], pt[0], 1e-5);
    EXPECT_NEAR(pt[2 * last + 1], pt[1], 1e-5);
  }
}

TEST(Rose, FallbackFindsTheNearestFractionWithSmallTerms) {
  EXPECT_EQ(roseFallback(1.5).p, 3);
  const RoseFraction phi = roseFallback((1 + std::sqrt(5.0)) / 2);
  EXPECT_EQ(phi.p, 21);  // 21/13 beats 34/21 (terms up to 32)
  EXPECT_EQ(phi.q, 13);
  Rose r;
  r.build(0, 0, 1.0);
  EXPECT_TRUE(r.fallback());
  EXPECT_EQ(r.p(), 1);
  EXPECT_FALSE(r.build(0, 0, 1.0));  // unchanged: nothing rebuilt
}

TEST(Rose, TurnsTheShortWayToThePitchClass) {
  Rose r;
  r.build(3, 2, NAN);
  r.step(0, 0, 1 / 60.0, false);  // first frame: straight to the C pose
  EXPECT_NEAR(r.turn(), -90 * kDeg, 1e-12);
  r.step(7, 0, 0.25, false);  // G: 210° past C, reached by −150°
  EXPECT_NEAR(r.turn(), (-90 - 150 * (1 - std::exp(-1.0))) * kDeg, 1e-9);
  r.step(7, 0, 0, true);  // reduced motion: at once
  EXPECT_NEAR(r.turn(), (-90 + 210) * kDeg, 1e-12);
  r.step(NAN, 0, 0, true);  // a pitch class that is not a number is C
  EXPECT_NEAR(r.turn(), -90 * kDeg, 1e-12);
}

TEST(Rose, SpinsWithTheBeatAndUnwindsToAnEquivalentPose) {
  struct Case {
    double beatHz, degPerSecond;
  };
  for (const Case c : {Case{1, 12}, Case{0.89, 10.68}, Case{30, 72}}) {
    Rose r;
    r.build(3, 2, NAN);
    r.step(0, beatRate(c.beatHz), 0.5, false);
    EXPECT_NEAR(r.spin() / kDeg, c.degPerSecond * 0.5, 1e-9) << c.beatHz;
  }
  Rose r;
  r.build(3, 2, NAN);  // 6 petals: a rest every 60°
  for (int i = 0; i < 20; ++i) r.step(0, 6, 0.05, false);  // 72°
  for (int i = 0; i < 600; ++i) r.step(0, 0, 1 / 60.0, false);
  EXPECT_NEAR(r.spin() / kDeg, 60, 1e-9);
  r.build(4, 3, NAN);  // a new ratio starts the spin at 0
  EXPECT_EQ(r.spin(), 0);
}

TEST(Rose, SymmetryGridIsBuiltOncePerRatio) {
  Rose r;
  r.build(3, 2, NAN);
  Grid g = r.symmetryGrid();
  float hi = 0;
  for (float v : g) hi = std::max(hi, v);
  EXPECT_EQ(hi, 1);
  g[0] = 7;
  r.build(3, 2, NAN);
  EXPECT_EQ(r.symmetryGrid()[0], 7);
}

}  // namespace
}  // namespace ondaleum::views::math
