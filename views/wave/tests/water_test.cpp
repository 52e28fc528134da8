#include "views/wave/water.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace ondaleum::views {
namespace {

using core::Peak;
constexpr double kPi = 3.14159265358979323846;

TEST(WaterWaves, DispersionGivesTheRippleWavelength) {
  struct Case { double f, lambdaMm; };
  for (const Case c : {Case{261.63, 3.01}, Case{440, 2.12}, Case{100, 5.9}}) {
    EXPECT_NEAR(2 * kPi / waterWaveK(c.f) * 1e3, c.lambdaMm, 0.05) << c.f;
  }
  // The solution satisfies ω² = (g·k + (σ/ρ)·k³)·tanh(k·d) with ω = π·f.
  const double k = waterWaveK(300), w = kPi * 300;
  EXPECT_NEAR((9.81 * k + 7.2e-5 * k * k * k) * std::tanh(k * 0.005), w * w, 1e-6 * w * w);
  EXPECT_EQ(waterGridSide(0), 144);
  EXPECT_EQ(waterGridSide(3), 240);
  EXPECT_EQ(waterGridSide(9), 192);
}

TEST(WaterWaves, SinglePartialsAndTheirLattice) {
  struct Case { double f, crestMm; };
  for (const Case c : {Case{440, 2.44}, Case{100, 6.8}}) {
    WaterView w;
    w.sync(std::vector<Peak>{{c.f, 2}}, 1, 2);
    const WaterSummary& s = w.summary();
    EXPECT_EQ(s.active, 1);
    EXPECT_EQ(s.dominantF, c.f);
    EXPECT_FALSE(s.crawl);
    EXPECT_NEAR(s.crest * 1e3, c.crestMm, 0.05) << c.f;
    EXPECT_DOUBLE_EQ(w.nu()[0], 0.5);
  }
  WaterView w;
  w.sync(std::vector<Peak>{{261.63, 1}}, 1, 2);
  EXPECT_NEAR(w.geometryScale(), 0.109, 0.001);
}

TEST(WaterWaves, BeatsPulseTheWeakerPartial) {
  struct Case { double df; double nuWeak; bool crawl; };
  for (const Case c : {Case{10, 3.5, true}, Case{30, 0.5, false}}) {
    WaterView w;
    w.sync(std::vector<Peak>{{440, 1}, {440 + c.df, 0.8}}, 1, 2);
    ASSERT_EQ(w.summary().active, 2);
    EXPECT_DOUBLE_EQ(w.nu()[0], 0.5);
    EXPECT_DOUBLE_EQ(w.nu()[1], c.nuWeak);
    EXPECT_EQ(w.summary().crawl, c.crawl);
  }
}

TEST(WaterWaves, ShortWavesFadeWithTheGrid) {
  // Low tier (grid 144): above about 5 kHz a wave spans under two cells and vanishes.
  WaterView low;
  low.sync(std::vector<Peak>{{440, 1}, {5500, 1}}, 1, 0);
  EXPECT_EQ(low.summary().active, 1);
  // About 2.5 kHz is dimmed on Low but not on Ultra (grid 240).
  WaterView a, b;
  a.sync(std::vector<Peak>{{440, 1}, {2500, 1}}, 1, 0);
  b.sync(std::vector<Peak>{{440, 1}, {2500, 1}}, 1, 3);
  ASSERT_EQ(a.summary().active, 2);
  ASSERT_EQ(b.summary().active, 2);
  const double ra = a.weight()[1] / a.weight()[0], rb = b.weight()[1] / b.weight()[0];
  EXPECT_LT(ra, 0.8 * rb);
  const double k0 = waterWaveK(440), k1 = waterWaveK(2500);
  EXPECT_NEAR(rb, (k0 * k0) / (k1 * k1), 1e-9);  // undimmed: height ∝ a/k²
}

TEST(WaterSurface, TransparentOutsideTheDishAndLitInside) {
  WaterView w;
  w.sync(std::vector<Peak>{{440, 1}}, 1, 0);
  w.frame(0.3);
  const int G = w.side();
  const auto px = w.pixels();
  EXPECT_EQ(px[0], 0u);
  EXPECT_EQ(px[static_cast<std::size_t>(G - 1)], 0u);
  EXPECT_EQ(px[static_cast<std::size_t>(G * G - 1)], 0u);
  const std::uint32_t centre = px[static_cast<std::size_t>((G / 2) * G + G / 2)];
  EXPECT_EQ(centre >> 24, 255u);
  // Silence: flat water (lum 0.32 plus the glint of the half vector), and
  // only the meniscus shades the edge.
  WaterView still;
  still.sync({}, 1, 0);
  still.frame(1);
  EXPECT_EQ(still.summary().active, 0);
  EXPECT_DOUBLE_EQ(still.geometryScale(), 0.14);
  const std::uint32_t flat = still.pixels()[static_cast<std::size_t>((G / 2) * G + G / 2)];
  const double Lz = 1.1 / std::sqrt(3.21), L = 1 / std::sqrt(3.21);
  const double Hz = (Lz + 1) / std::sqrt(2 * L * L + (Lz + 1) * (Lz + 1));
  const double glint = 235 * std::pow(Hz, 32);
  // (The node next to the centre sees a trace of the meniscus: ±1.)
  EXPECT_NEAR(flat & 0xffu, 127 * 0.32 + glint, 1);
  EXPECT_NEAR((flat >> 8) & 0xffu, 198 * 0.32 + glint, 1);
  const std::uint32_t rim = still.pixels()[static_cast<std::size_t>((G / 2) * G + 2)];
  EXPECT_NE(rim & 0xffffffu, flat & 0xffffffu);
}

TEST(WaterSurface, HeightsOscillateOnTheLoopClock) {
  WaterView w;
  w.sync(std::vector<Peak>{{440, 1}}, 1, 0);
  w.frame(0);
  const float h0 = w.heights()[72 * 144 + 72];
  w.frame(1.0);  // a whole period at ν = 0.5 Hz is 2 s: half a period flips the sign
  EXPECT_NEAR(w.heights()[72 * 144 + 72], -h0, 1e-5 * std::fabs(h0) + 1e-9);
  // A new version with the same tier re-syncs; the same one does not.
  w.sync(std::vector<Peak>{{100, 1}}, 1, 0);
  EXPECT_EQ(w.summary().dominantF, 440);
  w.sync(std::vector<Peak>{{100, 1}}, 2, 0);
  EXPECT_EQ(w.summary().dominantF, 100);
}

}  // namespace
}  // namespace ondaleum::views
