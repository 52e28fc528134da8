/*
 * Unit tests for the consonance functions: roughness of peak lists, the harmony score and its
 * bands, peak picking from a dB spectrum, the upper median of powers, harmonic energy ratio,
 * amplitude-weighted Tenney height and keepLoudest. Helpers build ideal two-tone peak lists
 * through tonePartials and mergePeaks, and flat dB spectra with a few raised bins, so each test
 * traces a known input to an exact or tolerance-bounded number. Two tests compare against an
 * independent reference (a sort, and two stable sorts) over seeded pseudo-random inputs, so any
 * failure repeats from run to run.
 */
#include "core/consonance.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace ondaleum::core {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

// Builds each tone's partials and appends the upper tone's to the lower's, so that mergePeaks sees
// both tones' partials in one list.
std::vector<Peak> mergedPair(double f1, double f2, Timbre t) {
  std::vector<Peak> all = tonePartials(f1, t);
  const std::vector<Peak> upper = tonePartials(f2, t);
  all.insert(all.end(), upper.begin(), upper.end());
  return mergePeaks(all);
}

// The Interval Lab's score of two ideal tones: her 1, the Tenney height of
// the named ratio (TH_MAX without one).
double labScore(double f1, double f2, Timbre t) {
  // The ratio is always taken as f2 / f1. When simplestRatio finds none, TH_MAX stands in, the
  // same value weightedTenney gives an unnamed interval below.
  const auto peaks = mergedPair(f1, f2, t);
  const auto sr = simplestRatio(f2 / f1);
  return harmonyScore(roughness(peaks), sr ? sr->th : TH_MAX, 1);
}

// Covers each way a list can lack a pair to compare: empty, one peak, two peaks at one frequency,
// and two peaks of zero amplitude. Every one of them must give exactly 0, not merely a small
// value.
TEST(Roughness, IsZeroWithoutTwoDistinctPeaks) {
  EXPECT_EQ(roughness({}), 0);
  const Peak one[] = {{440, 1}};
  EXPECT_EQ(roughness(one), 0);
  const Peak same[] = {{440, 1}, {440, 0.5}};
  EXPECT_EQ(roughness(same), 0);
  const Peak zeroAmp[] = {{440, 0}, {450, 0}};
  EXPECT_EQ(roughness(zeroAmp), 0);
}

// Dividing the harmonic-timbre minor second from C4 by R_REF must give exactly 1.0, with no
// tolerance, which pins R_REF to that pair. The approximate checks pin the constants R_REF and
// TH_MAX themselves.
TEST(Roughness, ReferenceMinorSecondIsExactlyOne) {
  EXPECT_NEAR(R_REF, 0.0866, 0.0005);
  const double c4 = 261.6256;
  EXPECT_EQ(roughness(mergedPair(c4, c4 * std::pow(2.0, 1.0 / 12), Timbre::Harm)) / R_REF, 1.0);
  EXPECT_NEAR(TH_MAX, 7.9069, 1e-4);
  // A close pair is rougher than a wide one.
  const Peak close[] = {{440, 1}, {460, 1}};
  const Peak wide[] = {{440, 1}, {660, 1}};
  EXPECT_GT(roughness(close), roughness(wide));
}

// A sine unison must reach exactly 100. The harmonic minor second and fifth land near 30 and 86.5,
// and their rounded scores must fall in the 'Tense / dissonant' and 'Harmonious' bands.
TEST(HarmonyScore, IdealTonePairs) {
  const double c4 = midiHz(60, 440);
  EXPECT_DOUBLE_EQ(labScore(c4, c4, Timbre::Sine), 100);
  const double m2 = labScore(c4, c4 * std::exp2(1.0 / 12), Timbre::Harm);
  EXPECT_NEAR(m2, 30, 0.05);
  EXPECT_EQ(harmonyBand(std::round(m2)).label, "Tense / dissonant");
  const double p5 = labScore(c4, c4 * std::exp2(7.0 / 12), Timbre::Harm);
  EXPECT_NEAR(p5, 86.5, 0.1);
  EXPECT_EQ(harmonyBand(std::round(p5)).label, "Harmonious");
}

