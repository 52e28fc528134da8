#pragma once
// Two-lane double vectors for the scan's hot loops: SSE2 natively, simd128
// in WebAssembly, one source for both so the two builds compute the same
// operations in the same order. Private to track/.

#include <cstring>

namespace ondaleum::track::detail {

// Element alignment 8: loads and stores may start at any double.
using v2d = double __attribute__((vector_size(16), aligned(8)));
using v2l = long long __attribute__((vector_size(16), aligned(8)));

inline v2d load2(const double* p) {
  v2d v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

inline void store2(double* p, v2d v) { std::memcpy(p, &v, sizeof v); }

inline v2d widen2(const float* p) { return v2d{p[0], p[1]}; }

// Same-size vector casts reinterpret the bits (GCC and Clang alike).
inline v2l bitsOf(v2d v) { return (v2l)v; }
inline v2d fromBits(v2l b) { return (v2d)b; }

// Lane-wise mask ? a : b.
inline v2d select(v2l mask, v2d a, v2d b) { return fromBits((bitsOf(a) & mask) | (bitsOf(b) & ~mask)); }

// std::min / std::max lane by lane (a NaN in v never replaces the kept value).
inline v2d min2(v2d kept, v2d v) { return select(v < kept, v, kept); }
inline v2d max2(v2d kept, v2d v) { return select(kept < v, v, kept); }

}  // namespace ondaleum::track::detail
