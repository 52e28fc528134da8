#pragma once
// The radix-4 pass, most of the transform's cost, written once for a vector
// of any lane count. Each lane does the same operations in the same order
// whatever the width, so every width gives the same bits. Private to track/.


#include "track/fft.hpp"

namespace ondaleum::track::detail {

// The passes of one vector width, chosen once per transform.
struct FftKernels {
  void (*radix4)(double* re, double* im, int m, int h, const double* wr, const double* wi);
};

// Two-lane vectors: SSE2 natively, simd128 in WebAssembly.
const FftKernels& portableKernels();
// The widest this machine runs (four lanes with AVX2), else the portable ones.
const FftKernels& widestKernels();
#if defined(ONDALEUM_FFT_AVX2)
const FftKernels& avx2Kernels();  // call only where the CPU has AVX2
#endif

// Internal linkage: this header is compiled for more than one instruction
// set, and a shared inline copy could run wide instructions on a machine
// without them.
namespace {

template <typename V>
inline constexpr int kLanes = static_cast<int>(sizeof(V) / sizeof(double));

// Vectors at any double's address. (GCC routes a 32-byte memcpy into a
// vector through the stack; a may_alias pointer gives plain loads.)
template <int Bytes>
struct Unaligned;
template <>
struct Unaligned<16> {
  typedef double type __attribute__((vector_size(16), aligned(8), may_alias));
};
template <>
struct Unaligned<32> {
  typedef double type __attribute__((vector_size(32), aligned(8), may_alias));
};

template <typename V>
inline V loadV(const double* p) {
  return *reinterpret_cast<const typename Unaligned<sizeof(V)>::type*>(p);
}

template <typename V>
inline void storeV(double* p, V v) {
  *reinterpret_cast<typename Unaligned<sizeof(V)>::type*>(p) = v;
}

// One radix-4 DIF pass over blocks of 4h, h ≥ lanes: legs a, b, c, d at
// j, j+h, j+2h, j+3h become
//   y0 = (a+c) + (b+d),            y1 = ((a−c) − i(b−d))·W^j,
//   y2 = ((a+c) − (b+d))·W^2j,     y3 = ((a−c) + i(b−d))·W^3j.
template <typename V, typename Span>
inline void radix4Pass(double* re, double* im, int m, Span span, const double* wr, const double* wi) {
  const int h = span;
  const double* w1r = wr;
  const double* w1i = wi;
  const double* w2r = wr + h;
  const double* w2i = wi + h;
  const double* w3r = wr + 2 * h;
  const double* w3i = wi + 2 * h;
  for (int blk = 0; blk < m; blk += 4 * h) {
    double* r0 = re + blk;
    double* i0 = im + blk;
    double* r1 = r0 + h;
    double* i1 = i0 + h;
    double* r2 = r1 + h;
    double* i2 = i1 + h;
    double* r3 = r2 + h;
    double* i3 = i2 + h;
    for (int j = 0; j < h; j += kLanes<V>) {
      const V ar = loadV<V>(r0 + j), ai = loadV<V>(i0 + j);
      const V br = loadV<V>(r1 + j), bi = loadV<V>(i1 + j);
      const V cr = loadV<V>(r2 + j), ci = loadV<V>(i2 + j);
      const V dr = loadV<V>(r3 + j), di = loadV<V>(i3 + j);
      const V t0r = ar + cr, t0i = ai + ci;
      const V t1r = ar - cr, t1i = ai - ci;
      const V t2r = br + dr, t2i = bi + di;
      const V t3r = br - dr, t3i = bi - di;
      storeV(r0 + j, t0r + t2r);
      storeV(i0 + j, t0i + t2i);
      const V y1r = t1r + t3i, y1i = t1i - t3r;
      const V y2r = t0r - t2r, y2i = t0i - t2i;
      const V y3r = t1r - t3i, y3i = t1i + t3r;
      const V u1r = loadV<V>(w1r + j), u1i = loadV<V>(w1i + j);
      const V u2r = loadV<V>(w2r + j), u2i = loadV<V>(w2i + j);
      const V u3r = loadV<V>(w3r + j), u3i = loadV<V>(w3i + j);
      storeV(r1 + j, y1r * u1r - y1i * u1i);
      storeV(i1 + j, y1r * u1i + y1i * u1r);
      storeV(r2 + j, y2r * u2r - y2i * u2i);
      storeV(i2 + j, y2r * u2i + y2i * u2r);
      storeV(r3 + j, y3r * u3r - y3i * u3i);
      storeV(i3 + j, y3r * u3i + y3i * u3r);
    }
  }
}

// The spans of the usual frame sizes as constants: every leg and twiddle
// address is then a fixed offset from two pointers, which frees registers
// (WebAssembly engines keep fewer for the program than a native compiler).
template <int H>
struct FixedSpan {
  constexpr operator int() const { return H; }
};

template <typename V>
void radix4(double* re, double* im, int m, int h, const double* wr, const double* wi) {
  switch (h) {
    case 1024: return radix4Pass<V>(re, im, m, FixedSpan<1024>{}, wr, wi);
    case 256: return radix4Pass<V>(re, im, m, FixedSpan<256>{}, wr, wi);
    case 64: return radix4Pass<V>(re, im, m, FixedSpan<64>{}, wr, wi);
    case 16: return radix4Pass<V>(re, im, m, FixedSpan<16>{}, wr, wi);
    case 4: return radix4Pass<V>(re, im, m, FixedSpan<4>{}, wr, wi);
    default: return radix4Pass<V>(re, im, m, h, wr, wi);
  }
}

}  // namespace
}  // namespace ondaleum::track::detail
