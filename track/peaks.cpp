#include "track/peaks.hpp"

#include <algorithm>
#include <cmath>
#include <optional>

#include "core/consonance.hpp"
#include "core/simd.hpp"
#include "track/decibels.hpp"

namespace ondaleum::track {

using namespace ondaleum::simd;

// Four lanes, so the loop is not bound by one comparison's latency; order
// does not matter.
double largestPower(const double* p, std::size_t a, std::size_t b) {
  v2d m0 = {0, 0}, m1 = {0, 0};
  std::size_t k = a;
  for (; k + 3 < b; k += 4) {
    m0 = max2(m0, load2(p + k));
    m1 = max2(m1, load2(p + k + 2));
  }
  m0 = max2(m0, m1);
  double m = m0[0] > m0[1] ? m0[0] : m0[1];
  for (; k < b; ++k) m = p[k] > m ? p[k] : m;
  return m;
}

namespace {

// The float toDecibels gives power p. It never decreases as p grows (NaN
// gives what 0 gives), so the decibels of the largest power are the largest
// decibels, and a median of powers is the median of their decibels: a frame
// takes the logarithm only of the few bins whose decibels matter.
inline float dbOf(double p, double scale) { return static_cast<float>(decibelOf(p * scale)); }

}  // namespace

// Bins below the threshold's power, and bins not above their right
// neighbour, cannot be peaks and need no logarithm.
std::vector<core::Peak> peaksOfPower(std::span<const double> power, double scale, double binHz, int maxPeaks,
                                       PeakScratch& scratch) {
  const double* p = power.data();
  const std::size_t bins = power.size();
  std::vector<core::Peak> peaks;
  const std::optional<core::PeakBand> band = core::peakBand(bins, binHz);
  if (!band || maxPeaks <= 0) return peaks;
  const std::size_t lo = band->lo, hi = band->hi;
  const double mx = dbOf(largestPower(p, lo, hi), scale);
  if (!std::isfinite(mx) || mx < -90) return peaks;
  const double floorDb = dbOf(core::upperMedianOfPowers(power, lo, hi), scale) + 6;
  const double thr = std::max(floorDb, mx - 60);
  // 0.05 dB below the threshold: far more than the rounding of dbOf.
  const double cut = std::pow(10.0, (thr - 0.05) / 10) / scale;
  // The candidates' and their neighbours' powers, then their decibels in
  // one vectorised sweep (one logarithm at a time would wait on each).
  scratch.bin.resize(hi - lo);
  scratch.p.resize(3 * (hi - lo));
  scratch.db.resize(3 * (hi - lo));
  std::size_t n = 0;
  for (std::size_t k = lo; k < hi; ++k) {
    const double b = p[k];
    if (!(b >= cut) || p[k + 1] >= b) continue;
    scratch.bin[n] = static_cast<std::uint32_t>(k);
    scratch.p[3 * n] = p[k - 1];
    scratch.p[3 * n + 1] = b;
    scratch.p[3 * n + 2] = p[k + 1];
    ++n;
  }
  const float* db = scratch.db.data();
  toDecibels(scratch.p.data(), scale, scratch.db.data(), 3 * n);
  core::Peak found;
  for (std::size_t i = 0; i < n; ++i) {
    if (core::peakAt(db[3 * i], db[3 * i + 1], db[3 * i + 2], scratch.bin[i], binHz, thr, found)) {
      peaks.push_back(found);
    }
  }
  core::keepLoudest(peaks, maxPeaks);
  return peaks;
}

}  // namespace ondaleum::track
