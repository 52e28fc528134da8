/*
 * Tests for the reaction-diffusion view grown on the Chladni plate's energy field. harmony sets
 * the feed and kill rates, and also chooses seeding along the plate's quiet lines or in discs. The
 * tests check that seeding keeps the square's symmetry and spacing, and that the pattern survives
 * a tier change. They cover when a new sound version reseeds in tone and file modes, renucleation
 * of a dead pattern, and how pixels are coloured from v. TuringView reads the ChladniPlate it is
 * given on each frame.
 */
#include "views/wave/turing.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace ondaleum::views {
namespace {

using core::Peak;

TEST(TuringParams, HarmonySteersFeedAndKill) {
  struct Case { double harmony, mix, F, k; };
  const Case cases[] = {
      {90, 1, 0.0545, 0.062}, {100, 1, 0.0545, 0.062}, {30, 0, 0.0367, 0.0649}, {0, 0, 0.0367, 0.0649},
      {69, 0.65, 0.0367 + 0.65 * 0.0178, 0.0649 - 0.65 * 0.0029}, {std::nan(""), 1 / 3.0, 0.0367 + 0.0178 / 3, 0.0649 - 0.0029 / 3},
  };
  for (const Case& c : cases) {
    const TuringParams p = turingParams(c.harmony);
    EXPECT_NEAR(p.mix, c.mix, 1e-12) << c.harmony;
    EXPECT_NEAR(p.F, c.F, 1e-12) << c.harmony;
    EXPECT_NEAR(p.k, c.k, 1e-12) << c.harmony;
  }
  // 68 gives 38 / 60 ≈ 0.633, so the region threshold lies between 0.633 and 0.65.
  EXPECT_GE(turingParams(69).mix, TURING_REGION_MIX);
  EXPECT_LT(turingParams(68).mix, TURING_REGION_MIX);
}

TEST(TuringSeeding, DiscOrbitsKeepTheSquareSymmetry) {
  struct Case { int G, discs; };
  for (const Case c : {Case{96, 8}, Case{112, 8}, Case{128, 12}, Case{160, 16}}) {
    // Disc counts per grid side: 96 and 112 give 8, 128 gives 12, and 160 gives 16.
    EXPECT_EQ(turingDiscCount(c.G), c.discs);
    for (const bool silent : {true, false}) {
      ChladniPlate plate;
      plate.setSound(silent ? std::vector<Peak>{} : std::vector<Peak>{{333, 1}}, 1);
      const auto E = plate.energyGrid(c.G, 0);
      const double mx = *std::max_element(E.begin(), E.end());
      // The spots are checked on a silent plate and on a ringing plate alike.
      const auto spots = turingNodalSpots(E, c.G, mx);
      EXPECT_EQ(static_cast<int>(spots.size()), c.discs) << c.G;
      const auto has = [&](int i, int j) {
        return std::find(spots.begin(), spots.end(), std::array<int, 2>{i, j}) != spots.end();
      };
      for (const auto& s : spots) {
        // Each spot's transpose and both of its mirrors must also be spots.
        EXPECT_TRUE(has(s[1], s[0]));
        EXPECT_TRUE(has(c.G - 1 - s[0], s[1]));
        EXPECT_TRUE(has(s[0], c.G - 1 - s[1]));
      }
      for (std::size_t a = 0; a < spots.size(); ++a)
        for (std::size_t b = a + 1; b < spots.size(); ++b) {
          int dx = std::abs(spots[a][0] - spots[b][0]), dy = std::abs(spots[a][1] - spots[b][1]);
          // Distances wrap around the grid edges, since the minimum of d and G − d is used.
          dx = std::min(dx, c.G - dx);
          dy = std::min(dy, c.G - dy);
          // Spots stay at least 20 · G / 128 cells apart, for example 20 at G = 128 and 25 at G =
          // 160.
          EXPECT_GE(dx * dx + dy * dy, (20.0 * c.G / 128) * (20.0 * c.G / 128));
        }
    }
  }
}

TEST(TuringSeeding, HarmonyChoosesLinesOrDiscs) {
  struct Case { double harmony; bool discs; };
  for (const Case c : {Case{90, false}, Case{69, false}, Case{68, true}, Case{30, true}}) {
    ChladniPlate plate;
    plate.setSound(std::vector<Peak>{{333, 1}}, 1);
    TuringView view(plate);
    // Tier 2 gives a 128 grid, which matches the stride used in the tier-change test.
    view.frame(2, 0, c.harmony, 1, false);
    EXPECT_EQ(view.seedState().discs, c.discs) << c.harmony;
    const int G = view.side();
    const auto E = plate.energyGrid(G, 0);
    const double mx = *std::max_element(E.begin(), E.end());
    std::size_t seeded = 0;
    for (std::size_t k = 0; k < view.mask().size(); ++k) {
      seeded += view.mask()[k];
      // In line mode the mask marks exactly the cells below 6 % of the peak energy.
      if (!c.discs) EXPECT_EQ(view.mask()[k] != 0, E[k] < 0.06 * mx);
    }
    const double share = static_cast<double>(seeded) / static_cast<double>(G * G);
    // In disc mode, 12 discs of 29 cells each are seeded, which matches turingDiscCount(128).
    if (c.discs) EXPECT_NEAR(share, 12 * 29.0 / (G * G), 1e-9);
    else EXPECT_GT(share, 0.05);
  }
}

TEST(TuringGrowth, TierChangeKeepsThePattern) {
  ChladniPlate plate;
  plate.setSound(std::vector<Peak>{{333, 1}}, 1);
  TuringView view(plate);
  // 30 frames at tier 2 give the pattern time to grow before the copy of v is taken.
  for (int f = 0; f < 30; ++f) view.frame(2, f / 60.0, 90, 1, false);
  const std::vector<float> v(view.v().begin(), view.v().end());
  view.allocate(96);
  for (int j = 0; j < 96; ++j)
    for (int i = 0; i < 96; ++i)
      ASSERT_EQ(view.v()[static_cast<std::size_t>(j * 96 + i)], v[static_cast<std::size_t>((j * 128 / 96) * 128 + i * 128 / 96)]);
}

TEST(TuringGrowth, ToneReseedsAtOnceFileWaitsFiveSeconds) {
  ChladniPlate plate;
  plate.setSound(std::vector<Peak>{{333, 1}}, 1);
  TuringView tone(plate);
  tone.frame(0, 1, 90, 1, false);
  plate.setSound(std::vector<Peak>{{162, 1}}, 2);
  // With the last argument false, a new version reseeds on that very frame, and seedTime records
  // 1.1.
  tone.frame(0, 1.1, 90, 2, false);
  EXPECT_EQ(tone.seedState().version, 2);
  EXPECT_DOUBLE_EQ(tone.seedState().seedTime, 1.1);

  TuringView file(plate);
  file.frame(0, 1, 90, 2, true);
  plate.setSound(std::vector<Peak>{{333, 1}}, 3);
  // With the last argument true, the version-3 sound arriving 2 s after the seed at t = 1 is not
  // yet taken.
  file.frame(0, 3, 90, 3, true);
  EXPECT_EQ(file.seedState().version, 2);
  // At t = 6, 5 s after the last seed, the pending version is taken.
  file.frame(0, 6, 90, 3, true);
  EXPECT_EQ(file.seedState().version, 3);
  // The loop time going backwards also reseeds.
  plate.setSound(std::vector<Peak>{{162, 1}}, 4);
  // Time 2 is earlier than the last frame's time 6, so the reseed happens at once.
  file.frame(0, 2, 90, 4, true);
  EXPECT_EQ(file.seedState().version, 4);
}

TEST(TuringGrowth, DyingPatternIsRenucleatedWithinHalfASecond) {
  ChladniPlate plate;
  plate.setSound(std::vector<Peak>{{333, 1}}, 1);
  TuringView view(plate);
  view.frame(0, 0, 90, 1, false);
  // Wipe the growth out by hand.
  std::fill(view.u().begin(), view.u().end(), 1.f);
  // u = 1 and v = 0 everywhere leaves no pattern to grow from.
  std::fill(view.v().begin(), view.v().end(), 0.f);
  double t = 0;
  bool revived = false;
  for (int f = 1; f <= 30 && !revived; ++f) {
    t = f / 60.0;
    view.frame(0, t, 90, 1, false);
    revived = std::any_of(view.v().begin(), view.v().end(), [](float v) { return v > 0.5f; });
  }
  EXPECT_TRUE(revived);
  EXPECT_LE(t, 0.5);
  // The revival seeds discs even though harmony 90 alone would choose lines.
  EXPECT_TRUE(view.seedState().discs);
}

TEST(TuringGrowth, PatternGrowsAndColoursByV) {
  ChladniPlate plate;
  plate.setSound(std::vector<Peak>{{440, 2}}, 1);
  TuringView view(plate);
  for (int f = 0; f < 200; ++f) view.frame(2, f / 60.0, 90, 1, false);
  // After 200 frames, more than 2 % of the grid must be alive.
  EXPECT_GT(view.alive(), 0.02);
  const auto& table = turingColourTable();
  EXPECT_EQ(table[0], 0xff170f0bu);  // the background (11, 15, 23)
  EXPECT_EQ(table[255], 0xffd8eaf3u);  // sand (243, 234, 216)
  for (std::size_t k = 0; k < view.v().size(); ++k) {
    // Each pixel indexes the table by floor(640 · v), clamped to [0, 255], so any v of about 0.4
    // or more takes the last entry.
    const int q = std::clamp(static_cast<int>(std::floor(640.f * view.v()[k])), 0, 255);
    ASSERT_EQ(view.pixels()[k], table[static_cast<std::size_t>(q)]);
  }
}

}  // namespace
}  // namespace ondaleum::views
