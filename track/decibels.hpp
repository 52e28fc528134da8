#pragma once
// Decibels of powers, 10·log10(p), by our own logarithm so the native and
// WebAssembly builds agree to the bit. The natural logarithm follows
// fdlibm's e_log.c: x = 2^k·m with m in [√½, √2), f = m − 1,
// s = f/(2 + f), and ln(1 + f) = f − (f²/2 − s·(f²/2 + R(s²))) with R a
// minimax polynomial (error below 1 ulp); then 10·log10 p = ln p · 10/ln 10.
// Written for two lanes at once, so the sweeps over a spectrum vectorise
// the same way in both builds. Powers at or below 1e−30 (and NaN) give the
// floor, −300 dB.

#include <cstddef>

namespace ondaleum::track {

// 10·log10(p·scale) into db[k], or −300 where p·scale ≤ 1e−30, for k < n.
void toDecibels(const double* p, double scale, float* db, std::size_t n);

// The same for one power, as a double.
double decibelOf(double p);

}  // namespace ondaleum::track
