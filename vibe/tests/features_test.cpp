/*
 * Unit tests for the numeric helpers and the two feature builders. measuredFeatures takes a dB
 * spectrum, a bin width, an optional waveform and an optional previous record. analyticFeatures
 * builds a record from sine peaks and an optional gain. The cases cover the silence rules, the
 * handling of non-finite or out-of-range input, when flux compares two frames, and worked levels
 * and centroids for the C4–G4 interval.
 */
#include "vibe/features.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

namespace ondaleum::vibe {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Builds a flat spectrum of n bins, all at the same dB value.
std::vector<float> spectrum(std::size_t n, float fill) { return std::vector<float>(n, fill); }

TEST(FeatureHelpers, NumberAndClamp) {
  EXPECT_TRUE(isNumber(0));
  EXPECT_TRUE(isNumber(-1e300));
  EXPECT_FALSE(isNumber(kInf));
  EXPECT_FALSE(isNumber(-kInf));
  EXPECT_FALSE(isNumber(kNaN));
  EXPECT_EQ(clampNumber(0.5), 0.5);
  EXPECT_EQ(clampNumber(2), 1);
  EXPECT_EQ(clampNumber(-2), 0);
  EXPECT_EQ(clampNumber(kNaN, 3, 9), 3);
  EXPECT_EQ(clampNumber(kInf, 3, 9), 3);  // non-finite always maps to the lower bound
  EXPECT_EQ(clampNumber(-kInf, -5, 9), -5);
  EXPECT_EQ(clampNumber(50, 0, 100), 50);
}

// A waveform of zeros gives rms 0 and a level of −∞. Silence is then judged from the waveform even
// though the spectrum sits at −20 dB, and every spectral cue comes out as zero.
TEST(MeasuredFeatures, ZeroWaveformIsSilentOnTheWaveformBasis) {
  const std::vector<float> db = spectrum(16, -20.0f);
  const std::vector<float> wave(64, 0.0f);
  const AudioFeatures r = measuredFeatures(db, 10, std::span<const float>(wave), nullptr);
  ASSERT_TRUE(r.rms.has_value());
  EXPECT_EQ(*r.rms, 0);
  EXPECT_EQ(*r.rmsDb, -kInf);
  EXPECT_TRUE(r.silent);
  EXPECT_TRUE(r.available);
  EXPECT_EQ(r.silenceBasis, SilenceBasis::Waveform);
  EXPECT_EQ(r.centroidHz, 0);
  EXPECT_EQ(r.bassPercent, 0);
  EXPECT_EQ(r.flux, 0);
  for (double p : r.power) EXPECT_EQ(p, 0);
}

TEST(MeasuredFeatures, SpectralFloorDecidesSilenceWithoutAWaveform) {
  struct Case {
    float loudest;
    bool silent;
  };
  // Without a waveform the loudest bin decides silence. At or below −90 dB counts as silent, so
  // −90 itself is silent, −89.9 is not, and −120 is.
  for (const Case c : {Case{-90.0f, true}, Case{-89.9f, false}, Case{-120.0f, true}}) {
    std::vector<float> db = spectrum(32, -200.0f);
    db[7] = c.loudest;
    const AudioFeatures r = measuredFeatures(db, 10, std::nullopt, nullptr);
    EXPECT_TRUE(r.available);
    EXPECT_EQ(r.silent, c.silent) << c.loudest;
    EXPECT_FALSE(r.levelMeasured);
    EXPECT_EQ(r.silenceBasis, SilenceBasis::SpectralFloor);
    EXPECT_FALSE(r.rms.has_value());
    EXPECT_FALSE(r.rmsDb.has_value());
  }
}

TEST(MeasuredFeatures, NothingUsableIsUnavailable) {
  // With every bin at −∞ there is nothing to measure, so the record is unavailable but still
  // carries one power entry per bin.
  const std::vector<float> db = spectrum(32, -std::numeric_limits<float>::infinity());
  const AudioFeatures r = measuredFeatures(db, 10, std::nullopt, nullptr);
  EXPECT_FALSE(r.available);
  EXPECT_FALSE(r.silent);
  EXPECT_EQ(r.power.size(), 32u);

  // A bad bin width drops the spectral cues but keeps the waveform level.
  const std::vector<float> wave(8, 0.5f);
  for (double binHz : {0.0, -3.0, kNaN, kInf}) {
    const AudioFeatures w = measuredFeatures(spectrum(32, -10.0f), binHz, std::span<const float>(wave), nullptr);
    EXPECT_TRUE(w.available);
    EXPECT_EQ(*w.binHz, 0);
    EXPECT_EQ(w.centroidHz, 0);
    // A constant 0.5 waveform gives rms 0.5, about −6.02 dBFS, whatever happened to the spectral
    // side.
    EXPECT_NEAR(*w.rmsDb, 20 * std::log10(0.5), 1e-12);
  }
}

TEST(MeasuredFeatures, ZeroFrequencyBinAndWildValues) {
  // Bin 0 is ignored whatever it holds; bins above +60 dB count as +60.
  std::vector<float> db = spectrum(8, -std::numeric_limits<float>::infinity());
  db[0] = 100.0f;
  db[2] = 60.0f;
  db[4] = 100.0f;
  db[5] = std::numeric_limits<float>::quiet_NaN();
  const AudioFeatures r = measuredFeatures(db, 100, std::nullopt, nullptr);
  EXPECT_EQ(r.power[0], 0);
  // The power entries come out normalised: the 60 dB bin and the 100 dB bin (counted as +60) each
  // take half of the total.
  EXPECT_DOUBLE_EQ(r.power[2], 0.5);
  EXPECT_DOUBLE_EQ(r.power[4], 0.5);
  EXPECT_EQ(r.power[5], 0);
  // The centroid is the power-weighted mean of bins 2 and 4 at 100 Hz spacing: (200 + 400) / 2 =
  // 300 Hz.
  EXPECT_DOUBLE_EQ(r.centroidHz, 300);
  EXPECT_DOUBLE_EQ(r.bassPercent, 50);  // 200 Hz is bass, 400 Hz is not
}

TEST(MeasuredFeatures, LevelSkipsUnusableSamples) {
  const std::vector<float> wave{0.5f, -0.5f, std::numeric_limits<float>::quiet_NaN(), 2e6f,
                                std::numeric_limits<float>::infinity()};
  const AudioFeatures r = measuredFeatures(spectrum(4, -10.0f), 10, std::span<const float>(wave), nullptr);
  // Only the two ±0.5 samples count. The NaN, the 2e6 and the infinite sample are skipped, so rms
  // stays at exactly 0.5.
  EXPECT_DOUBLE_EQ(*r.rms, 0.5);
  EXPECT_TRUE(r.levelMeasured);
  EXPECT_EQ(r.silenceBasis, SilenceBasis::Waveform);
}

// Flux is measured against the previous record only when both have the same bin width and bin
// count and the previous one was not silent. In every other case, including the first frame, it is
// 0.
TEST(MeasuredFeatures, FluxComparesOnlyLikeWithLike) {
  const std::vector<float> wave(16, 0.25f);
  const std::span<const float> w(wave);
  std::vector<float> a = spectrum(16, -std::numeric_limits<float>::infinity());
  a[3] = -10.0f;
  std::vector<float> b = spectrum(16, -std::numeric_limits<float>::infinity());
  b[9] = -10.0f;
  const AudioFeatures first = measuredFeatures(a, 10, w, nullptr);
  EXPECT_EQ(first.flux, 0);
  EXPECT_EQ(measuredFeatures(a, 10, w, &first).flux, 0);     // identical spectra
  EXPECT_DOUBLE_EQ(measuredFeatures(b, 10, w, &first).flux, 1);  // all power moved to an empty bin
  EXPECT_EQ(measuredFeatures(b, 11, w, &first).flux, 0);     // other bin width
  std::vector<float> longer = b;
  longer.push_back(-10.0f);
  EXPECT_EQ(measuredFeatures(longer, 10, w, &first).flux, 0);  // other bin count

  const std::vector<float> zeros(16, 0.0f);
  const AudioFeatures quiet = measuredFeatures(a, 10, std::span<const float>(zeros), nullptr);
  ASSERT_TRUE(quiet.silent);
  EXPECT_EQ(measuredFeatures(b, 10, w, &quiet).flux, 0);  // previous was silent
}

TEST(AnalyticFeatures, WorkedValuesOfTheDefaultInterval) {
  // C4 is MIDI note 60 taken from A4 = 440 Hz, and G4 lies seven equal-tempered semitones above
  // it, the fifth.
  const double c4 = 440 * std::pow(2, (60 - 69) / 12.0);
  const double g4 = c4 * std::pow(2, 7 / 12.0);
  const std::vector<core::Peak> sines{{c4, 1}, {g4, 1}};
  const AudioFeatures s = analyticFeatures(sines);
  // At the default gain of 0.12 a unit peak contributes 0.12·√½ in rms. Two such peaks add in
  // power to exactly 0.12, which is 20·log10 0.12 ≈ −18.42 dBFS.
  EXPECT_NEAR(*s.rms, 0.12, 1e-12);
  EXPECT_NEAR(*s.rmsDb, -18.42, 0.01);
  EXPECT_NEAR(s.centroidHz, (c4 + g4) / 2, 1e-9);
  EXPECT_EQ(s.bassPercent, 0);
  EXPECT_EQ(s.source, FeatureSource::Analytic);
  // An analytic record has no power spectrum and no measured level, yet it still counts as
  // available.
  EXPECT_FALSE(s.hasPower);
  EXPECT_FALSE(s.levelMeasured);
  EXPECT_TRUE(s.available);

  // Six harmonics; the generator normalises the waveform to a peak of 1.
  double peak = 0;
  // Samples one period at 4096 points to find the peak of the six-harmonic sum. Dividing 0.12 by
  // that peak gives the gain that matches the generator's normalised waveform.
  for (int j = 0; j < 4096; ++j) {
    double v = 0;
    for (int k = 1; k <= 6; ++k) v += std::sin(2 * std::numbers::pi * k * j / 4096) / k;
    peak = std::max(peak, std::fabs(v));
  }
  std::vector<core::Peak> harm;
  for (double f : {c4, g4}) {
    for (int k = 1; k <= 6; ++k) harm.push_back({k * f, 1.0 / k});
  }
  const AudioFeatures h = analyticFeatures(harm, 0.12 / peak);
  EXPECT_NEAR(0.12 / peak, 0.0740, 5e-5);
  EXPECT_NEAR(*h.rmsDb, -20.9, 0.05);
  EXPECT_NEAR(h.centroidHz, 537, 0.5);
  EXPECT_EQ(h.bassPercent, 0);
}

TEST(AnalyticFeatures, UnisonAddsAmplitudesCoherently) {
  const std::vector<core::Peak> one{{300, 0.5}};
  const std::vector<core::Peak> unison{{300.005, 0.5}, {300, 0.5}};
  // Peaks only 0.005 Hz apart add as amplitudes rather than as powers, so the unison has twice the
  // rms of a single peak.
  EXPECT_DOUBLE_EQ(*analyticFeatures(unison).rms, 2 * *analyticFeatures(one).rms);  // energy ×4
  EXPECT_DOUBLE_EQ(analyticFeatures(unison).centroidHz, 300);
}

TEST(AnalyticFeatures, GainAndInvalidInput) {
  const std::vector<core::Peak> one{{100, 1}};
  const double unit = std::sqrt(0.5);
  struct Case {
    std::optional<double> gain;
    double expected;
  };
  // A gain of 100 is capped at 16. A negative, absent or NaN gain falls back to 0.12, and 0.5 is
  // used as given. Each result is scaled by √½, the rms of a unit-amplitude sine.
  for (const Case c : {Case{100.0, 16}, Case{-1.0, 0.12}, Case{std::nullopt, 0.12}, Case{kNaN, 0.12}, Case{0.5, 0.5}}) {
    EXPECT_DOUBLE_EQ(*analyticFeatures(one, c.gain).rms, c.expected * unit);
  }
  const AudioFeatures zero = analyticFeatures(one, 0.0);
  EXPECT_TRUE(zero.silent);
  EXPECT_EQ(*zero.rmsDb, -kInf);

  // Negative and NaN frequencies, zero amplitude, and amplitudes of 2e6 or infinity are all
  // rejected. Nothing remains, so the record is rms 0, −∞ dB and silent with centroid 0.
  const std::vector<core::Peak> junk{{-5, 1}, {kNaN, 1}, {100, 0}, {100, 2e6}, {100, kInf}};
  const AudioFeatures none = analyticFeatures(junk);
  EXPECT_EQ(*none.rms, 0);
  EXPECT_EQ(*none.rmsDb, -kInf);
  EXPECT_TRUE(none.silent);
  EXPECT_EQ(none.centroidHz, 0);
  // With equal peaks, 200 Hz counts as bass and 400 Hz does not, so the bass share is 50 %.
  EXPECT_DOUBLE_EQ(analyticFeatures(std::vector<core::Peak>{{200, 1}, {400, 1}}).bassPercent, 50);
}

}  // namespace
}  // namespace ondaleum::vibe