TEST(HarmonyScore, CombinesAndClamps) {
  // Worked: 0.2·R_REF, 0.4·TH_MAX and a third argument of 0.9 must give 79. Huge inputs clamp to
  // 0, a third argument of 2 with zero roughness and height clamps to 100, and a NaN in either the
  // roughness or the third argument yields 0 rather than NaN.
  EXPECT_NEAR(harmonyScore(0.2 * R_REF, 0.4 * TH_MAX, 0.9), 79, 1e-9);
  EXPECT_EQ(harmonyScore(10 * R_REF, 10 * TH_MAX, 0), 0);
  EXPECT_EQ(harmonyScore(0, 0, 2), 100);
  EXPECT_EQ(harmonyScore(std::nan(""), 0, 1), 0);
  EXPECT_EQ(harmonyScore(0, 0, std::nan("")), 0);
}

TEST(HarmonyBand, Boundaries) {
  // Band edges are 70 and 40 on the rounded score: 69.5 rounds to 70 (Harmonious), 39.5 to 40
  // (Balanced), and 39.49 to 39 (Tense).
  const std::pair<double, const char*> cases[] = {
      {100, "Harmonious"},       {70, "Harmonious"},        {69, "Balanced tension"},
      {40, "Balanced tension"},  {39, "Tense / dissonant"}, {0, "Tense / dissonant"},
      // Unrounded scores take the band of the number they are shown as.
      {69.5, "Harmonious"},      {69.49, "Balanced tension"}, {39.91, "Balanced tension"},
      {39.5, "Balanced tension"}, {39.49, "Tense / dissonant"},
  };
  for (auto [s, label] : cases) EXPECT_EQ(harmonyBand(s).label, label) << s;
  // Spot checks of one band each for the icon, tone and hex colour fields.
  EXPECT_EQ(harmonyBand(80).icon, "◆");
  EXPECT_EQ(harmonyBand(50).tone, "accent-2");
  EXPECT_EQ(harmonyBand(10).toneHex, "#c1aa7e");
}

// 4096 bins of 48 kHz / 8192 at a flat floor, with the given bins raised.
std::vector<float> spectrum(float floorDb, std::initializer_list<std::pair<int, float>> raised) {
  std::vector<float> db(4096, floorDb);
  for (auto [k, v] : raised) db[k] = v;
  return db;
}
// Bin width 48000 / 8192 ≈ 5.86 Hz, matching the layout the spectrum helper describes.
constexpr double kBin = 48000.0 / 8192;

TEST(PickPeaks, QuietSpectrumGivesNothing) {
  // Each case must give no peaks: a lone bump to −91 dB, a −∞ bin, an all −∞ spectrum, a zero bin
  // width, a zero peak limit and an empty spectrum.
  EXPECT_TRUE(pickPeaks(spectrum(-120, {{100, -91}}), kBin, 24).empty());
  EXPECT_TRUE(pickPeaks(spectrum(-120, {{100, -kInf}}), kBin, 24).empty());
  EXPECT_TRUE(pickPeaks(std::vector<float>(4096, -kInf), kBin, 24).empty());
  EXPECT_TRUE(pickPeaks(spectrum(-120, {{100, -20}}), 0, 24).empty());
  EXPECT_TRUE(pickPeaks(spectrum(-120, {{100, -20}}), kBin, 0).empty());
  EXPECT_TRUE(pickPeaks(std::vector<float>{}, kBin, 24).empty());
  // Outside 40 Hz .. 9 kHz nothing counts.
  EXPECT_TRUE(pickPeaks(spectrum(-120, {{3, -10}, {2000, -10}}), kBin, 24).empty());
}

