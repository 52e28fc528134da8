#pragma once
// Number formatting that reads the same everywhere the texts are shown.

#include <string>

namespace ondaleum::core {

// x with exactly `digits` (0..20) decimals, rounded on the exact binary value
// with halves away from zero; a negative x that rounds to zero keeps its
// sign ("-0.00"); "NaN", "Infinity", "-Infinity" for non-finite x.
std::string toFixed(double x, int digits);

}  // namespace ondaleum::core
