/*
 * Checks the interval helpers in core/interval.hpp. simplestRatio and simplestRatioWide name a
 * frequency ratio by a fraction p/q, its offset c in cents and a value th equal to log2(p·q).
 * foldOctave moves ratios into [1, 2], and mergePeaks combines partials that coincide. The tests
 * also cover the pitch conversions, the INTERVALS table and tonePartials. Most cases build a ratio
 * with intervalHz on a 1 Hz base, so the returned frequency is the ratio itself.
 */
#include "core/interval.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace ondaleum::core {
namespace {

// Every equal-tempered interval must read back as its usual fraction. For "phi", PHI ≈ 1.618 is
// about 833.1 cents and 8/5 is 813.7 cents, so it names 8/5 at +19.4 cents.
TEST(SimplestRatio, NamesEveryTetIntervalByItsStandardFraction) {
  struct Case {
    const char* id;
    int p, q;
    double c;    // cents as quoted
    double tol;  // half a unit of the last quoted digit
  };
  const Case cases[] = {
      {"P1", 1, 1, 0, 0.0005},       {"m2", 16, 15, -11.7, 0.05},  {"M2", 9, 8, -3.91, 0.005},
      {"m3", 6, 5, -15.6, 0.05},     {"M3", 5, 4, 13.7, 0.05},     {"P4", 4, 3, 1.96, 0.005},
      {"TT", 7, 5, 17.5, 0.05},      {"P5", 3, 2, -1.96, 0.005},   {"m6", 8, 5, -13.7, 0.05},
      {"M6", 5, 3, 15.6, 0.05},      {"m7", 9, 5, -17.6, 0.05},    {"M7", 15, 8, 11.7, 0.05},
      {"P8", 2, 1, 0, 0.0005},       {"phi", 8, 5, 19.4, 0.05},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.id);
    const double r = intervalHz(1.0, k.id, Tuning::Tet);
    const auto sr = simplestRatio(r);
    ASSERT_TRUE(sr.has_value());
    EXPECT_EQ(sr->p, k.p);
    EXPECT_EQ(sr->q, k.q);
    EXPECT_NEAR(sr->c, k.c, k.tol);
    // c is the measured ratio's distance from p/q, to the thousandth of a cent.
    EXPECT_NEAR(sr->c, 1200 * std::log2(r) - 1200 * std::log2(double(k.p) / k.q), 0.001);
    // For example, 3/2 gives th = log2 6 ≈ 2.585, and unison gives log2 1 = 0.
    EXPECT_DOUBLE_EQ(sr->th, std::log2(double(k.p) * k.q));
  }
}

// Just ratios must come back exactly, with c equal to zero and not merely near it.
TEST(SimplestRatio, ReturnsJustRatiosUnchangedWithZeroCents) {
  for (const Interval& iv : INTERVALS) {
    if (!iv.just) continue;
    SCOPED_TRACE(iv.id);
    const auto sr = simplestRatio(intervalHz(1.0, iv.id, Tuning::Just));
    ASSERT_TRUE(sr.has_value());
    EXPECT_EQ(sr->p, iv.just->p);
    EXPECT_EQ(sr->q, iv.just->q);
    EXPECT_EQ(sr->c, 0.0);
  }
  const auto unison = simplestRatio(1);
  ASSERT_TRUE(unison);
  EXPECT_EQ(unison->th, 0.0);
  const auto octave = simplestRatio(2);
  ASSERT_TRUE(octave);
  EXPECT_EQ(octave->p, 2);
  EXPECT_EQ(octave->q, 1);
  EXPECT_EQ(octave->th, 1.0);
}

// Sweeps 0 to 1250 cents in half-cent steps, including 50 cents past the octave. Wherever the
// narrow search names a ratio the wide one must give the same fraction and cents, and both must
// agree on whether any name exists.
TEST(SimplestRatioWide, IsSimplestRatioUpToTheOctaveAndNamesWiderIntervals) {
  for (double c = 0; c <= 1250; c += 0.5) {
    const double r = std::exp2(c / 1200);
    const auto narrow = simplestRatio(r);
    const auto wide = simplestRatioWide(r);
    ASSERT_EQ(narrow.has_value(), wide.has_value()) << c;
    if (narrow) {
      EXPECT_EQ(wide->p, narrow->p) << c;
      EXPECT_EQ(wide->q, narrow->q) << c;
      EXPECT_EQ(wide->c, narrow->c) << c;
    }
  }
  const auto tritave = simplestRatioWide(3);
  ASSERT_TRUE(tritave);
  EXPECT_EQ(tritave->p, 3);
  EXPECT_EQ(tritave->q, 1);
  EXPECT_EQ(tritave->c, 0.0);
  EXPECT_DOUBLE_EQ(tritave->th, std::log2(3.0));
  // 17.5 is wider than 16:1, so the wide search also has an upper limit.
  EXPECT_FALSE(simplestRatioWide(17.5));  // beyond 16:1
  EXPECT_FALSE(simplestRatioWide(std::numeric_limits<double>::infinity()));
}

