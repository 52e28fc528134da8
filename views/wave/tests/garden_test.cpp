#include "views/wave/garden.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

namespace ondaleum::views::garden {
namespace {

constexpr double kPi = 3.14159265358979323846;

double deg(double rad) {
  double d = std::fmod(rad * 180 / kPi, 360.0);
  return d < 0 ? d + 360 : d;
}

// C4 and G4 in 12-TET at A4 = 440 Hz, six harmonics each (amplitudes 1/n).
std::vector<Peak> defaultFifth() {
  const double f1 = 440 * std::pow(2.0, -9 / 12.0);
  const double f2 = f1 * std::pow(2.0, 7 / 12.0);
  std::vector<Peak> p;
  for (int k = 1; k <= 6; ++k) {
    p.push_back({f1 * k, 1.0 / k});
    p.push_back({f2 * k, 1.0 / k});
  }
  return p;
}

TEST(GardenBessel, MatchesTablesAndEdgeCases) {
  std::array<double, 4> v{};
  besselInto(0, 0, v);
  EXPECT_EQ(v, (std::array<double, 4>{1, 1, 0, 0}));
  besselInto(10, 3, v);
  EXPECT_NEAR(v[0], -0.2459357645, 1e-7);
  EXPECT_NEAR(v[1], 0.0583793793, 1e-7);
  EXPECT_NEAR(v[2], -0.2196026861, 1e-7);
  EXPECT_NEAR(v[3], 0.0434727462, 1e-7);
  // Odd orders change sign with x, even ones do not.
  std::array<double, 4> w{};
  besselInto(-10, 3, w);
  EXPECT_DOUBLE_EQ(w[0], v[0]);
  EXPECT_DOUBLE_EQ(w[1], -v[1]);
  EXPECT_DOUBLE_EQ(w[2], v[2]);
  EXPECT_DOUBLE_EQ(w[3], -v[3]);
  // Large arguments need the rescaling; J₀(100) ≈ 0.0199858503.
  EXPECT_NEAR(bessel(0, 100), 0.0199858503, 1e-7);
  EXPECT_NEAR(bessel(5, 1), 2.49757730e-4, 1e-10);
}

TEST(GardenRatio, SmallRatiosWithinTwentyCents) {
  struct Case { double r; int p, q; };
  for (const Case c : {Case{1, 1, 1}, Case{2.0, 2, 1}, Case{1.5, 3, 2}, Case{4.5, 9, 2}}) {
    const auto q = smallRatio(c.r);
    ASSERT_TRUE(q) << c.r;
    EXPECT_EQ(q->p, c.p) << c.r;
    EXPECT_EQ(q->q, c.q) << c.r;
  }
  EXPECT_DOUBLE_EQ(smallRatio(1)->cents, 0);
  EXPECT_FALSE(smallRatio(25));
  EXPECT_FALSE(smallRatio(0.9));
  EXPECT_FALSE(smallRatio(std::nan("")));
}

TEST(GardenPrepare, WorkedFifthOnHighTier) {
  const auto peaks = defaultFifth();
  const Model m = prepare(peaks, 86.5, std::nan(""), highestHz(160));
  ASSERT_EQ(m.waves.size(), 6u);
  EXPECT_NEAR(m.f0, 261.63, 0.01);
  struct Row { double f, a; int p, q, m; double az; };
  const Row rows[] = {
      {261.63, 1, 1, 1, 2, 0}, {392.00, 1, 3, 2, 5, 348}, {523.25, 0.5, 2, 1, 3, 275},
      {783.99, 0.5, 3, 1, 4, 263}, {784.88, 1 / 3.0, 3, 1, 4, 41}, {1175.99, 1 / 3.0, 9, 2, 11, 28},
  };
  for (int j = 0; j < 6; ++j) {
    const Wave& w = m.waves[j];
    EXPECT_NEAR(w.f, rows[j].f, 0.01) << j;
    EXPECT_NEAR(w.a, rows[j].a, 1e-12) << j;  // all far below the 3.41 kHz cutoff
    ASSERT_TRUE(w.ratio) << j;
    EXPECT_EQ(w.ratio->p, rows[j].p) << j;
    EXPECT_EQ(w.ratio->q, rows[j].q) << j;
    EXPECT_EQ(w.m, rows[j].m) << j;
    EXPECT_NEAR(std::fmod(deg(w.phi) + 0.5, 360.0) - 0.5, rows[j].az, 0.5) << j;
  }
  EXPECT_NEAR(m.coherence, 0.2 + 0.8 * 0.865, 1e-12);
}

TEST(GardenPrepare, CutoffTaperLevelAndCoherence) {
  const double maxHz = highestHz(96);  // ≈ 2036 Hz
  // At or above the cutoff never used; inside the top 15 % dimmed smoothly.
  const std::vector<Peak> peaks = {{200, 0.5}, {maxHz, 1}, {maxHz * 0.95, 0.8}, {maxHz * 2, 2}};
  const Model m = prepare(peaks, 0, std::nan(""), maxHz);
  ASSERT_EQ(m.waves.size(), 2u);
  const double e = 0.05 / 0.15;
  EXPECT_NEAR(m.waves[0].a, 0.8 * e * e * (3 - 2 * e), 1e-12);
  EXPECT_DOUBLE_EQ(m.waves[1].a, 0.5);
  EXPECT_DOUBLE_EQ(m.coherence, 0.2);
  EXPECT_DOUBLE_EQ(prepare(peaks, 100, 0.1, maxHz).coherence, 1.0);
  EXPECT_DOUBLE_EQ(prepare(peaks, std::nan(""), 0.1, maxHz).coherence, 0.6);
  EXPECT_NEAR(prepare(peaks, 50, 0.05, maxHz).gain, 0.45, 0.005);
  EXPECT_NEAR(prepare(peaks, 50, 0.1, maxHz).gain, 0.70, 0.005);
  EXPECT_DOUBLE_EQ(prepare(peaks, 50, -1, maxHz).gain, 0);
  // Invalid peaks, or only peaks above the cutoff: no waves, no light.
  const std::vector<Peak> bad = {{-1, 1}, {100, 0}, {std::nan(""), 1}, {5000, 1}};
  const Model none = prepare(bad, 50, 0.2, maxHz);
  EXPECT_TRUE(none.waves.empty());
  EXPECT_EQ(none.gain, 0);
  EXPECT_DOUBLE_EQ(geometryScale(none), 0.14);
}

TEST(GardenPrepare, SinglePureTone) {
  const std::vector<Peak> one = {{440, 1}};
  const Model m = prepare(one, 100, std::nan(""), highestHz(160));
  ASSERT_EQ(m.waves.size(), 1u);
  EXPECT_EQ(m.waves[0].m, 2);
  EXPECT_DOUBLE_EQ(m.waves[0].phi, 0);
  // Two-fold petals: the field is symmetric under a half turn.
  const Sample a = fieldAt(m, 0.7, 0.3, 0);
  const Sample b = fieldAt(m, -0.7, -0.3, 0);
  EXPECT_NEAR(a.energy, b.energy, 1e-12);
  // Off the axes the imaginary J₃ part is present.
  EXPECT_NE(a.im, 0);
  EXPECT_NEAR(geometryScale(m), std::clamp(343.0 / 440 / 4 * 0.48, 0.055, 0.2), 1e-12);
}

TEST(GardenPath, AgreesWithReferenceAndHoldsStill) {
  const auto peaks = defaultFifth();
  Path2D g;
  g.setSound(peaks, 86.5, 0.1);
  ASSERT_TRUE(g.frame(2, 1.25, 86.5, 0.1));
  const int n = g.side();
  ASSERT_EQ(n, 160);
  const auto ref = fieldGrid(g.model(), n, 1.25);
  double maxRef = 0, maxErr = 0;
  for (int i = 0; i < n * n; ++i) {
    maxRef = std::max(maxRef, ref[i]);
    maxErr = std::max(maxErr, std::fabs(ref[i] - g.energy()[i]));
  }
  EXPECT_LT(maxErr, 1e-3 * maxRef);  // the radial table's linear interpolation

  // Same time, coherence and gain: nothing is recomputed (a paused picture).
  const int m = g.imageSide();
  ASSERT_EQ(m, SUPERSAMPLE * n);
  std::vector<std::uint32_t> before(g.pixels(), g.pixels() + m * m);
  EXPECT_FALSE(g.frame(2, 1.25, 86.5, 0.1));
  EXPECT_TRUE(std::equal(before.begin(), before.end(), g.pixels()));
  // Deterministic: a second garden draws the very same pixels.
  Path2D h;
  h.setSound(peaks, 86.5, 0.1);
  h.frame(2, 1.25, 86.5, 0.1);
  EXPECT_TRUE(std::equal(before.begin(), before.end(), h.pixels()));
  // The picture is a field, not noise: the background outside the disc, lit inside.
  EXPECT_EQ(g.pixels()[0], 0xff170f0bu);
  int lit = 0;
  for (int i = 0; i < m * m; ++i) lit += g.pixels()[i] != 0xff170f0bu;
  EXPECT_GT(lit, m * m / 3);

  // A tier change resamples the same field.
  g.frame(3, 1.25, 86.5, 0.1);
  EXPECT_EQ(g.side(), 192);
  const auto ref3 = fieldGrid(g.model(), 192, 1.25);
  EXPECT_NEAR(g.energy()[96 * 192 + 60], ref3[96 * 192 + 60], 1e-3 * maxRef);
}

TEST(GardenShade, TabulatedRuleWithinOneLevel) {
  int worst = 0;
  for (double e = 0; e < 3; e += 0.0037)
    for (double g : {0.0, 0.3, 1.7})
      for (double gamma : {0.2, 0.9}) {
        const std::uint32_t a = shade(e, g, -0.5 * g, gamma, 0.8), b = shadeFast(e, g, -0.5 * g, gamma, 0.8);
        for (int ch = 0; ch < 24; ch += 8) worst = std::max(worst, std::abs(static_cast<int>((a >> ch) & 255) - static_cast<int>((b >> ch) & 255)));
      }
  EXPECT_LE(worst, 1);
}

TEST(GardenPath, SilenceAndSymmetryGrid) {
  Path2D g;
  const auto sym0 = g.symmetryGrid();
  for (float v : sym0) EXPECT_EQ(v, 0.f);
  g.setSound(defaultFifth(), 50, 0);  // measured level exactly 0
  g.frame(0, 0, 50, 0);
  EXPECT_EQ(g.model().gain, 0);
  for (int i = 0; i < g.imageSide() * g.imageSide(); ++i) ASSERT_EQ(g.pixels()[i], 0xff170f0bu);

  // A single tone's symmetry grid keeps its two-fold structure after the
  // ring means are removed: a half turn maps the grid onto itself.
  g.setSound(std::vector<Peak>{{440, 1}}, 100, 0.2);
  g.frame(2, 0, 100, 0.2);
  const auto sym = g.symmetryGrid();
  double diff = 0, mag = 0;
  for (int k = 0; k < 64 * 64; ++k) {
    diff += std::fabs(sym[k] - sym[64 * 64 - 1 - k]);
    mag += std::fabs(sym[k]);
  }
  EXPECT_GT(mag, 0);
  EXPECT_LT(diff, 1e-3 * mag);
}

}  // namespace
}  // namespace ondaleum::views::garden
