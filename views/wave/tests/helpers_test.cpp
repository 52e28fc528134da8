#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <vector>

#include "views/wave/sym_grid.hpp"
#include "views/wave/rng.hpp"

namespace ondaleum::views {
namespace {

TEST(Rng, MatchesPublishedMulberry32) {
  // Reference sequences of the published algorithm (seed, first three draws).
  struct Case {
    std::uint32_t seed;
    std::array<double, 3> want;
  };
  const Case cases[] = {
      {0, {0.26642920868471265, 0.00032974570058286190, 0.22327202744781971}},
      {0x5eed, {0.71003203699365258, 0.28633664851076901, 0.95190262654796243}},
      {0x7a11, {0.52434050361625850, 0.21846914943307638, 0.96304103685542941}},
      {0xffffffffu, {0.89642261411063373, 0.18947825673967600, 0.71565267816185951}},
  };
  for (const auto& c : cases) {
    Rng g(c.seed);
    for (double w : c.want) EXPECT_DOUBLE_EQ(g.next(), w) << "seed " << c.seed;
  }
}

TEST(Rng, StaysInUnitInterval) {
  Rng g(12345);
  for (int i = 0; i < 100000; ++i) {
    const double v = g.next();
    ASSERT_GE(v, 0.0);
    ASSERT_LT(v, 1.0);
  }
}

TEST(SymRings, CoversEveryCellWithHalfCellRings) {
  const SymRings& r = symRings();
  int total = 0;
  for (int n : r.n) total += n;
  EXPECT_EQ(total, SYM_CELLS);
  EXPECT_EQ(r.n[0], 0);                   // no cell centre lies within 0.25 of the centre
  EXPECT_EQ(r.idx[31 * 64 + 31], 1);      // √0.5 · 2 ≈ 1.41
  EXPECT_EQ(r.idx[0], 89);                // the corner: 2·31.5·√2 ≈ 89.1
  EXPECT_EQ(r.n[90], 0);
}

std::vector<float> grid(int G, auto f) {
  std::vector<float> g(static_cast<std::size_t>(G * G));
  for (int y = 0; y < G; ++y)
    for (int x = 0; x < G; ++x) g[static_cast<std::size_t>(y * G + x)] = static_cast<float>(f(x, y));
  return g;
}

TEST(D1Resample, ReproducesLinearFieldsAndCorners) {
  // A bilinear blend is exact on a plane, so output (i, j) equals the plane at
  // the sampled source position.
  const int G = 100;
  const auto src = grid(G, [](int x, int y) { return 2.0 * x + 0.5 * y; });
  std::array<float, SYM_CELLS> out{};
  ASSERT_TRUE(resampleSym(src, G, out));
  for (int j : {0, 17, 63})
    for (int i : {0, 40, 63}) {
      const double gx = (i + 0.5) * (G - 1) / 64.0, gy = (j + 0.5) * (G - 1) / 64.0;
      EXPECT_NEAR(out[static_cast<std::size_t>(j * 64 + i)], 2 * gx + 0.5 * gy, 1e-3) << i << "," << j;
    }
}

TEST(D1Resample, RejectsTooSmallInput) {
  std::array<float, SYM_CELLS> out;
  out.fill(7);
  const std::vector<float> one{1.0f};
  EXPECT_FALSE(resampleSym(one, 1, out));
  EXPECT_EQ(out[0], 0.0f);
  const std::vector<float> shortGrid(10, 1.0f);
  EXPECT_FALSE(resampleSym(shortGrid, 4, out));  // 4 × 4 needs 16 values
  EXPECT_TRUE(resampleSym(std::vector<float>(4, 1.0f), 2, out));
  EXPECT_EQ(out[4095], 1.0f);
}

TEST(ChladniSymmetryGrid, RadialFieldVanishes) {
  // Anything that depends only on the distance from the centre is (up to the
  // ring width) its own ring mean.
  for (int G : {64, 100, 128}) {
    const double c = (G - 1) / 2.0;
    const auto E = grid(G, [c](int x, int y) { return std::exp(-std::hypot(x - c, y - c) / 20.0); });
    std::array<float, SYM_CELLS> out{};
    ASSERT_TRUE(chladniSymmetryGrid(E, G, out));
    float worst = 0;
    for (float v : out) worst = std::max(worst, std::abs(v));
    EXPECT_LT(worst, 0.02f) << "G " << G;  // the field itself spans 0..1
  }
}

TEST(ChladniSymmetryGrid, KeepsAngularStructureAndIgnoresNonFinite) {
  const int G = 100;
  const double c = (G - 1) / 2.0;
  auto E = grid(G, [c](int x, int y) { return 1.0 + std::cos(4 * std::atan2(y - c, x - c)); });
  E[0] = std::numeric_limits<float>::quiet_NaN();
  E[5] = std::numeric_limits<float>::infinity();
  std::array<float, SYM_CELLS> out{};
  ASSERT_TRUE(chladniSymmetryGrid(E, G, out));
  double energy = 0;
  for (float v : out) {
    ASSERT_TRUE(std::isfinite(v));
    energy += v * v;
  }
  EXPECT_GT(energy / SYM_CELLS, 0.3);  // cos² averages 0.5; the constant 1 is gone
}

}  // namespace
}  // namespace ondaleum::views
