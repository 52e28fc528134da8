/*
 * Checks chartCurve and roughnessAt at C4 against reference values. For the six-harmonic timbre it
 * checks the sample count, the peak near a semitone, and the dips at just ratios. For the sine
 * timbre it checks a single peak that never rises again afterwards.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "overlays/chart.hpp"

namespace ondaleum::overlays {
namespace {

constexpr double kC4 = 261.63;

TEST(DissonanceChart, SixHarmonicCurveAndItsDips) {
  const ChartCurve c = chartCurve(kC4, core::Timbre::Harm);
  // 241 grid points (0 to 1200 in steps of 5) plus 11 just ratios that fall off the grid.
  ASSERT_EQ(c.cents.size(), 252u);
  EXPECT_TRUE(std::is_sorted(c.cents.begin(), c.cents.end()));
  const auto peak = std::max_element(c.rough.begin(), c.rough.end());
  EXPECT_NEAR(*peak, 1.01, 0.01);
  EXPECT_NEAR(c.cents[peak - c.rough.begin()], 90, 5);
  // top is max(1, peak)·1.05, and a peak near 1.01 gives about 1.06.
  EXPECT_NEAR(c.top, 1.06, 0.01);
  struct Dip {
    int p, q;
    double want;
  };
  for (const Dip& d : {Dip{6, 5, 0.498}, Dip{5, 4, 0.414}, Dip{4, 3, 0.286}, Dip{3, 2, 0.117}, Dip{5, 3, 0.187},
                       Dip{2, 1, 0.010}}) {
    const double cents = core::cents(static_cast<double>(d.p) / d.q);
    // Each just ratio must be sampled at its exact cents, not merely near a grid point, or the
    // narrow dip would be missed.
    const auto at = std::find_if(c.cents.begin(), c.cents.end(), [&](double x) { return std::abs(x - cents) < 1e-9; });
    ASSERT_NE(at, c.cents.end()) << d.p << ":" << d.q << " is sampled exactly";
    EXPECT_NEAR(c.rough[at - c.cents.begin()], d.want, 0.001) << d.p << ":" << d.q;
  }
}

TEST(DissonanceChart, TwelveToneTableValues) {
  const double want[] = {0.01, 1.00, 0.77, 0.57, 0.45, 0.30, 0.38, 0.14, 0.34, 0.24, 0.30, 0.39, 0.01};
  for (int s = 0; s <= 12; ++s) {
    // Values are rounded to two decimals and s counts semitones, so s 12 is the octave.
    EXPECT_NEAR(std::round(100 * roughnessAt(kC4, 100.0 * s, core::Timbre::Harm)) / 100, want[s], 1e-9) << s;
  }
}

TEST(DissonanceChart, SineCurveHasOnePeakAndNoDips) {
  const ChartCurve c = chartCurve(kC4, core::Timbre::Sine);
  const auto peak = std::max_element(c.rough.begin(), c.rough.end());
  EXPECT_NEAR(c.cents[peak - c.rough.begin()], 140, 15);
  EXPECT_NEAR(*peak, 1.04, 0.03);
  // From the peak onward each value may not exceed its predecessor beyond 1e-12.
  for (std::size_t i = peak - c.rough.begin() + 1; i < c.rough.size(); ++i) EXPECT_LE(c.rough[i], c.rough[i - 1] + 1e-12);
}

}  // namespace
}  // namespace ondaleum::overlays
