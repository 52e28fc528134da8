/*
 * Tests the partial model behind Wave Interference and Fourier Orbits. It checks which peaks are
 * kept and in what order, the direction and phase each one gets, the cut-off and taper at the
 * lowest grid tier, and how rms and gain follow the level passed in.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "views/measure/wave_model.hpp"

namespace ondaleum::views::measure {
namespace {

// Lists the model's wave frequencies in stored order, so they can be compared with an expected
// list.
std::vector<double> freqs(const PartialModel& m) {
  std::vector<double> out;
  for (const auto& w : m.waves) out.push_back(w.f);
  return out;
}

TEST(PartialModel, SelectsTheSixStrongestInFrequencyOrder) {
  // Seven valid peaks: the weakest goes; of two equal amplitudes the lower
  // frequency ranks first.
  const std::vector<WavePeak> peaks = {{100, 0.9}, {200, 0.8}, {300, 0.2}, {400, 0.7}, {500, 0.2},
                                     {600, 0.6}, {700, 0.5}, {NAN, 1},   {50, 0},    {-9, 1}};
  const PartialModel m = prepareOrbit(peaks, NAN, false);
  // 300 Hz and 500 Hz tie at 0.2; the lower one ranks first, so 500 Hz loses the sixth slot. The
  // NaN, zero-amplitude and negative peaks are dropped as well.
  EXPECT_EQ(freqs(m), (std::vector<double>{100, 200, 300, 400, 600, 700}));
  for (std::size_t j = 0; j < m.waves.size(); ++j) EXPECT_DOUBLE_EQ(m.waves[j].phase, j * M_PI / 7);
  // Wave 1 points at one golden angle, π(3 − √5) ≈ 2.40 rad.
  EXPECT_NEAR(std::atan2(m.waves[1].dy, m.waves[1].dx), M_PI * (3 - std::sqrt(5.0)), 1e-12);
}

TEST(PartialModel, LowestTierCutsOffAndTapers) {
  const double cut = cutoffHz(fallbackGridSide(0));
  // Tier 0's grid side is 96, so the cut-off is 343·95/16 ≈ 2036.6 Hz. 2100 Hz lies above it and
  // drops out.
  EXPECT_NEAR(cut, 343 * 95 / 16.0, 1e-9);
  const std::vector<WavePeak> peaks = {{2100, 1}, {1900, 0.9}, {200, 0.8}, {300, 0.7}, {400, 0.6}, {500, 0.5}, {600, 0.4}};
  const PartialModel m = prepareInterference(peaks, cut, NAN, false);
  EXPECT_EQ(freqs(m), (std::vector<double>{200, 300, 400, 500, 600, 1900}));
  // 1900 Hz sits in the top 15 % below the cut-off: (2036.6 − 1900)/(0.15·2036.6) ≈ 0.447. The
  // smoothstep 0.447²·(3 − 2·0.447) ≈ 0.42 then scales its 0.9 weight.
  const double edge = (cut - 1900) / (0.15 * cut);
  EXPECT_NEAR(edge, 0.447, 0.001);
  EXPECT_NEAR(m.waves.back().a / 0.9, 0.42, 0.005);
  // 200 Hz is far below the taper band, so its weight is unchanged.
  EXPECT_EQ(m.waves.front().a, 0.8);
  // Fourier Orbits applies no cut-off.
  EXPECT_EQ(prepareOrbit(peaks, NAN, false).waves.back().f, 2100);
}

TEST(PartialModel, LevelAndGain) {
  const std::vector<WavePeak> peaks = {{440, 0.3}, {660, 0.4}};
  struct Case {
    double rms;
    bool silent;
    std::size_t waves;
    double wantRms, wantGain;
  };
  // Each row gives the rms passed in and the silent flag, then the expected wave count, rms and
  // gain. 0.05 gives 1 − e^(−0.45) ≈ 0.362. NaN falls back to √((0.3² + 0.4²)/2) ≈ 0.354. −1 is
  // clamped to 0 but keeps both waves.
  const Case cases[] = {
      {0.05, false, 2, 0.05, 0.362},
      {0.12, false, 2, 0.12, 0.660},
      {0.3, false, 2, 0.3, 0.933},
      {NAN, false, 2, std::sqrt(0.25 / 2), 1 - std::exp(-9 * std::sqrt(0.125))},
      {0, false, 0, 0, 0},
      {0.2, true, 0, 0.2, 0},
      {-1, false, 2, 0, 0},
  };
  for (const auto& c : cases) {
    const PartialModel m = prepareInterference(peaks, INFINITY, c.rms, c.silent);
    EXPECT_EQ(m.waves.size(), c.waves) << c.rms;
    EXPECT_NEAR(m.rms, c.wantRms, 1e-12) << c.rms;
    EXPECT_NEAR(m.gain, c.wantGain, 0.0005) << c.rms;
  }
  const PartialModel m = prepareInterference(peaks, INFINITY, NAN, false);
  EXPECT_NEAR(m.sum, 0.7, 1e-12);
  EXPECT_NEAR(m.power, 0.25, 1e-12);
}

}  // namespace
}  // namespace ondaleum::views::measure
