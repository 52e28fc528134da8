// The live analysis on spectra shaped like the analyser's: a Gaussian main
// lobe per sine over a −120 dB floor, 8192-point bins.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/live.hpp"

namespace ondaleum::core {
namespace {

struct Sine {
  double f;
  double a;
};

// Sums power (a²) over all sines, so overlapping lobes add before conversion to dB. Bin k is
// centred on k·binHz with a width parameter of 0.9 bins, and 4096 bins cover half of an 8192-point
// transform.
std::vector<float> spectrum(const std::vector<Sine>& sines, double binHz) {
  std::vector<float> db(4096);
  for (std::size_t k = 0; k < db.size(); ++k) {
    double p = 1e-12;
    for (const Sine& s : sines) {
      const double d = (static_cast<double>(k) * binHz - s.f) / (0.9 * binHz);
      p += s.a * s.a * std::exp(-d * d);
    }
    db[k] = static_cast<float>(10 * std::log10(p));
  }
  return db;
}

// About 5.86 Hz per bin.
constexpr double kBin = 48000.0 / 8192;

TEST(LiveAnalysis, PitchClassesPairAndRatio) {
  struct Case {
    const char* what;
    std::vector<Sine> sines;
    double a4;
    std::vector<int> pcs;
    double f1, f2;
    int p, q;
  };
  // At A4 = 440, 452 Hz is A +47 cents and reads as pitch class 9. At 432, 1200·log2(452/432) ≈ 78
  // cents, which rounds up to B♭, pitch class 10.
  const Case cases[] = {
      {"a steady A", {{440, 0.5}}, 440, {9}, 440, 440, 1, 1},
      {"A and E", {{440, 0.5}, {660, 0.4}}, 440, {9, 4}, 440, 660, 3, 2},
      {"452 Hz at A4 = 440", {{452, 0.5}}, 440, {9}, 452, 452, 1, 1},
      {"452 Hz at A4 = 432", {{452, 0.5}}, 432, {10}, 452, 452, 1, 1},
  };
  for (const Case& c : cases) {
    LiveAnalysis live;
    const LiveFrame& r = live.frame(spectrum(c.sines, kBin), kBin, c.a4, 1.0, 0);
    ASSERT_TRUE(r.sound) << c.what;
    std::vector<int> pcs;
    for (const LivePitchClass& p : r.pcs) pcs.push_back(p.pc);
    EXPECT_EQ(pcs, c.pcs) << c.what;
    EXPECT_EQ(r.pcs[0].w, 1) << c.what;
    EXPECT_NEAR(r.f1, c.f1, 0.5) << c.what;
    EXPECT_NEAR(r.f2, c.f2, 0.5) << c.what;
    ASSERT_TRUE(r.ratio) << c.what;
    EXPECT_EQ(r.ratio->p, c.p) << c.what;
    EXPECT_EQ(r.ratio->q, c.q) << c.what;
    EXPECT_TRUE(r.bump) << c.what;
  }
}

// At 660.1 Hz the beat 2·660.1 − 3·440 = 0.2 Hz is under the limit and reads as 0. At 661 Hz it is
// 2 Hz and is reported.
TEST(LiveAnalysis, BeatsBelowThePeakErrorReadAsNone) {
  // 3:2 at 48 kHz: the limit is 0.01 · binHz · 5 ≈ 0.293 Hz.
  for (const auto& [f2, beats] : {std::pair{660.1, false}, std::pair{661.0, true}}) {
    LiveAnalysis live;
    const LiveFrame& r = live.frame(spectrum({{440, 0.5}, {f2, 0.5}}, kBin), kBin, 440, 1.0, 0);
    ASSERT_TRUE(r.ratio);
    if (beats) EXPECT_NEAR(r.beatHz, 2 * f2 - 3 * 440, 0.2);
    else EXPECT_EQ(r.beatHz, 0);
  }
}

// The first frame takes its score whole. Later frames move toward the new score by k = 1 −
// e^(−Δt/0.6), so after 0.1 s k ≈ 0.154. A fresh analyser gives the unsmoothed target to compare
// with.
TEST(LiveAnalysis, SmoothingSilenceAndRestart) {
  LiveAnalysis live;
  const auto fifth = spectrum({{440, 0.5}, {660, 0.5}}, kBin);
  const auto second = spectrum({{440, 0.5}, {466.16, 0.5}}, kBin);
  const double h1 = live.frame(fifth, kBin, 440, 1.0, 0).harmony;  // taken whole
  EXPECT_GT(h1, 60);
  // A minor second 0.1 s later moves the score only part of the way.
  const LiveFrame& r = live.frame(second, kBin, 440, 1.1, h1);
  LiveAnalysis fresh;
  const double whole = fresh.frame(second, kBin, 440, 0, h1).harmony;
  const double k = 1 - std::exp(-0.1 / 0.6);
  EXPECT_NEAR(r.harmony, h1 + k * (whole - h1), 1e-9);
  // Silence: no sound, nothing else reported.
  const LiveFrame& quiet = live.frame(spectrum({}, kBin), kBin, 440, 1.2, r.harmony);
  EXPECT_FALSE(quiet.sound);
  EXPECT_TRUE(quiet.peaks.empty());
  EXPECT_FALSE(quiet.bump);
  // After a seek the first frame takes the new sound whole.
  live.restart();
  // After restart the next frame is again taken whole, despite the earlier history.
  EXPECT_NEAR(live.frame(second, kBin, 440, 1.3, h1).harmony, whole, 1e-9);
}

TEST(LiveAnalysis, VersionBumpsOnlyOnNewContentAtMostThirtyTimesASecond) {
  LiveAnalysis live;
  const auto a = spectrum({{440, 0.5}}, kBin);
  const auto ae = spectrum({{440, 0.5}, {660, 0.5}}, kBin);
  EXPECT_TRUE(live.frame(a, kBin, 440, 1.0, 0).bump);
  EXPECT_FALSE(live.frame(a, kBin, 440, 1.2, 0).bump) << "same content";
  EXPECT_TRUE(live.frame(ae, kBin, 440, 1.3, 0).bump) << "a new strong peak";
  EXPECT_FALSE(live.frame(a, kBin, 440, 1.32, 0).bump) << "new content within 1/30 s";
  EXPECT_TRUE(live.frame(a, kBin, 440, 1.34, 0).bump) << "still new after 1/30 s";
  live.restart();
  EXPECT_TRUE(live.frame(a, kBin, 440, 1.5, 0).bump) << "a seek forgets the signature";
}

// strongest returns the frequency of the strongest peak in the given pitch class, taking the lower
// frequency on a tie. With −1, or a class with no peak, it returns the strongest peak overall.
TEST(LiveAnalysis, StrongestPrefersThePitchClassThenTheLowerPeak) {
  LiveAnalysis live;
  live.frame(spectrum({{220, 0.3}, {440, 0.3}, {660, 0.5}}, kBin), kBin, 440, 1, 0);
  const std::vector<Peak> peaks{{220, 0.3}, {440, 0.3}, {660, 0.5}};
  EXPECT_EQ(live.strongest(peaks, 9), 220) << "two A peaks of equal amplitude: the lower";
  EXPECT_EQ(live.strongest(peaks, -1), 660);
  EXPECT_EQ(live.strongest(peaks, 0), 660) << "no C: the strongest overall";
}

}  // namespace
}  // namespace ondaleum::core
