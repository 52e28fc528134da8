#include "track/row_map.hpp"

#include <algorithm>
#include <cmath>

namespace ondaleum::track {

RowMap rowMapFor(int n, double rate, int rows, double fmin, double fmax) {
  RowMap m;
  const auto count = static_cast<std::size_t>(std::max(0, rows));
  m.k0.assign(count, -1);
  m.k1.assign(count, -1);
  m.t.assign(count, 0.0f);
  const int nb = n / 2;
  const double binHz = rate / n;
  const double lr = std::log(fmax / fmin) / rows;
  for (int r = 0; r < rows; ++r) {
    const int j = rows - 1 - r;  // row 0 is the top
    const double fa = fmin * std::exp(j * lr);
    const double fb = fmin * std::exp((j + 1) * lr);
    const double kc = std::sqrt(fa * fb) / binHz;
    const double a = std::ceil(fa / binHz);
    const double b = std::min(static_cast<double>(nb - 1), std::ceil(fb / binHz) - 1);
    const auto i = static_cast<std::size_t>(r);
    // Above the last bin, or no number at all (a band too wide for a double,
    // fmax/fmin overflowing): no data.
    if (!(kc < nb - 1)) continue;
    if (b > a) {
      m.k0[i] = static_cast<std::int32_t>(a);
      m.k1[i] = static_cast<std::int32_t>(b);
    } else {
      const double k0 = std::floor(kc);
      m.k0[i] = m.k1[i] = static_cast<std::int32_t>(k0);
      m.t[i] = static_cast<float>(kc - k0);
    }
  }
  return m;
}

}  // namespace ondaleum::track