TEST(PickPeaks, KeepsTheLoudestInFrequencyOrder) {
  // Ten isolated maxima; the band's bins are 6..1535.
  std::vector<float> db(4096, -100);
  const int bins[] = {20, 40, 60, 80, 100, 120, 140, 160, 180, 200};
  const float levels[] = {-30, -10, -25, -5, -40, -15, -35, -20, -45, -12};
  for (int i = 0; i < 10; ++i) db[bins[i]] = levels[i];
  // With a cap of 3, the three loudest of the ten are chosen and then returned in frequency order,
  // not level order. A cap of 24 keeps all ten. Amplitudes are linear, so −5 dB becomes
  // 10^(−5/20).
  const auto peaks = pickPeaks(db, kBin, 3);
  ASSERT_EQ(peaks.size(), 3u);
  // Loudest: -5 (bin 80), -10 (bin 40), -12 (bin 200); returned by frequency.
  EXPECT_DOUBLE_EQ(peaks[0].f, 40 * kBin);
  EXPECT_DOUBLE_EQ(peaks[1].f, 80 * kBin);
  EXPECT_DOUBLE_EQ(peaks[2].f, 200 * kBin);
  EXPECT_NEAR(peaks[1].a, std::pow(10.0, -5.0 / 20), 1e-12);
  EXPECT_EQ(pickPeaks(db, kBin, 24).size(), 10u);
}

TEST(PickPeaks, InterpolatesAndCountsAPlateauOnce) {
  // Parabola through (-1, -12), (0, -6), (1, -9): offset 0.5·(a0 − c0)/den.
  const auto peaks = pickPeaks(spectrum(-100, {{99, -12}, {100, -6}, {101, -9}}), kBin, 24);
  ASSERT_EQ(peaks.size(), 1u);
  const double den = -12 + 12 - 9;
  const double p = 0.5 * (-12 + 9) / den;
  EXPECT_NEAR(peaks[0].f, (100 + p) * kBin, 1e-9);
  EXPECT_NEAR(peaks[0].a, std::pow(10.0, (-6 - 0.25 * (-12 + 9) * p) / 20), 1e-12);

  // Three equal bins must yield one peak, placed within half a bin of bin 302, the plateau's last
  // bin.
  const auto plateau = pickPeaks(spectrum(-100, {{300, -10}, {301, -10}, {302, -10}}), kBin, 24);
  ASSERT_EQ(plateau.size(), 1u);
  EXPECT_NEAR(plateau[0].f, 302 * kBin, 0.5 * kBin);
}

TEST(PickPeaks, AMinusInfinityNeighbourGivesAFinitePeak) {
  // A −∞ neighbour would make the parabola's terms non-finite. Each case must instead fall back to
  // the centre bin's own frequency and level, where −20 dB is amplitude 0.1.
  for (auto raised : {std::initializer_list<std::pair<int, float>>{{99, -kInf}, {100, -20}, {101, -30}},
                      {{99, -30}, {100, -20}, {101, -kInf}},
                      {{99, -kInf}, {100, -20}, {101, -kInf}}}) {
    const auto peaks = pickPeaks(spectrum(-100, raised), kBin, 24);
    ASSERT_EQ(peaks.size(), 1u);
    EXPECT_TRUE(std::isfinite(peaks[0].f) && peaks[0].f > 0);
    EXPECT_TRUE(std::isfinite(peaks[0].a) && peaks[0].a > 0);
    EXPECT_DOUBLE_EQ(peaks[0].f, 100 * kBin);
    EXPECT_NEAR(peaks[0].a, 0.1, 1e-12);
  }
  // A NaN bin never becomes or breaks a peak.
  std::vector<float> db = spectrum(-100, {{100, -20}, {200, -25}});
  db[150] = std::nanf("");
  EXPECT_EQ(pickPeaks(db, kBin, 24).size(), 2u);
}

// A peak must pass two bounds: it must stand more than 6 dB above the noise floor, and it must lie
// within 60 dB of the loudest peak. At −61 dB against 0 dB, the bump is one dB past the second
// bound.
TEST(PickPeaks, ThresholdFollowsTheNoiseFloor) {
  // A floor at -50 dB: a bump to -46 lies under floor + 6 and is dropped.
  const auto peaks = pickPeaks(spectrum(-50, {{100, -10}, {200, -46}, {300, -40}}), kBin, 24);
  ASSERT_EQ(peaks.size(), 2u);
  EXPECT_DOUBLE_EQ(peaks[0].f, 100 * kBin);
  EXPECT_DOUBLE_EQ(peaks[1].f, 300 * kBin);
  // And 60 dB below the loudest is the other bound.
  EXPECT_EQ(pickPeaks(spectrum(-120, {{100, 0}, {200, -61}}), kBin, 24).size(), 1u);
  // Doubles are read the same way.
  const std::vector<double> d(4096, -100);
  std::vector<double> dd = d;
  dd[100] = -20;
  EXPECT_EQ(pickPeaks(dd, kBin, 24).size(), 1u);
}

