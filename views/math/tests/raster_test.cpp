#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>

#include "views/math/raster.hpp"

namespace ondaleum::views::math {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(Raster, FoldTakesTheOctaveClassOrOne) {
  struct Case {
    double f1, f2, want;
  };
  const Case cases[] = {
      {261.63, 392.44, 392.44 / 261.63},
      {200, 800, 2},      // an exact double octave stays 2
      {300, 150, 1},      // an octave down folds to unison
      {440, 330, 1.5},    // a fourth down is a fifth up
      {0, 440, 1},        // zero: folding would never end
      {440, kNaN, 1},
      {440, 0, 1},
      {-220, 440, 1},
      {440, std::numeric_limits<double>::infinity(), 1},
  };
  for (const auto& c : cases) EXPECT_NEAR(fold(c.f1, c.f2), c.want, 1e-12) << c.f1 << " " << c.f2;
}

TEST(Raster, StepDtAndBeatRate) {
  struct Case {
    double dt;
    bool reduced;
    double want;
  };
  const Case cases[] = {{0.2, false, 0.05}, {0.016, false, 0.016}, {0, false, 0},  {-1, false, 0},
                        {kNaN, false, 0},   {0.016, true, 0},      {0.2, true, 0}};
  for (const auto& c : cases) EXPECT_EQ(stepDt(c.dt, c.reduced), c.want) << c.dt << " " << c.reduced;
  EXPECT_EQ(beatRate(0.89), 0.89);
  EXPECT_EQ(beatRate(30), 6);
  EXPECT_EQ(beatRate(0.001), 0);
  EXPECT_EQ(beatRate(kNaN), 0);
  EXPECT_EQ(tierIdx(7), 3);
  EXPECT_EQ(tierIdx(-2), 0);
  EXPECT_EQ(tierIdx(kNaN), 0);
  EXPECT_EQ(frac(-0.25), 0.75);
}

TEST(Raster, SplatIsBilinearAndSkipsTheBorder) {
  std::array<float, GRID_CELLS> a{};
  Grid g(a);
  splat(g, 10.5, 20.5, 1);  // a cell centre: all ink in one cell
  EXPECT_FLOAT_EQ(a[20 * GRID_SIDE + 10], 1);
  splat(g, 11.0, 20.5, 2);  // halfway between two cells
  EXPECT_FLOAT_EQ(a[20 * GRID_SIDE + 10], 2);
  EXPECT_FLOAT_EQ(a[20 * GRID_SIDE + 11], 1);
  const std::array<std::array<double, 2>, 6> edge = {{{0.4, 32}, {32, 0.2}, {63.6, 32}, {32, 63.9}, {-3, 10}, {kNaN, 5}}};
  std::array<float, GRID_CELLS> b{};
  for (const auto& p : edge) splat(Grid(b), p[0], p[1], 1);
  for (float v : b) ASSERT_EQ(v, 0);
  splat(Grid(b), 63.4, 63.4, 1);  // first cell (62, 62): still inside
  EXPECT_GT(b[63 * GRID_SIDE + 63], 0);
}

TEST(Raster, RasterLineInksTheArcLength) {
  std::array<float, GRID_CELLS> a{};
  const float pts[] = {0.25f, 0.5f, 0.75f, 0.5f, 0.75f, 0.25f};  // 32 + 16 cells
  rasterLine(Grid(a), pts, 3, 1, 0);
  double ink = 0;
  for (float v : a) ink += v;
  EXPECT_NEAR(ink, 48, 1e-4);
}

TEST(Raster, FinishMapsToTheUnitRangeAndKeepsFlatGridsZero) {
  std::array<float, GRID_CELLS> zero{};
  finish(Grid(zero));
  for (float v : zero) ASSERT_EQ(v, 0);
  std::array<float, GRID_CELLS> flat;
  flat.fill(3);
  finish(Grid(flat));
  for (float v : flat) ASSERT_EQ(v, 0);

  std::array<float, GRID_CELLS> a{};
  splat(Grid(a), 20.5, 30.5, 5);
  splat(Grid(a), 44.5, 30.5, 2);
  finish(Grid(a));
  float lo = 1, hi = 0;
  for (float v : a) {
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  }
  EXPECT_EQ(lo, 0);
  EXPECT_EQ(hi, 1);
  EXPECT_EQ(a[30 * GRID_SIDE + 20], 1);  // the strongest ink stays the brightest
}

TEST(Raster, FinishRemovesARoundDisc) {
  // A filled disc is the same at every angle: nothing of it may survive.
  std::array<float, GRID_CELLS> a{};
  for (int j = 0; j < GRID_SIDE; ++j)
    for (int i = 0; i < GRID_SIDE; ++i)
      if (std::hypot(i + 0.5 - 32, j + 0.5 - 32) < 20) a[j * GRID_SIDE + i] = 1;
  std::array<float, GRID_CELLS> b = a;
  splat(Grid(b), 40.5, 32.5, 4);  // plus one off-centre dot
  finish(Grid(b));
  EXPECT_EQ(b[32 * GRID_SIDE + 40], 1);
  double far = 0;
  for (int j = 0; j < GRID_SIDE; ++j)
    for (int i = 0; i < GRID_SIDE; ++i)
      if (std::hypot(i + 0.5 - 40, j + 0.5 - 32) > 6) far = std::max(far, std::fabs(b[j * GRID_SIDE + i] - b[0]) * 1.0);
  EXPECT_LT(far, 0.35);  // the disc's edge is far weaker than the dot
}

}  // namespace
}  // namespace ondaleum::views::math
