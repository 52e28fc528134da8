/*
 * Tests logBands and heightOf. logBands spreads either measured spectrum bins or a list of tone
 * peaks over logarithmic bands, and reports the strongest band, the data source and a gain.
 * heightOf maps a band power to a bar height. Each case builds a Features record by hand and
 * checks the Snapshot fields a display reads.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "views/measure/bands.hpp"

namespace ondaleum::views::measure::bands {
namespace {

// Features that are present but not measured, with a NaN level; the first test expects input like
// this to be labelled analytic with gain 0.75.
Features analytic() {
  Features f;
  f.present = true;
  f.rmsDb = NAN;
  return f;
}

TEST(Bands, AnIdealToneSpreadsOverSixBands) {
  const std::vector<Peak> one = {{440, 1}};
  // A unison pair, two half-amplitude peaks 0.004 Hz apart, must give the same band powers as the
  // single 440 Hz peak.
  const std::vector<Peak> unison = {{440, 0.5}, {440.004, 0.5}};
  for (const auto* peaks : {&one, &unison}) {
    const Snapshot s = logBands(analytic(), *peaks);
    // Most of the tone lands in bands 31 and 32 (0.310 and 0.637), with small tails in bands 30
    // and 33.
    const double want[] = {0.000, 0.006, 0.310, 0.637, 0.048, 0.000};
    for (int j = 0; j < 6; ++j) EXPECT_NEAR(s.power[29 + j], want[j], 0.0006) << "band " << 29 + j;
    EXPECT_EQ(s.strongest, 32);
    EXPECT_NEAR(s.edges[32], 431, 0.5);
    EXPECT_NEAR(s.edges[33], 474, 0.5);
    // 452 Hz matches the geometric middle of band 32's edges, √(431·474) ≈ 452, not the tone's own
    // 440 Hz.
    EXPECT_EQ(std::lround(s.strongestHz), 452);
    EXPECT_EQ(s.source, Source::analytic);
    EXPECT_EQ(s.gain, 0.75);
  }
}

TEST(Bands, MeasuredPowerOutsideTheRangeCountsOnlyInTheTotal) {
  // Bins of 1 Hz: power at 19 Hz, 100 Hz and 21 kHz, equal parts.
  std::vector<double> power(21001, 0.0);
  power[19] = 1;
  power[100] = 1;
  power[21000] = 1;
  power[0] = 50;     // the DC bin is never counted
  power[500] = NAN;  // skipped
  power[600] = -1;   // skipped
  Features f;
  f.present = true;
  f.measured = true;
  f.rmsDb = -12;
  f.power = power;
  f.binHz = 1;
  // Only the 100 Hz bin lies inside the bands. The 19 Hz and 21 kHz bins still count in the total
  // of 3, so the bands sum to 1/3.
  const Snapshot s = logBands(f, {});
  double sum = 0;
  for (float v : s.power) sum += v;
  EXPECT_NEAR(sum, 1 / 3.0, 1e-6);
  EXPECT_NEAR(s.power[static_cast<std::size_t>(s.strongest)], 1 / 3.0, 1e-6);
  EXPECT_EQ(s.source, Source::measured);
  EXPECT_NEAR(s.gain, 1.0, 1e-12);  // (−12 + 70)/58
}

TEST(Bands, SilenceAndMissingDataAreTold) {
  struct Case {
    const char* name;
    Features f;
    std::vector<Peak> peaks;
    bool available, silent;
    Source source;
  };
  Features quiet = analytic();
  quiet.measured = true;
  quiet.rmsDb = -75;
  Features minusInf = quiet;
  minusInf.rmsDb = -std::numeric_limits<double>::infinity();
  Features off = analytic();
  off.availableFalse = true;
  Features flagged = analytic();
  flagged.silent = true;
  const std::vector<Peak> tone = {{440, 1}};
  const Case cases[] = {
      {"no record, no tones", Features{}, {}, false, true, Source::unavailable},
      {"no record, tones", Features{}, tone, true, false, Source::analytic},
      {"not available", off, tone, false, true, Source::unavailable},
      {"-75 dBFS", quiet, tone, true, true, Source::measured},
      {"-inf dBFS", minusInf, tone, true, true, Source::measured},
      {"silent flag", flagged, tone, true, true, Source::analytic},
      {"invalid peaks only", analytic(), {{NAN, 1}, {440, 2e6}, {-5, 1}}, true, true, Source::analytic},
  };
  for (const auto& c : cases) {
    const Snapshot s = logBands(c.f, c.peaks);
    EXPECT_EQ(s.available, c.available) << c.name;
    EXPECT_EQ(s.silent, c.silent) << c.name;
    EXPECT_EQ(s.source, c.source) << c.name;
    // The strongest band and its frequency are pinned only for silent cases, where −1 and 0 mark
    // that no band wins.
    if (c.silent) {
      EXPECT_EQ(s.strongest, -1) << c.name;
      EXPECT_EQ(s.strongestHz, 0) << c.name;
    }
  }
  // At −75 dBFS the measured formula would give (−75 + 70)/58, which is below zero; the expected
  // gain is 0.
  EXPECT_EQ(logBands(quiet, tone).gain, 0);
}

TEST(Bands, HeightsAndArguments) {
  // heightOf sends 0, negative and NaN powers to 0 and 1 to 1. Small powers are lifted: 0.01 gives
  // about 0.29 and 0.1 about 0.63.
  EXPECT_EQ(heightOf(0), 0);
  EXPECT_DOUBLE_EQ(heightOf(1), 1);
  EXPECT_NEAR(heightOf(0.01), 0.29, 0.005);
  EXPECT_NEAR(heightOf(0.1), 0.63, 0.005);
  EXPECT_EQ(heightOf(-1), 0);
  EXPECT_EQ(heightOf(NAN), 0);
  // With these arguments the snapshot still has 256 bands from 20 Hz to 20 kHz. Each edge is a
  // constant factor 1000^(1/256) ≈ 1.027 above the one before.
  const Snapshot s = logBands({}, {}, 1000, -1, 5);
  EXPECT_EQ(s.count, 256);
  EXPECT_EQ(s.edges.front(), 20);
  EXPECT_NEAR(s.edges.back(), 20000, 1e-6);
  EXPECT_NEAR(s.edges[1] / s.edges[0], std::pow(1000, 1 / 256.0), 1e-12);
}

}  // namespace
}  // namespace ondaleum::views::measure::bands