// Against a sort: spreads from one value to the whole double range, NaN
// and negative entries ranking lowest, and more samples than the stack holds.
TEST(UpperMedianOfPowers, MatchesASortedReference) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  std::uint64_t seed = 3;
  // A 64-bit linear congruential step seeded with 3, so the inputs are the same on every run. The
  // top 53 bits of the state are scaled into [0, 1).
  auto next = [&seed] {
    seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<double>(seed >> 11) / 9007199254740992.0;
  };
  // Only every third entry from lo counts. NaN and negative entries are tallied as low instead of
  // sorted. The rank is half the counted total rounded down, which is the upper median for even
  // counts, and a rank that falls inside the low group gives −∞.
  auto reference = [](const std::vector<double>& p, std::size_t lo, std::size_t hi) {
    std::vector<double> v;
    std::size_t low = 0;
    for (std::size_t k = lo; k < hi; k += 3) {
      if (p[k] >= 0) v.push_back(p[k]); else ++low;
    }
    const std::size_t rank = (low + v.size()) / 2;
    if (rank < low) return -kInf;
    std::sort(v.begin(), v.end());
    return v[rank - low];
  };
  struct Case {
    std::size_t n;
    double spreadDb;  // powers span 10^(±spreadDb/20)
    double oddShare;  // share of NaN or negative entries
  };
  // The cases run from all-equal powers to a 600 dB spread, with odd shares up to 70 %, at sizes
  // from 7 to 9000. Above 100 entries, a +∞ is planted at index 50.
  for (const Case c : {Case{40, 0, 0}, Case{1600, 120, 0}, Case{1600, 600, 0.1}, Case{1600, 20, 0.7},
                       Case{9000, 300, 0.05}, Case{7, 60, 0}}) {
    std::vector<double> p(c.n);
    for (double& v : p) {
      const double r = next();
      // Half the odd share becomes NaN and the other half −1. The rest are powers 10^(spreadDb·(u
      // − 0.5)/10) for a uniform u, the span the field comment gives.
      v = r < c.oddShare / 2 ? nan : r < c.oddShare ? -1.0 : std::pow(10.0, c.spreadDb * (next() - 0.5) / 10);
    }
    if (c.n > 100) p[50] = kInf;
    // Starting at 0 and at 2 picks different stride-3 subsets, so an error in applying lo shows
    // up.
    for (std::size_t lo : {std::size_t{0}, std::size_t{2}}) {
      EXPECT_EQ(upperMedianOfPowers(p, lo, c.n), reference(p, lo, c.n)) << c.n << " " << c.spreadDb << " " << lo;
    }
  }
  // Worked: from index 0 with stride 3, the entries taken are NaN, NaN and 5. That gives low = 2
  // and rank = 3/2 = 1, which lies inside the low group, so the result is −∞.
  EXPECT_EQ(upperMedianOfPowers(std::vector<double>{nan, 1, 1, nan, 1, 1, 5}, 0, 7), -kInf);
}

// The expected values imply that 200, 283 and 411 Hz share no harmonic family: two such peaks are
// fully covered, while three equal ones leave a third uncovered. Peaks at 40 Hz count, and peaks
// at 30 Hz count for nothing.
TEST(HarmonicEnergyRatio, CountsAtMostTwoFamilies) {
  EXPECT_EQ(harmonicEnergyRatio({}), 0);
  const Peak single[] = {{220, 1}};
  EXPECT_EQ(harmonicEnergyRatio(single), 1);
  const Peak at40[] = {{40, 1}};
  EXPECT_EQ(harmonicEnergyRatio(at40), 1);
  const Peak low[] = {{30, 1}};
  EXPECT_EQ(harmonicEnergyRatio(low), 0);
  const Peak two[] = {{200, 1}, {283, 1}};
  EXPECT_EQ(harmonicEnergyRatio(two), 1);
  const Peak three[] = {{200, 1}, {283, 1}, {411, 1}};
  EXPECT_NEAR(harmonicEnergyRatio(three), 2.0 / 3, 1e-15);
  // A harmonic series counts whole, whatever its amplitudes.
  EXPECT_EQ(harmonicEnergyRatio(tonePartials(110, Timbre::Harm)), 1);
  // The two loudest families win; a quiet third stays uncovered.
  const Peak six[] = {{200, 1}, {283, 1}, {411, 0.01}};
  // Energy goes as amplitude squared: the 0.01 peak adds 1e-4 against the 2 that the two loud
  // families hold.
  EXPECT_NEAR(harmonicEnergyRatio(six), 2.0 / (2 + 1e-4), 1e-12);
}

