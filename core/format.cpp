#include "core/format.hpp"

#include <cmath>
#include <cstdio>
#include <string>

namespace ondaleum::core {

std::string toFixed(double x, int digits) {
  if (std::isnan(x)) return "NaN";
  if (std::isinf(x)) return x > 0 ? "Infinity" : "-Infinity";
  if (digits < 0) digits = 0;
  if (digits > 20) digits = 20;
  const bool negative = x < 0;
  const double mag = std::fabs(x);
  if (mag >= 1e21) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.17g", x);
    return buf;
  }
  // Every finite double has a finite decimal expansion (at most 1074
  // fractional digits), and printf writes it exactly at this precision; the
  // first dropped digit alone then decides the rounding, ties going up.
  static constexpr int kExact = 1100;
  char buf[kExact + 32];
  const int len = std::snprintf(buf, sizeof buf, "%.*f", kExact, mag);
  std::string s(buf, static_cast<std::size_t>(len > 0 ? len : 0));
  const std::size_t dot = s.find('.');
  const std::size_t keep = dot + 1 + static_cast<std::size_t>(digits);
  const bool up = s[keep] >= '5';
  s.resize(digits == 0 ? dot : keep);
  if (up) {
    std::size_t i = s.size();
    for (;;) {
      if (i == 0) {
        s.insert(s.begin(), '1');
        break;
      }
      --i;
      if (s[i] == '.') continue;
      if (s[i] == '9') {
        s[i] = '0';
        continue;
      }
      ++s[i];
      break;
    }
  }
  return negative ? "-" + s : s;
}

}  // namespace ondaleum::core