// Neither 1/1 nor 16/15 (about 111.7 cents) claims 20.5 to 91 cents. 92 cents, about 19.7 cents
// below 16/15, is already named 16/15.
TEST(SimplestRatio, LeavesTheGapAboveUnisonUnnamed) {
  for (double c : {20.5, 50.0, 91.0}) {
    EXPECT_FALSE(simplestRatio(std::exp2(c / 1200))) << c;
  }
  const auto above = simplestRatio(std::exp2(92.0 / 1200));  // just inside 16:15
  ASSERT_TRUE(above);
  EXPECT_EQ(above->p, 16);
  EXPECT_EQ(above->q, 15);
  // Zero, negative, NaN and infinite ratios give no value at all.
  for (double bad : {0.0, -1.0, std::nan(""), std::numeric_limits<double>::infinity()}) {
    EXPECT_FALSE(simplestRatio(bad)) << bad;
  }
}

// Halving or doubling lands in [1, 2] with both ends kept: 3 and 0.75 go to 1.5, 0.5 goes to 1,
// and 2 stays 2.
TEST(FoldOctave, FoldsIntoOneToTwoAndKeepsTheEnds) {
  const std::pair<double, double> cases[] = {{3, 1.5}, {6, 1.5}, {0.75, 1.5}, {2, 2}, {1, 1}, {1.25, 1.25}, {0.5, 1}};
  for (auto [in, want] : cases) EXPECT_DOUBLE_EQ(foldOctave(in), want) << in;
  // Extremes still terminate inside [1, 2].
  for (double r : {1e300, std::numeric_limits<double>::denorm_min(), std::numeric_limits<double>::max()}) {
    const double f = foldOctave(r);
    EXPECT_GE(f, 1 - 1e-9) << r;
    EXPECT_LE(f, 2 + 1e-9) << r;
  }
}

// Inputs with no octave class give NaN, and simplestRatio must in turn reject that NaN.
TEST(FoldOctave, ReturnsNaNAtOnceForInputWithoutAnOctaveClass) {
  const double inf = std::numeric_limits<double>::infinity();
  for (double r : {0.0, -0.0, -3.0, std::nan(""), inf, -inf}) {
    EXPECT_TRUE(std::isnan(foldOctave(r))) << r;
    EXPECT_FALSE(simplestRatio(foldOctave(r)));
  }
}

// Concatenates the two tones' partials unsorted, so mergePeaks must do the sorting itself.
std::vector<Peak> twoTones(double f1, double f2, Timbre t) {
  std::vector<Peak> all = tonePartials(f1, t);
  const std::vector<Peak> upper = tonePartials(f2, t);
  all.insert(all.end(), upper.begin(), upper.end());
  return all;
}

// At unison all six pairs coincide, giving amplitude 2/n. At the octave 440, 880 and 1320 Hz
// coincide, so 12 partials become 9. In the tempered fifth 3·261.63 = 784.89 Hz and 2·392.0 ≈
// 783.99 Hz stay apart, so all 12 remain.
TEST(MergePeaks, MergesCoincidentPartialsOfTwoTones) {
  auto unison = twoTones(220, 220, Timbre::Harm);
  const auto u = mergePeaks(unison);
  ASSERT_EQ(u.size(), 6u);
  for (int n = 1; n <= 6; ++n) {
    EXPECT_DOUBLE_EQ(u[n - 1].f, 220.0 * n);
    EXPECT_DOUBLE_EQ(u[n - 1].a, 2.0 / n);
  }
  auto octave = twoTones(220, 440, Timbre::Harm);
  const auto o = mergePeaks(octave);
  ASSERT_EQ(o.size(), 9u);
  for (std::size_t i = 1; i < o.size(); ++i) EXPECT_LT(o[i - 1].f, o[i].f);
  EXPECT_DOUBLE_EQ(o[1].a, 0.5 + 1.0);  // 440 Hz: 2nd harmonic of the root + the upper fundamental

  auto fifth = twoTones(261.63, 261.63 * std::exp2(7.0 / 12), Timbre::Harm);
  EXPECT_EQ(mergePeaks(fifth).size(), 12u);
}

