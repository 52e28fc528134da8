#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "views/math/phyllotaxis.hpp"

namespace ondaleum::views::math {
namespace {

std::vector<long long> dens(const std::vector<Convergent>& c) {
  std::vector<long long> out;
  for (const auto& v : c) out.push_back(v.k);
  return out;
}

TEST(Phyllotaxis, ConvergentsGiveTheSpokeAndSpiralCounts) {
  const double phi = (1 + std::sqrt(5.0)) / 2;
  struct Case {
    const char* name;
    double ratio;
    int seeds;
    std::vector<long long> want;
  };
  const Case cases[] = {
      {"unison", 1, 400, {}},
      {"just fifth", 1.5, 400, {2}},
      {"12-TET fifth", std::pow(2, 7 / 12.0), 1300, {2}},
      {"15/8", 15 / 8.0, 400, {8}},
      {"16/15", 16 / 15.0, 1300, {15}},
      {"golden, 400 seeds", phi, 400, {2, 3, 5, 8, 13, 21, 34}},
      {"golden, 1300 seeds", phi, 1300, {2, 3, 5, 8, 13, 21, 34, 55, 89, 144}},
      {"12-TET tritone", std::sqrt(2.0), 400, {2, 5, 12, 29}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(dens(convergents(frac(c.ratio), c.seeds / 8.0)), c.want) << c.name;
  }
  const auto just = convergents(0.5, 50);
  EXPECT_EQ(just[0].h, 1);
  const auto seventh = convergents(0.875, 50);
  EXPECT_EQ(seventh[0].h, 7);
}

TEST(Phyllotaxis, SeedsFollowVogelsModel) {
  Phyllotaxis p;
  p.layout(1, 0, 600, 1.5, false);
  ASSERT_EQ(p.count(), 400);
  EXPECT_DOUBLE_EQ(p.alpha(), 180);
  const double c = 0.46 * 600 / 20;
  for (int n : {0, 1, 2, 399}) {
    EXPECT_NEAR(std::hypot(p.xs()[n], p.ys()[n]), c * std::sqrt(n), 1e-3);
    EXPECT_NEAR(p.radii()[n], c * (0.3 + 0.24 * n / 400), 1e-5);
  }
  EXPECT_NEAR(p.ys()[1], 0, 1e-3);  // half a turn lands on the axis
  EXPECT_LT(p.xs()[1], 0);
}

TEST(Phyllotaxis, GrowthRestartsOnlyWhereItShould) {
  Phyllotaxis p;
  p.layout(1, 2, 600, 1.5, false);
  for (int i = 0; i < 200; ++i) p.advance(0.05, false);
  ASSERT_EQ(p.growth(), 1);
  const int laid = p.layouts();
  p.layout(1, 2, 900, 1.5, false);  // resize: re-laid, not regrown
  EXPECT_EQ(p.growth(), 1);
  EXPECT_GT(p.layouts(), laid);
  p.layout(2, 2, 900, 1.5, false);  // tones: every new version regrows
  EXPECT_EQ(p.growth(), 0);
  for (int i = 0; i < 200; ++i) p.advance(0.05, false);
  const int before = p.layouts();
  p.layout(3, 2, 900, 1.5, false);  // same α: the seeds stay
  EXPECT_EQ(p.layouts(), before);

  Phyllotaxis f;  // file playback: drift under 2° keeps growing on
  f.layout(1, 0, 600, 1.5, true);
  for (int i = 0; i < 200; ++i) f.advance(0.05, false);
  f.layout(2, 0, 600, 1.5 + 1.0 / 360, true);
  EXPECT_EQ(f.growth(), 1);
  f.layout(3, 0, 600, 1.6, true);  // a real jump after a finished growth
  EXPECT_EQ(f.growth(), 0);
  f.advance(0.5, false);
  f.layout(4, 0, 600, 1.8, true);  // a jump during growth does not restart it
  EXPECT_GT(f.growth(), 0);
}

TEST(Phyllotaxis, TurnsAtTwoDegreesPerSecondUntilReducedMotion) {
  Phyllotaxis p;
  p.layout(1, 0, 600, 1.5, false);
  for (int i = 0; i < 20; ++i) p.advance(0.05, false);
  EXPECT_NEAR(p.rotation(), 2 * TAU / 360, 1e-12);
  const double at = p.rotation();
  p.advance(stepDt(0.05, true), true);
  EXPECT_EQ(p.rotation(), at);
  EXPECT_EQ(p.growth(), 1);
}

TEST(Phyllotaxis, SymmetryGridOfTheFifthHasTwoSpokes) {
  Phyllotaxis p;
  p.layout(1, 0, 600, 1.5, false);
  Grid g = p.symmetryGrid();
  // Two spokes along the horizontal axis: bright left and right of the
  // centre, dark above and below it.
  EXPECT_GT(g[32 * GRID_SIDE + 50], g[50 * GRID_SIDE + 32] + 0.3f);
  EXPECT_GT(g[32 * GRID_SIDE + 13], g[13 * GRID_SIDE + 32] + 0.3f);
}

}  // namespace
}  // namespace ondaleum::views::math
