/*
 * Checks the figure chosen for each order, the halving of ρ, and circle and segment counts. Also
 * checks that the consonance table is symmetric and holds its values, and that a sounding C and G
 * light only the upward ray of Metatron's Cube.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "overlays/geometry.hpp"

namespace ondaleum::overlays {
namespace {

TEST(Overlays, SnapToSymmetryFigures) {
  EXPECT_EQ(figureForOrder(1), Figure::None);
  EXPECT_EQ(figureForOrder(4), Figure::Octagram);
  EXPECT_EQ(figureForOrder(8), Figure::Octagram);
  EXPECT_EQ(figureForOrder(3), Figure::Hexagram);
  EXPECT_EQ(figureForOrder(12), Figure::Flower);
  EXPECT_EQ(figureForOrder(7), Figure::None);
}

TEST(Overlays, BaseLengthHalvesToFit) {
  const PcWeights none;
  // 0.14·600 = 84 is below the limit 0.47·600/3 = 94, so no halving.
  EXPECT_DOUBLE_EQ(overlayPlan(Figure::Flower, 600, 600, 0.14, none).rho, 84);
  EXPECT_DOUBLE_EQ(overlayPlan(Figure::Flower, 600, 600, 0.43, none).rho, 64.5);
  // 0.01 and 1.0 lie on the excluded bounds, so like NaN and −3 they fall back to 0.14.
  for (double g : {0.01, 1.0, std::nan(""), -3.0}) EXPECT_DOUBLE_EQ(overlayPlan(Figure::Seed, 600, 600, g, none).rho, 84) << g;
  EXPECT_TRUE(overlayPlan(Figure::None, 600, 600, 0.14, none).circles.empty());
  EXPECT_TRUE(overlayPlan(Figure::Seed, 0, 600, 0.14, none).circles.empty());
  const OverlayPlan flower = overlayPlan(Figure::Flower, 600, 600, 0.14, none);
  EXPECT_EQ(flower.circles.size(), 20u);
  // The enclosing circle has radius 3ρ = 252.
  EXPECT_DOUBLE_EQ(flower.circles.back().r, 252);
  EXPECT_EQ(overlayPlan(Figure::Metatron, 600, 600, 0.14, none).segments.size(), 78u);
  EXPECT_EQ(overlayPlan(Figure::Hexagram, 600, 600, 0.14, none).segments.size(), 6u);
}

TEST(Overlays, ConsonanceByIntervalClass) {
  const auto& c = classConsonance();
  const double want[] = {0.986, 0.303, 0.469, 0.599, 0.604, 0.781, 0.620};
  for (int d = 0; d <= 6; ++d) {
    EXPECT_NEAR(c[d], want[d], 0.002) << d;
    EXPECT_DOUBLE_EQ(c[d], c[(12 - d) % 12]);
  }
}

TEST(Overlays, MetatronGlowsOnTheFifth) {
  PcWeights w;
  w.weight[0] = w.weight[7] = 1;
  w.sounding = {0, 7};
  const OverlayPlan p = overlayPlan(Figure::Metatron, 600, 600, 0.14, w);
  // With root C, class 0 sits on nodes 0 and 7 and class 7 on node 1, all on the upward ray. The
  // three pairs among them glow, and each gets a dot.
  ASSERT_EQ(p.glow.size(), 3u);
  for (const Glow& g : p.glow) {
    EXPECT_DOUBLE_EQ(g.s.x1, 300) << "all on the vertical ray";
    EXPECT_DOUBLE_EQ(g.s.x2, 300);
  }
  EXPECT_EQ(p.dots.size(), 3u);
  EXPECT_TRUE(overlayPlan(Figure::Metatron, 600, 600, 0.14, PcWeights{}).glow.empty());
}

}  // namespace
}  // namespace ondaleum::overlays
