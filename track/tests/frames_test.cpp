#include "track/frames.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

#include "core/consonance.hpp"

namespace ondaleum::track {
namespace {

TEST(RowMap, RowsAtBothEndsAndAboveTheLastBin) {
  const int n = 8192;
  const RowMap m = rowMapFor(n, 48000, 256, 40, 9000);
  const double binHz = 48000.0 / n;
  // Bottom row: narrower than a bin, interpolated at its geometric centre.
  const double lr = std::log(9000.0 / 40) / 256;
  const double kc = std::sqrt(40 * 40 * std::exp(lr)) / binHz;
  EXPECT_EQ(m.k0[255], m.k1[255]);
  EXPECT_EQ(m.k0[255], static_cast<int>(std::floor(kc)));
  EXPECT_NEAR(m.t[255], kc - std::floor(kc), 1e-6);
  // Top row: several bins, the bins whose centres lie inside it.
  EXPECT_GT(m.k1[0], m.k0[0]);
  EXPECT_EQ(m.k0[0], static_cast<int>(std::ceil(9000 * std::exp(-lr) / binHz)));
  EXPECT_EQ(m.k1[0], static_cast<int>(std::ceil(9000 / binHz)) - 1);
  for (int r = 0; r < 256; ++r) EXPECT_GE(m.k0[static_cast<std::size_t>(r)], 0);

  // At 8 kHz the bins end at 4 kHz: rows above have no data, rows below do.
  const RowMap low = rowMapFor(n, 8000, 256, 40, 9000);
  const double nyquistBin = n / 2 - 1;
  for (int r = 0; r < 256; ++r) {
    const int j = 255 - r;
    const double centre = 40 * std::exp((j + 0.5) * lr) / (8000.0 / n);
    EXPECT_EQ(low.k0[static_cast<std::size_t>(r)] < 0, centre >= nyquistBin - 1e-9) << r;
  }
  EXPECT_LT(low.k0[0], 0);
  EXPECT_GE(low.k0[255], 0);
}

TEST(FrameSchedule, CommonLengths) {
  struct Case {
    double seconds, rate;
    int hop;
    std::size_t frames, fpc, cols;
  };
  for (const Case& c : {Case{20, 48000, 512, 1875, 1, 1875}, Case{180, 44100, 2048, 3876, 1, 3876},
                        Case{600, 48000, 4096, 7032, 1, 7032}, Case{600, 96000, 4096, 14063, 2, 7032},
                        Case{1, 48000, 512, 94, 1, 94}}) {
    const auto L = static_cast<std::size_t>(c.seconds * c.rate);
    const FrameSchedule s = frameSchedule(L, 8192);
    EXPECT_EQ(s.hop, c.hop) << c.seconds << " s at " << c.rate;
    EXPECT_EQ(s.frames, c.frames);
    EXPECT_EQ(s.fpc, c.fpc);
    EXPECT_EQ(s.cols, c.cols);
    EXPECT_DOUBLE_EQ(frameCentre(s, 3, L, 8192), s.hop * 3.5);
    // The last frame is charged only for the samples it reaches.
    const double last = L - (c.frames - 1) * static_cast<double>(s.hop);
    EXPECT_DOUBLE_EQ(frameSeconds(s, c.frames - 1, L, c.rate), std::min<double>(s.hop, last) / c.rate);
  }
  // A file that fits in one frame gets exactly one, centred on its middle.
  for (std::size_t L : {std::size_t{8192}, std::size_t{4001}, std::size_t{1}}) {
    const FrameSchedule s = frameSchedule(L, 8192);
    EXPECT_EQ(s.frames, 1u);
    EXPECT_EQ(s.hop, 512);
    EXPECT_DOUBLE_EQ(frameCentre(s, 0, L, 8192), L / 2.0);
    EXPECT_DOUBLE_EQ(frameSeconds(s, 0, L, 48000), L / 48000.0);
  }
  EXPECT_EQ(frameSchedule(8193, 8192).frames, 17u);
}

TEST(PitchClass, NearestEqualTemperedClass) {
  struct Case {
    double f, a4;
    int pc;
  };
  for (const Case& c : {Case{440, 440, 9}, Case{261.6256, 440, 0}, Case{27.5, 440, 9}, Case{466.16, 440, 10},
                        Case{432, 432, 9}, Case{440, 432, 9}, Case{452.8, 440, 9}, Case{453.0, 440, 10},
                        Case{8.1758, 440, 0}}) {
    EXPECT_EQ(pitchClass(c.f, c.a4), c.pc) << c.f;
  }
}

TEST(TopPitchClasses, FifteenPercentRule) {
  struct Case {
    std::vector<float> ch;
    std::vector<int> pcs;
    std::vector<double> w;
  };
  const std::vector<Case> cases{
      {{0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0}, {9}, {1}},  // a pure tone
      {{1, 0, 0, 0, 0.15f, 0, 0, 0, 0, 0, 0, 0}, {0, 4}, {1, 0.15f}},
      {{1, 0, 0, 0, 0.149f, 0, 0, 0, 0, 0, 0, 0}, {0}, {1}},
      {{0, 0, 3, 0, 0, 0, 0, 3, 0, 0, 0, 0}, {2, 7}, {1, 1}},  // equal: lower class first
      {{1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0}, {0, 1, 2, 3}, {1, 1, 1, 1}},  // at most four
      {std::vector<float>(12, 0), {}, {}},
  };
  for (const Case& c : cases) {
    std::vector<float> padded(5, 9.0f);  // an offset into a longer array
    padded.insert(padded.end(), c.ch.begin(), c.ch.end());
    const TopPcs t = topPitchClasses(padded, 5);
    ASSERT_EQ(t.count, static_cast<int>(c.pcs.size()));
    for (int k = 0; k < t.count; ++k) {
      EXPECT_EQ(t.pc[static_cast<std::size_t>(k)], c.pcs[static_cast<std::size_t>(k)]);
      EXPECT_NEAR(t.w[static_cast<std::size_t>(k)], c.w[static_cast<std::size_t>(k)], 1e-7);
    }
  }
}

TEST(AcousticFrame, PriorIsResetBySilenceAndComparedOnlyWhenSounding) {
  const int n = 16;
  PriorSpectrum prior = priorSpectrum(n, 100);
  std::vector<double> a(n / 2 + 1, 0.0), b(n / 2 + 1, 0.0);
  a[2] = 4;
  a[0] = 1e9;  // DC and Nyquist are ignored
  a[8] = 1e9;
  b[5] = 4;
  const vibe::AudioFeatures first = acousticFrame(a, 100, -20.0, prior);
  EXPECT_EQ(first.flux, 0);  // nothing sounded before
  EXPECT_DOUBLE_EQ(first.centroidHz, 200);
  EXPECT_DOUBLE_EQ(first.bassPercent, 100);
  EXPECT_DOUBLE_EQ(*first.rms, 0.1);
  EXPECT_FALSE(first.hasPower);
  EXPECT_DOUBLE_EQ(acousticFrame(b, 100, -20.0, prior).flux, 1);  // all power moved
  EXPECT_DOUBLE_EQ(acousticFrame(b, 100, -20.0, prior).flux, 0);  // unchanged

  const vibe::AudioFeatures quiet = acousticFrame(a, 100, -75.0, prior);
  EXPECT_TRUE(quiet.silent);
  EXPECT_EQ(quiet.centroidHz, 0);
  EXPECT_EQ(acousticFrame(b, 100, -20.0, prior).flux, 0);  // first sound after silence

  const vibe::AudioFeatures none = acousticFrame(a, 100, std::nullopt, prior);
  EXPECT_FALSE(none.available);
  EXPECT_FALSE(none.rmsDb.has_value());
  EXPECT_EQ(acousticFrame(a, 100, -20.0, prior).flux, 0);

  const vibe::AudioFeatures zero = acousticFrame(a, 100, -std::numeric_limits<double>::infinity(), prior);
  EXPECT_TRUE(zero.available);
  EXPECT_TRUE(zero.silent);
  EXPECT_EQ(*zero.rms, 0);
}

TEST(Decibels, MatchesTheLibraryLogarithm) {
  std::vector<double> p;
  for (double v = 1e-29; v < 1e12; v *= 1.37) p.push_back(v);
  p.push_back(1e-30);
  p.push_back(0);
  p.push_back(std::numeric_limits<double>::quiet_NaN());
  std::vector<float> db(p.size());
  toDecibels(p.data(), 1.0, db.data(), p.size());
  std::size_t exact = 0;
  for (std::size_t k = 0; k + 3 < p.size(); ++k) {
    const float ref = static_cast<float>(10 * std::log10(p[k]));
    EXPECT_NEAR(db[k], ref, 1e-5 * std::max(1.0f, std::fabs(ref)));
    exact += db[k] == ref;
  }
  EXPECT_GE(exact, (p.size() - 3) * 99 / 100);  // the float result almost never moves
  for (std::size_t k = p.size() - 3; k < p.size(); ++k) EXPECT_EQ(db[k], -300.0f);
}

// Two seconds of A4 and E5 sines, analysed frame by frame as the scan does.
// The scan's peaks from powers must be exactly core::pickPeaks over the
// decibels of the same powers, including ties that only the rounding to
// float decibels creates, silent and NaN bins, and a loud bin whose
// neighbour is silent.
TEST(PeaksOfPower, SameAsPickPeaksOverTheDecibels) {
  const std::size_t bins = 4096;
  const double binHz = 48000.0 / 8192;
  const double scale = 1.0 / (8192.0 * 8192.0);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  std::uint64_t seed = 7;
  auto uniform = [&seed] {
    seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<double>(seed >> 11) / 9007199254740992.0;
  };
  // Noise over `floorDb` with a few partials `peakDb` above it.
  auto spectrum = [&](double floorDb, double peakDb) {
    std::vector<double> p(bins + 1);
    for (double& v : p) v = std::pow(10.0, (floorDb + 20 * uniform()) / 10) / scale;
    for (int h = 1; h <= 12; ++h) {
      const auto k = static_cast<std::size_t>(40 + 53.3 * h);
      for (int d = -3; d <= 3; ++d) p[k + d] = std::pow(10.0, (peakDb - 6.0 * d * d) / 10) / scale;
    }
    return p;
  };
  std::vector<std::vector<double>> cases;
  for (int i = 0; i < 20; ++i) cases.push_back(spectrum(-140 + 4 * i, -30 + i));
  {
    auto p = spectrum(-110, -20);
    p[200] = p[201] = p[199] * 4;  // a plateau: the right end counts
    p[300] = p[299] * (1 + 1e-12);  // equal only after rounding to float decibels
    p[400] = nan;
    p[401] = p[400 + 2] * 50;  // beside a NaN bin
    p[500] = 0;
    p[501] = 1e9;  // beside a silent bin: taken at its own bin
    p[600] = 1e9;
    p[601] = nan;  // NaN counts as silent on the right too
    cases.push_back(p);
  }
  {
    // A peak a hair above the loudest − 60 dB threshold still counts.
    std::vector<double> p(bins + 1, 1e-20 / scale);
    p[1000] = 1e-2 / scale;
    p[700] = 1e-8 * std::pow(10.0, 1e-5) / scale;
    cases.push_back(p);
  }
  cases.push_back(std::vector<double>(bins + 1, 0.0));                  // silence
  cases.push_back(std::vector<double>(bins + 1, nan));                  // all NaN
  cases.push_back(std::vector<double>(bins + 1, 1e-12 / scale));        // flat, −120 dB
  cases.push_back(spectrum(-200, -95));                                 // loudest below −90 dB

  PeakScratch scratch;
  std::vector<float> db(bins);
  for (std::size_t c = 0; c < cases.size(); ++c) {
    const std::vector<double>& p = cases[c];
    toDecibels(p.data(), scale, db.data(), bins);
    const auto want = core::pickPeaks(std::span<const float>(db), binHz, 24);
    const auto got = peaksOfPower(std::span<const double>(p.data(), bins), scale, binHz, 24, scratch);
    ASSERT_EQ(got.size(), want.size()) << "case " << c;
    for (std::size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].f, want[i].f) << "case " << c << " peak " << i;
      EXPECT_EQ(got[i].a, want[i].a) << "case " << c << " peak " << i;
    }
  }
  EXPECT_TRUE(peaksOfPower(std::span<const double>(cases[0].data(), 3), scale, binHz, 24, scratch).empty());
}

