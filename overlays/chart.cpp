/*
 * Computes a roughness curve over one octave. roughnessAt pools the partials of a tone at f1 and
 * of one c cents above, merges them and scales roughness by R_REF; chartCurve samples this every 5
 * cents plus at each just interval.
 */
#include "overlays/chart.hpp"

#include <algorithm>
#include <cmath>

#include "core/consonance.hpp"

namespace ondaleum::overlays {

double roughnessAt(double f1, double c, core::Timbre timbre) {
  std::vector<core::Peak> list = core::tonePartials(f1, timbre);
  const std::vector<core::Peak> upper = core::tonePartials(f1 * std::exp2(c / 1200), timbre);
  list.insert(list.end(), upper.begin(), upper.end());
  const std::vector<core::Peak> merged = core::mergePeaks(list);
  return core::roughness(merged) / core::R_REF;
}

ChartCurve chartCurve(double f1, core::Timbre timbre) {
  ChartCurve out;
  for (int c = 0; c <= 1200; c += 5) out.cents.push_back(c);
  for (const core::Interval& iv : core::INTERVALS) {
    if (!iv.just) continue;
    const double c = core::cents(static_cast<double>(iv.just->p) / iv.just->q);
    // Distance from the 5-cent grid: 3/2 is about 701.955 cents, so it sits 1.955 off and is
    // added, while 2/1 at 1200 is not added twice.
    const double off = std::abs(c / 5 - std::round(c / 5));
    if (off * 5 > 1e-6) out.cents.push_back(c);
  }
  // Sorting places the added just intervals in order among the grid points.
  std::sort(out.cents.begin(), out.cents.end());
  double top = 0;
  for (double c : out.cents) {
    out.rough.push_back(roughnessAt(f1, c, timbre));
    top = std::max(top, out.rough.back());
  }
  // The top is never below 1.05, with 5% headroom.
  out.top = std::max(1.0, top) * 1.05;
  return out;
}

}  // namespace ondaleum::overlays