// Each peak is compared with the entry kept so far, not with its sorted neighbour, so the merge
// window lies between 0.006 and 0.012 Hz. The input vector itself ends up sorted, and an empty
// input gives an empty output.
TEST(MergePeaks, ComparesWithTheKeptEntryAndSortsTheArgument) {
  std::vector<Peak> list{{100.012, 1}, {100.0, 1}, {100.006, 1}};
  const auto out = mergePeaks(list);
  // 100.006 merges into 100; 100.012 is 0.012 Hz from the kept 100 and stays.
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0].f, 100.0);
  EXPECT_EQ(out[0].a, 2.0);
  EXPECT_EQ(out[1].f, 100.012);
  EXPECT_EQ(list[0].f, 100.0);
  EXPECT_EQ(list[2].f, 100.012);
  std::vector<Peak> empty;
  EXPECT_TRUE(mergePeaks(empty).empty());
}

TEST(Pitch, ConvertsBetweenMidiNamesAndFrequencies) {
  EXPECT_EQ(midiHz(69, 432), 432);
  EXPECT_NEAR(midiHz(60, 440), 261.6256, 1e-4);
  // The octave number steps down below MIDI 0: MIDI 0 is C-1, and −1 is B-2.
  const std::pair<int, const char*> names[] = {{61, "C♯4"}, {60, "C4"}, {48, "C3"}, {70, "B♭4"}, {-1, "B-2"}, {0, "C-1"}};
  for (auto [m, want] : names) EXPECT_EQ(noteName(m), want) << m;
  EXPECT_DOUBLE_EQ(cents(2), 1200);
  EXPECT_EQ(gcd(12, 18), 6);
  EXPECT_EQ(gcd(5, 0), 5);
  EXPECT_EQ(gcd(0, 7), 7);
  EXPECT_EQ(pcOf(440, 440), 9);
  EXPECT_EQ(pcOf(261.63, 440), 0);
  EXPECT_EQ(pcOf(432, 432), 9);
  EXPECT_EQ(pcOf(27.5, 440), 9);
  // Pitch classes round to the nearest semitone relative to the given A4, and NaN or 0 Hz falls
  // back to 0.
  EXPECT_EQ(pcOf(440 * std::exp2(0.5 / 12), 440), 10);  // half a semitone rounds up
  EXPECT_EQ(pcOf(std::nan(""), 440), 0);
  EXPECT_EQ(pcOf(0, 440), 0);
}

// An unknown id falls back to DEFAULT_INTERVAL, the P5 entry, in both intervalIndex and
// intervalHz. "phi" gives the same frequency under either tuning.
TEST(Intervals, TableAndFrequencyRule) {
  EXPECT_EQ(INTERVALS.size(), 14u);
  EXPECT_EQ(INTERVALS[DEFAULT_INTERVAL].id, "P5");
  EXPECT_EQ(intervalIndex("m3"), 3u);
  EXPECT_EQ(intervalIndex("nope"), DEFAULT_INTERVAL);
  EXPECT_DOUBLE_EQ(PHI, (1 + std::sqrt(5.0)) / 2);
  const double f1 = midiHz(60, 440);
  EXPECT_DOUBLE_EQ(intervalHz(f1, "P5", Tuning::Tet), f1 * std::exp2(7.0 / 12));
  EXPECT_DOUBLE_EQ(intervalHz(f1, "P5", Tuning::Just), f1 * 3 / 2);
  EXPECT_DOUBLE_EQ(intervalHz(f1, "phi", Tuning::Just), f1 * PHI);
  EXPECT_DOUBLE_EQ(intervalHz(f1, "phi", Tuning::Tet), f1 * PHI);
  EXPECT_DOUBLE_EQ(intervalHz(f1, "??", Tuning::Just), f1 * 3 / 2);
  EXPECT_NEAR(intervalHz(f1, "P5", Tuning::Tet), 392.0, 0.01);
  EXPECT_EQ(NOTE[3], "E♭");
  EXPECT_EQ(timbreOf("sine"), Timbre::Sine);
  EXPECT_EQ(timbreOf("harm"), Timbre::Harm);
  EXPECT_EQ(tuningOf("just"), Tuning::Just);
  EXPECT_EQ(tuningOf("tet"), Tuning::Tet);
}

// The sine timbre is a single partial, and the harmonic one has six partials at n·f with amplitude
// 1/n.
TEST(TonePartials, SineIsOnePartialHarmIsSixAtOneOverN) {
  const auto s = tonePartials(300, Timbre::Sine);
  ASSERT_EQ(s.size(), 1u);
  EXPECT_EQ(s[0].f, 300);
  EXPECT_EQ(s[0].a, 1);
  const auto h = tonePartials(300, Timbre::Harm);
  ASSERT_EQ(h.size(), 6u);
  for (int n = 1; n <= 6; ++n) {
    EXPECT_EQ(h[n - 1].f, 300.0 * n);
    EXPECT_EQ(h[n - 1].a, 1.0 / n);
  }
}

}  // namespace
}  // namespace ondaleum::core
