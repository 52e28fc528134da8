#pragma once
// The program's one rounding rule to a whole number: halves go upward,
// toward +∞, also for negative values (−2.5 → −2).

#include <cmath>

namespace ondaleum::core {

inline double roundHalfUp(double x) {
  const double f = std::floor(x);
  return x - f >= 0.5 ? f + 1 : f;
}

}  // namespace ondaleum::core
