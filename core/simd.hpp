#pragma once
// Small vectors for the core's and the scan's hot loops: SSE2 natively,
// simd128 in WebAssembly, one source for both so the two builds compute the
// same operations in the same order. Private to the numeric libraries.

#include <cstring>

namespace ondaleum::simd {

// Element alignment 8: loads and stores may start at any double.
using v2d = double __attribute__((vector_size(16), aligned(8)));
using v2l = long long __attribute__((vector_size(16), aligned(8)));
using v2f = float __attribute__((vector_size(8), aligned(4)));

using v4f = float __attribute__((vector_size(16), aligned(4)));
using v4i = int __attribute__((vector_size(16), aligned(4)));

inline v4f load4f(const float* p) {
  v4f v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

inline void store4f(float* p, v4f v) { std::memcpy(p, &v, sizeof v); }


// Two pairs of doubles rounded to floats, as one vector of four.
inline v4f narrow4(v2d lo, v2d hi) {
  const v2f a = __builtin_convertvector(lo, v2f), b = __builtin_convertvector(hi, v2f);
  return __builtin_shufflevector(a, b, 0, 1, 2, 3);
}

inline v4f selectf(v4i mask, v4f a, v4f b) { return (v4f)(((v4i)a & mask) | ((v4i)b & ~mask)); }

// |v| lane by lane: the sign bit cleared (a NaN stays a NaN).
inline v4f abs4f(v4f v) { return (v4f)((v4i)v & 0x7fffffff); }

// std::min / std::max lane by lane (a NaN in v never replaces the kept
// value): one instruction where the platform has this exact rule (SSE's
// minps(a, b) is a < b ? a : b; WebAssembly's pmin(a, b) is b < a ? b : a).
inline v4f min4f(v4f kept, v4f v) {
#if defined(__SSE__)
  using F = float __attribute__((vector_size(16)));
  return (v4f)__builtin_ia32_minps((F)v, (F)kept);
#elif defined(__wasm_simd128__)
  return __builtin_wasm_pmin_f32x4(kept, v);
#else
  return selectf(v < kept, v, kept);
#endif
}

inline v4f max4f(v4f kept, v4f v) {
#if defined(__SSE__)
  using F = float __attribute__((vector_size(16)));
  return (v4f)__builtin_ia32_maxps((F)v, (F)kept);
#elif defined(__wasm_simd128__)
  return __builtin_wasm_pmax_f32x4(kept, v);
#else
  return selectf(kept < v, v, kept);
#endif
}

inline v2d load2(const double* p) {
  v2d v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

inline void store2(double* p, v2d v) { std::memcpy(p, &v, sizeof v); }

// Two floats widened to doubles (exact).
inline v2d widen2(const float* p) { return v2d{p[0], p[1]}; }

// Same-size vector casts reinterpret the bits (GCC and Clang alike).
inline v2l bitsOf(v2d v) { return (v2l)v; }
inline v2d fromBits(v2l b) { return (v2d)b; }

// A comparison's lane mask, hidden from GCC's optimiser: it rewrites
// `bits & mask` into a lane select and lowers that, for 64-bit lanes on
// SSE2, to scalar moves and branches. The empty asm keeps it one `and`.
// The value is unchanged; other compilers need no help.
inline v2l opaque(v2l mask) {
#if defined(__SSE2__) && !defined(__clang__)
  __asm__("" : "+x"(mask));
#endif
  return mask;
}

// Lane-wise mask ? a : b.
inline v2d select(v2l mask, v2d a, v2d b) {
  mask = opaque(mask);
  return fromBits((bitsOf(a) & mask) | (bitsOf(b) & ~mask));
}

// std::min / std::max lane by lane (a NaN in v never replaces the kept
// value), by the same single instructions as min4f / max4f.
inline v2d min2(v2d kept, v2d v) {
#if defined(__SSE2__)
  using D = double __attribute__((vector_size(16)));
  return (v2d)__builtin_ia32_minpd((D)v, (D)kept);
#elif defined(__wasm_simd128__)
  return __builtin_wasm_pmin_f64x2(kept, v);
#else
  return select(v < kept, v, kept);
#endif
}

inline v2d max2(v2d kept, v2d v) {
#if defined(__SSE2__)
  using D = double __attribute__((vector_size(16)));
  return (v2d)__builtin_ia32_maxpd((D)v, (D)kept);
#elif defined(__wasm_simd128__)
  return __builtin_wasm_pmax_f64x2(kept, v);
#else
  return select(kept < v, v, kept);
#endif
}

}  // namespace ondaleum::simd
