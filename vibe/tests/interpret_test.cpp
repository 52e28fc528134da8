/*
 * Tests interpret() and the whole-track accumulator. Records are built either from analytic peaks
 * or directly with a chosen level, centroid and flux, and ingredients() inverts the calibration so
 * a case can name exact 0..1 values. The cases check scores, band labels, emotion words and reason
 * sentences at band edges, under each harmony qualifier, for silence and missing level, and for
 * duration-weighted summaries with unavailable time, silent input or no accumulator.
 */
#include "vibe/interpret.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

namespace ondaleum::vibe {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

using Words = std::vector<std::string>;

// Builds a waveform-measured record and marks it silent at or below −70 dBFS, the threshold the
// silence reason names.
AudioFeatures measured(double rmsDb, double centroid, double flux) {
  AudioFeatures f;
  f.available = true;
  f.levelMeasured = true;
  f.silenceBasis = SilenceBasis::Waveform;
  f.rmsDb = rmsDb;
  f.rms = std::pow(10, rmsDb / 20);
  f.centroidHz = centroid;
  f.flux = flux;
  f.silent = rmsDb <= -70;
  return f;
}

// The ingredients' inverse: a record that calibrates to exactly L, B, C.
AudioFeatures ingredients(double L, double B, double C) {
  // Level runs linearly from −60 dB (0) to −12 dB (1), and brightness logarithmically from 150 Hz
  // (0) to 150·40 = 6000 Hz (1). Change passes straight through as flux. For example, L = 0.5
  // gives −36 dB and B = 0.5 gives about 949 Hz.
  return measured(-60 + 48 * L, 150 * std::pow(40, B), C);
}

// The default C4–G4 fifth, either as two pure sines or with six harmonics per note at amplitude
// 1/k.
std::vector<core::Peak> defaultInterval(bool harmonics) {
  const double c4 = 440 * std::pow(2, (60 - 69) / 12.0);
  const double g4 = c4 * std::pow(2, 7 / 12.0);
  std::vector<core::Peak> peaks;
  for (double f : {c4, g4}) {
    for (int k = 1; k <= (harmonics ? 6 : 1); ++k) peaks.push_back({k * f, 1.0 / k});
  }
  return peaks;
}

TEST(Interpret, DefaultIntervalPreview) {
  // Uses the same peak search as the feature tests, so the harmonic record is built at gain
  // 0.12/peak.
  double peak = 0;
  for (int j = 0; j < 4096; ++j) {
    double v = 0;
    for (int k = 1; k <= 6; ++k) v += std::sin(2 * std::numbers::pi * k * j / 4096) / k;
    peak = std::max(peak, std::fabs(v));
  }
  const Harmony settled{.score = 86, .roughness = 0.14};
  const AudioFeatures harm = analyticFeatures(defaultInterval(true), 0.12 / peak);
  const Interpretation h = interpret(&harm, &settled);
  EXPECT_NEAR(h.level, 0.815, 0.001);
  EXPECT_NEAR(h.brightness, 0.346, 0.001);
  EXPECT_EQ(h.change, 0);
  // Worked score: 100·(0.70·0.815 + 0.20·0.346 + 0) ≈ 63.97, which rounds to 64 and falls in the
  // balanced band.
  EXPECT_EQ(h.score, 64);
  EXPECT_EQ(h.label, "Balanced vibe");
  EXPECT_EQ(h.emotions, (Words{"Focused", "Settled"}));
  EXPECT_EQ(h.reason,
            "Louder level, moderate spectral brightness, and little spectral change suggest moderate arousal. "
            "Lower spectral roughness may suggest a settled feeling.");
  EXPECT_TRUE(h.available);
  EXPECT_EQ(h.calibration, CALIBRATION_NOTE);

  // Pure sines lose the harmonics' brightness. Level is (−18.42 + 60)/48 ≈ 0.866, so
  // 100·(0.70·0.866 + 0.20·0.211) ≈ 64.9, which rounds up to the high threshold.
  const AudioFeatures sine = analyticFeatures(defaultInterval(false));
  const Interpretation s = interpret(&sine, &settled);
  EXPECT_NEAR(s.brightness, 0.211, 0.001);
  EXPECT_EQ(s.score, 65);  // exactly at the high threshold
  EXPECT_EQ(s.label, "High vibe");
  // With a high band, the roughness 0.14 supplies the settled sentence even though a score is also
  // present.
  EXPECT_EQ(s.emotions, (Words{"Energized", "Uplifting"}));
  EXPECT_EQ(s.reason,
            "Louder level, a darker spectrum, and little spectral change suggest higher arousal. "
            "Lower spectral roughness may suggest a settled feeling.");
}

TEST(Interpret, HarmonyQualifiers) {
  // Ingredients 0.5, 0.5 and 0.2 give 100·(0.35 + 0.10 + 0.02) = 47, a balanced score for every
  // case below.
  const AudioFeatures f = ingredients(0.5, 0.5, 0.2);  // balanced
  struct Case {
    Harmony harmony;
    Words emotions;
    std::string sentence;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // When roughness is present it overrides the score: 0.45 reads as tense even at score 90, 0.38
  // as intermediate even at score 10, and 0.19 as settled. Without roughness, 39 is tense, 55
  // mixed and 70 settled. With neither, the words fall back to Engaged and Reflective.
  const std::vector<Case> cases{
      {{.score = 39}, {"Suspenseful", "Restless"}, "Lower harmonic agreement may suggest tension."},
      {{.score = 70}, {"Focused", "Settled"}, "Higher harmonic agreement may suggest a settled feeling."},
      {{.score = 55}, {"Engaged", "Reflective"}, "Mixed harmonic agreement leaves the mood open."},
      {{.score = 90, .roughness = 0.45}, {"Suspenseful", "Restless"}, "Higher spectral roughness may suggest tension."},
      {{.score = 10, .roughness = 0.38}, {"Engaged", "Reflective"}, "Intermediate spectral roughness adds some tension."},
      {{.score = nan, .roughness = 0.19}, {"Focused", "Settled"},
       "Lower spectral roughness may suggest a settled feeling."},
      {{}, {"Engaged", "Reflective"}, "Harmonic agreement is unavailable; mood associations are less specific."},
  };
  for (const Case& c : cases) {
    const Interpretation v = interpret(&f, &c.harmony);
    EXPECT_EQ(v.score, 47);
    EXPECT_EQ(v.emotions, c.emotions) << c.sentence;
    // Compares only the harmony sentence that follows the arousal sentence.
    EXPECT_EQ(v.reason.substr(v.reason.find("arousal. ") + 9), c.sentence);
  }
  EXPECT_EQ(interpret(&f).reason,
            "Moderate level, moderate spectral brightness, and changing spectral power suggest moderate arousal. "
            "Harmonic agreement is unavailable; mood associations are less specific.");
}

TEST(Interpret, BandsAndWordsAtTheirEdges) {
  struct Case {
    double L, B, C;
    int score;
    const char* label;
    Words emotions;  // with a tense score
  };
  // All-zero ingredients give 0 and all-one ingredients give 100. Then 0.375, 0.1, 0 gives 26.25 +
  // 2 = 28.25, which rounds to 28 and is low, while 0.75, 0.7, 0.25 gives 52.5 + 14 + 2.5 = 69 and
  // is high. A tense score of 10 pairs low with Reflective, Uneasy and high with Intense, Urgent.
  for (const Case& c : {Case{0, 0, 0, 0, "Low vibe", {"Reflective", "Uneasy"}},
                        Case{1, 1, 1, 100, "High vibe", {"Intense", "Urgent"}},
                        Case{0.375, 0.1, 0, 28, "Low vibe", {"Reflective", "Uneasy"}},
                        Case{0.75, 0.7, 0.25, 69, "High vibe", {"Intense", "Urgent"}}}) {
    const AudioFeatures f = ingredients(c.L, c.B, c.C);
    const Harmony tense{.score = 10};
    const Interpretation v = interpret(&f, &tense);
    EXPECT_EQ(v.score, c.score);
    EXPECT_EQ(v.label, c.label);
    EXPECT_EQ(v.emotions, c.emotions);
  }
  const AudioFeatures loud = ingredients(0.75, 0.7, 0.25);
  const std::string high = "Louder level, a bright spectrum, and changing spectral power suggest higher arousal. ";
  EXPECT_EQ(interpret(&loud).reason.substr(0, high.size()), high);
  const AudioFeatures quiet = ingredients(0.25, 0.5, 0.1);
  const std::string low = "Quiet level, moderate spectral brightness, and little spectral change suggest lower arousal. ";
  // L = 0.25 reads as quiet, B = 0.5 as moderate and C = 0.1 as little change, whereas C = 0.25
  // above already reads as changing.
  EXPECT_EQ(interpret(&quiet).reason.substr(0, low.size()), low);
}

TEST(Interpret, SilenceAndMissingLevel) {
  EXPECT_EQ(interpret(nullptr).label, "Awaiting audio");
  EXPECT_EQ(interpret(nullptr).reason, "Play audio to measure acoustic energy.");

  const AudioFeatures at70 = measured(-70.0, 500, 0);
  const Interpretation s = interpret(&at70);
  EXPECT_EQ(s.label, "Silence");
  EXPECT_TRUE(s.silent);
  EXPECT_TRUE(s.available);
  EXPECT_TRUE(s.emotions.empty());
  // At exactly −70 dBFS the record is silent: the label is Silence, no words are given, yet
  // available stays true.
  EXPECT_EQ(s.reason, "No signal above the −70 dBFS waveform threshold. Emotional associations are withheld.");

  AudioFeatures above = measured(-69.9, 500, 0);
  above.silent = false;
  const Interpretation a = interpret(&above);
  EXPECT_EQ(a.label, "Low vibe");
  EXPECT_EQ(a.level, 0);
  // At −69.9 dB the record sounds but lies below the −60 dB level anchor, so level is 0 and the
  // score is 20·B. B = log₄₀(500/150) ≈ 0.326, which gives 7.
  EXPECT_EQ(a.score, static_cast<int>(std::floor(20 * std::log2(500.0 / 150) / std::log2(40.0) + 0.5)));

  // An −∞ level is silence even when the record does not say so.
  AudioFeatures minusInf = measured(-20, 500, 0);
  minusInf.rmsDb = -kInf;
  EXPECT_EQ(interpret(&minusInf).label, "Silence");

  std::vector<float> db(64, -40.0f);
  // A spectrum alone leaves the level unmeasured, so interpret reports Awaiting level and the
  // result is unavailable.
  const AudioFeatures spectral = measuredFeatures(db, 10, std::nullopt, nullptr);
  const Interpretation level = interpret(&spectral);
  EXPECT_EQ(level.label, "Awaiting level");
  EXPECT_FALSE(level.available);
  EXPECT_EQ(level.reason, "Waveform level is unavailable. Spectral shape alone cannot establish acoustic energy.");

  std::vector<float> floor(64, -95.0f);
  // With every bin at −95 dB the spectrum is below the −90 floor, so the record is silent on the
  // spectral basis and the reason names that fallback floor.
  const AudioFeatures quiet = measuredFeatures(floor, 10, std::nullopt, nullptr);
  EXPECT_EQ(interpret(&quiet).reason,
            "Spectrum is below the −90 dB fallback floor; waveform level is unavailable. Emotional associations "
            "are withheld.");
}

TEST(TrackSummary, SoundAndSilenceAverageByDuration) {
  TrackAccumulator acc = trackAccumulator();
  const AudioFeatures loud = measured(-12, 150, 0);  // L = 1, B = 0, C = 0 → 70, high
  const AudioFeatures quiet = measured(-80, 0, 0);
  // Six one-second loud frames and eight half-second silent frames give 10 analysed seconds, 6 of
  // them sounding.
  for (int i = 0; i < 6; ++i) accumulateTrack(&acc, &loud, 1.0);
  for (int i = 0; i < 8; ++i) accumulateTrack(&acc, &quiet, 0.5);
  // Ignored: no accumulator, bad durations.
  EXPECT_EQ(accumulateTrack(nullptr, &loud, 1.0), nullptr);
  // Zero, negative and non-finite durations are dropped, so the totals checked below stay at 10
  // and 6.
  for (double bad : {0.0, -1.0, kInf, std::numeric_limits<double>::quiet_NaN()}) accumulateTrack(&acc, &loud, bad);

  EXPECT_DOUBLE_EQ(acc.analyzedSeconds, 10);
  EXPECT_DOUBLE_EQ(acc.soundingSeconds, 6);
  EXPECT_DOUBLE_EQ(acc.bands.high, 6);
  EXPECT_DOUBLE_EQ(acc.bands.silent, 4);

  const TrackSummary s = trackSummary(&acc, nullptr, {});
  ASSERT_TRUE(s.score.has_value());
  // 42 is 70 × 6 s / 10 s: the silent seconds count in the average but add no energy, so they
  // dilute the loud ones.
  EXPECT_EQ(*s.score, 42);
  EXPECT_EQ(s.label, "Moderate energy");
  EXPECT_EQ(s.arousal, "Moderate possible arousal");
  EXPECT_DOUBLE_EQ(s.timeShares.high, 0.6);
  EXPECT_DOUBLE_EQ(s.timeShares.silent, 0.4);
  EXPECT_EQ(s.timeShares.unavailable, 0);
  EXPECT_DOUBLE_EQ(s.features.centroidHz, 150);  // sounding time only
  // The whole-track level is a power mean over analysed time: six seconds at 10^−1.2 in rms²
  // divided by ten seconds, about −14.2 dBFS.
  EXPECT_NEAR(*s.features.rmsDb, 10 * std::log10(6 * std::pow(10, -1.2) / 10), 1e-9);
  EXPECT_FALSE(s.silent);
  EXPECT_EQ(s.soundingSeconds, 6);
  EXPECT_EQ(s.emotions, (Words{"Engaged", "Reflective"}));
  EXPECT_EQ(s.reason,
            "The duration-weighted whole-track acoustic energy suggests moderate possible arousal. Harmonic "
            "agreement is unavailable; mood associations are less specific. Listening volume, hearing, attention, "
            "memory, and context can change the response; this does not measure the nervous system.");
}

TEST(TrackSummary, UnavailableTimeAndHarmony) {
  TrackAccumulator acc{};
  const AudioFeatures f = ingredients(0.5, 0.5, 0.2);
  accumulateTrack(&acc, &f, 10);
  const Harmony h{.score = 120, .roughness = 0.1, .coverage = 0.75};
  // A 12 s duration against 10 s analysed leaves an unavailable share of 2/12 = 1/6. The harmony
  // score of 120 is clamped to 100, and the given −∞ rmsDb replaces the accumulated mean.
  const TrackSummary s = trackSummary(&acc, &h, {.duration = 12.0, .rmsDb = -kInf});
  EXPECT_NEAR(s.timeShares.unavailable, 1.0 / 6, 1e-12);
  EXPECT_EQ(*s.harmonyScore, 100);
  EXPECT_EQ(s.harmonyCoverage, 0.75);
  EXPECT_EQ(*s.features.rmsDb, -kInf);
  EXPECT_EQ(s.emotions, (Words{"Focused", "Settled"}));
  const std::string tail = " Some waveform frames were unavailable and are excluded from the score.";
  ASSERT_GT(s.reason.size(), tail.size());
  EXPECT_EQ(s.reason.substr(s.reason.size() - tail.size()), tail);

  // A frame without a level is unavailable time, never energy.
  AudioFeatures noLevel = f;
  noLevel.rmsDb.reset();
  accumulateTrack(&acc, &noLevel, 2);
  EXPECT_EQ(acc.unavailableSeconds, 2);
  EXPECT_EQ(acc.analyzedSeconds, 10);
}

TEST(TrackSummary, EmptyAndSilentSummaries) {
  // A null accumulator means no analysed time, so there is no score, no words and no level.
  const TrackSummary e = trackSummary(nullptr, nullptr, {});
  EXPECT_EQ(e.label, "Unavailable");
  EXPECT_FALSE(e.score.has_value());
  EXPECT_TRUE(e.emotions.empty());
  EXPECT_EQ(e.arousal, "No arousal estimate");
  EXPECT_EQ(e.reason, "No usable waveform frames are available; possible feelings are withheld.");
  EXPECT_FALSE(e.features.rmsDb.has_value());

  TrackAccumulator acc{};
  const AudioFeatures quiet = measured(-90, 0, 0);
  accumulateTrack(&acc, &quiet, 3);
  const Harmony h{.score = 80};
  // A −90 dB frame is silent, so the summary scores 0, drops the given harmony score and reports
  // all of its time as silent.
  const TrackSummary s = trackSummary(&acc, &h, {.duration = 3.0});
  EXPECT_EQ(s.label, "Silence");
  EXPECT_TRUE(s.silent);
  EXPECT_EQ(*s.score, 0);
  EXPECT_FALSE(s.harmonyScore.has_value());
  EXPECT_TRUE(s.emotions.empty());
  EXPECT_EQ(s.reason, "The analyzed mono signal remains at or below −70 dBFS; possible feelings are withheld.");
  EXPECT_EQ(*s.features.rmsDb, -kInf);  // silent frames add no square
  EXPECT_EQ(s.timeShares.silent, 1);
}

}  // namespace
}  // namespace ondaleum::vibe