TEST(WeightedTenney, WeightsPairsByAmplitude) {
  EXPECT_EQ(weightedTenney({}), 0);
  const Peak one[] = {{200, 1}};
  EXPECT_EQ(weightedTenney(one), 0);
  const Peak fifth[] = {{200, 1}, {300, 1}};
  EXPECT_DOUBLE_EQ(weightedTenney(fifth), std::log2(6.0));
  const Peak twelfth[] = {{200, 1}, {600, 1}};  // folds to 3:2
  EXPECT_DOUBLE_EQ(weightedTenney(twelfth), std::log2(6.0));
  // Each pair is weighted by the product of its amplitudes. 200:300 (log2 6) weighs 1, while
  // 200:250 (log2 20) and 250:300 (log2 30) weigh 0.5 each. The weighted sum is divided by the
  // total weight, 2.
  const Peak triad[] = {{200, 1}, {250, 0.5}, {300, 1}};
  const double want = (1 * std::log2(6.0) + 0.5 * std::log2(20.0) + 0.5 * std::log2(30.0)) / 2;
  EXPECT_NEAR(weightedTenney(triad), want, 1e-12);
  // A 50-cent interval gets no named ratio, so the pair takes TH_MAX.
  const Peak unnamed[] = {{200, 1}, {200 * std::exp2(50.0 / 1200), 1}};
  EXPECT_DOUBLE_EQ(weightedTenney(unnamed), TH_MAX);
  // Only the four strongest count: a fifth quiet peak changes nothing.
  const Peak four[] = {{200, 1}, {250, 1}, {300, 1}, {400, 1}};
  const Peak five[] = {{200, 1}, {250, 1}, {300, 1}, {400, 1}, {217, 0.1}};
  EXPECT_EQ(weightedTenney(four), weightedTenney(five));
}

// keepLoudest is a stable sort by amplitude, a cut, and a stable sort by
// frequency, whatever the list's ties and NaN fields.
TEST(Consonance, KeepLoudestIsTwoStableSorts) {
  // These comparators put NaN amplitudes and NaN frequencies last, the exact order keepLoudest
  // must reproduce.
  const auto louder = [](const Peak& x, const Peak& y) { return x.a > y.a || (!std::isnan(x.a) && std::isnan(y.a)); };
  const auto lower = [](const Peak& x, const Peak& y) { return x.f < y.f || (!std::isnan(x.f) && std::isnan(y.f)); };
  std::mt19937 rng(3);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (int round = 0; round < 400; ++round) {
    // Frequencies and amplitudes come from small value sets, with about one field in nine set to
    // NaN, so ties and NaNs are common. keep may exceed the list size, in which case nothing is
    // cut.
    std::vector<Peak> peaks(rng() % 100);
    for (Peak& p : peaks) {
      p.f = rng() % 9 == 0 ? nan : 100.0 * (rng() % 7);
      p.a = rng() % 9 == 0 ? nan : 0.25 * (rng() % 5);
    }
    const int keep = static_cast<int>(rng() % 30);
    std::vector<Peak> want = peaks;
    std::stable_sort(want.begin(), want.end(), louder);
    if (want.size() > static_cast<std::size_t>(keep)) want.resize(static_cast<std::size_t>(keep));
    std::stable_sort(want.begin(), want.end(), lower);
    keepLoudest(peaks, keep);
    ASSERT_EQ(peaks.size(), want.size());
    // memcmp compares raw bytes, so it catches reordered ties of equal value, and it also checks
    // NaN fields, which never compare equal under ==.
    EXPECT_EQ(std::memcmp(peaks.data(), want.data(), peaks.size() * sizeof(Peak)), 0) << round;
  }
}

}  // namespace
}  // namespace ondaleum::core
