#include "views/wave/chladni_still.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace ondaleum::views {
namespace {

constexpr int G = 100;

std::uint32_t alphaOf(std::uint32_t word) { return word >> 24; }

// A plate with energy rising from the left edge to the right.
std::vector<float> ramp() {
  std::vector<float> E(G * G);
  for (int y = 0; y < G; ++y)
    for (int x = 0; x < G; ++x) E[static_cast<std::size_t>(y * G + x)] = static_cast<float>(x) / (G - 1);
  return E;
}

TEST(ChladniStill, BlankPlatesAndBadArguments) {
  const std::vector<float> zero(G * G, 0.f), E = ramp();
  EXPECT_TRUE(chladniStillLayers(zero, G, 50, 0).blank);
  EXPECT_TRUE(chladniStillLayers(std::span<const float>(E).first(G * G - 1), G, 50, 0).blank);
  EXPECT_TRUE(chladniStillLayers(E, 1, 50, 0).blank);
  EXPECT_TRUE(chladniStillLayers(E, G, 0, 0).blank);
  const StillLayers s = chladniStillLayers(E, G, 50, 0);
  ASSERT_FALSE(s.blank);
  EXPECT_EQ(s.heat.size(), static_cast<std::size_t>(G * G));
  EXPECT_EQ(s.sand.size(), 50u * 50u);
}

TEST(ChladniStill, HeatFollowsTheGlowMapping) {
  // Uniform energy: every cell at 1/2.5 of the reference, 150·0.4^0.6 = 86.6.
  const StillLayers flat = chladniStillLayers(std::vector<float>(G * G, 3.f), G, 10, 0);
  ASSERT_FALSE(flat.blank);
  for (const std::uint32_t w : flat.heat) ASSERT_EQ(alphaOf(w), 87u);
  // The ramp's mean is 1/2: cells from 1.25 up saturate at 150, the left edge is clear.
  const StillLayers r = chladniStillLayers(ramp(), G, 10, 0);
  EXPECT_EQ(alphaOf(r.heat[0]), 0u);
  EXPECT_EQ(alphaOf(r.heat[G - 1]), static_cast<std::uint32_t>(std::floor(150 * std::pow(1 / 1.25, 0.6) + 0.5)));
  EXPECT_EQ(r.heat[5] & 0xffffffu, r.heat[G - 1] & 0xffffffu);  // one colour, brass
}

TEST(ChladniStill, SandSettlesOnlyWhereThePlateIsStill) {
  // The ramp's 12th percentile is about 0.11: grains land left of x ≈ 0.12, densest at the edge.
  const int half = 100;
  const StillLayers s = chladniStillLayers(ramp(), G, half, 7);
  std::uint64_t left = 0, total = 0;
  for (int y = 0; y < half; ++y)
    for (int x = 0; x < half; ++x) {
      const std::uint32_t a = alphaOf(s.sand[static_cast<std::size_t>(y * half + x)]);
      total += a;
      if (x < 6) left += a;
      EXPECT_TRUE(a == 0 || x <= 12) << x;
    }
  EXPECT_GT(total, 0u);
  EXPECT_GT(left, total / 2);

  // A 12th percentile of 0: grains only where the interpolated energy is exactly 0.
  std::vector<float> E(G * G, 1.f);
  for (int y = 0; y < G; ++y)
    for (int x = 0; x < 30; ++x) E[static_cast<std::size_t>(y * G + x)] = 0.f;
  const StillLayers z = chladniStillLayers(E, G, half, 3);
  std::uint64_t grains = 0;
  for (int y = 0; y < half; ++y)
    for (int x = 0; x < half; ++x) {
      const std::uint32_t a = alphaOf(z.sand[static_cast<std::size_t>(y * half + x)]);
      grains += a;
      // Cell columns 0..28 interpolate between zeros only: x·99 < 29.
      EXPECT_TRUE(a == 0 || x * 99 < 29 * half) << x;
    }
  // Nearly every try in the still part lands, so the grain budget is spent
  // (saturated pixels keep the sum a little under 2500·96).
  EXPECT_GT(grains, 2300u * 96u);
  EXPECT_LE(grains, 2500u * 96u);
}

TEST(ChladniStill, TheSeedMovesTheGrainsNotTheHeat) {
  const StillLayers a = chladniStillLayers(ramp(), G, 60, 0), b = chladniStillLayers(ramp(), G, 60, 1),
                    c = chladniStillLayers(ramp(), G, 60, 0);
  EXPECT_EQ(a.heat, b.heat);
  EXPECT_NE(a.sand, b.sand);
  EXPECT_EQ(a.sand, c.sand);
}

}  // namespace
}  // namespace ondaleum::views
