/*
 * Keeps the entries with finite, positive frequency and amplitude, sorted by falling amplitude and
 * cut to at most n.
 */
#include "views/wave/strongest_peaks.hpp"

#include <algorithm>
#include <cmath>

namespace ondaleum::views {

std::vector<core::Peak> strongestPeaks(std::span<const core::Peak> peaks, int n) {
  std::vector<core::Peak> ok;
  ok.reserve(peaks.size());
  for (const core::Peak& p : peaks) {
    if (std::isfinite(p.f) && std::isfinite(p.a) && p.f > 0 && p.a > 0) ok.push_back(p);
  }
  std::stable_sort(ok.begin(), ok.end(), [](const core::Peak& x, const core::Peak& y) { return x.a > y.a; });
  // A negative n acts as 0 and returns an empty list.
  if (n < 0) n = 0;
  if (ok.size() > static_cast<std::size_t>(n)) ok.resize(static_cast<std::size_t>(n));
  return ok;
}

}  // namespace ondaleum::views