TEST(SecondRecord, SyntheticSeconds) {
  const double rate = 48000;
  std::vector<float> x(static_cast<std::size_t>(2 * rate));
  for (std::size_t i = 0; i < x.size(); ++i) {
    const double t = static_cast<double>(i) / rate;
    x[i] = static_cast<float>(0.3 * std::sin(2 * std::numbers::pi * 440 * t) +
                              0.2 * std::sin(2 * std::numbers::pi * 659.255 * t));
  }
  const std::vector<float> loud{-12.5f, -13.0f};
  FrameAnalysis fa(x, rate, 440, kScan, 2, loud);
  for (std::size_t f = 0; f < fa.schedule().frames; ++f) fa.frame(f);
  SecondRecord out(2);
  for (std::size_t s = 0; s < 2; ++s) fillSecond(s, fa.accumulators(), out, fa.secondScratch(), fa.binHz(), 440);

  for (std::size_t s = 0; s < 2; ++s) {
    EXPECT_EQ(out.rmsDb[s], loud[s]);
    EXPECT_GT(out.harmony[s], 0);
    EXPECT_LE(out.harmony[s], 100);
    const FrameAccumulators& A = fa.accumulators();
    EXPECT_NEAR(out.rough[s], A.rS[s] / A.eS[s] / core::R_REF, 1e-6);
    EXPECT_EQ(out.pc[4 * s], 9);  // A, the louder
    EXPECT_EQ(out.pc[4 * s + 1], 4);
    EXPECT_EQ(out.pw[4 * s], 1);
    EXPECT_NEAR(out.pw[4 * s + 1], 4.0 / 9, 0.02);  // energy ratio 0.2²/0.3²
    EXPECT_EQ(out.pc[4 * s + 2], -1);
    EXPECT_NEAR(out.pf[4 * s], 440, 0.5);
    EXPECT_NEAR(out.pf[4 * s + 1], 659.255, 0.5);
    EXPECT_LT(out.rLo[s], out.rHi[s]);
    EXPECT_GT(out.rShare[s], 0);
    EXPECT_LE(out.rShare[s], 1);
  }
  const vibe::TrackAccumulator& e = fa.energy();
  EXPECT_NEAR(e.soundingSeconds, 2.0, 1e-9);
  EXPECT_EQ(e.unavailableSeconds, 0);
}

TEST(SecondRecord, SilentFileScoresNothing) {
  const std::vector<float> x(48000 * 2, 0.0f);
  const std::vector<float> loud{-120, -120};
  FrameAnalysis fa(x, 48000, 440, kScan, 2, loud);
  for (std::size_t f = 0; f < fa.schedule().frames; ++f) fa.frame(f);
  SecondRecord out(2);
  for (std::size_t s = 0; s < 2; ++s) fillSecond(s, fa.accumulators(), out, fa.secondScratch(), fa.binHz(), 440);
  for (std::size_t s = 0; s < 2; ++s) {
    EXPECT_TRUE(std::isnan(out.harmony[s]));
    EXPECT_TRUE(std::isnan(out.rough[s]));
    EXPECT_TRUE(std::isnan(out.rmsDb[s]));
    EXPECT_EQ(out.pc[4 * s], -1);
    EXPECT_EQ(out.rShare[s], 0);
  }
  EXPECT_NEAR(fa.energy().bands.silent, 2.0, 1e-9);
  EXPECT_EQ(fa.energy().soundingSeconds, 0);
  for (std::uint8_t v : fa.u8()) EXPECT_EQ(v, 0);
}

}  // namespace
}  // namespace ondaleum::track
