#pragma once
// The radix-4 pass, most of the transform's cost, written once for a vector
// of any lane count. Each lane does the same operations in the same order
// whatever the width, so every width gives the same bits. Private to track/.


#include "track/fft.hpp"

namespace ondaleum::track::detail {

// The complex data lies in chunks of four values, real parts then
// imaginary parts: value e has its real part at 8·(e/4) + e%4 and its
// imaginary part four places further. A vector of two or four lanes then
// loads neighbouring real (or imaginary) parts, and one value's two parts
// share a cache line.

// The passes of one vector width, chosen once per transform.
struct FftKernels {
  // tw: for each four j in turn, W^j, W^2j, W^3j as four real parts then
  // four imaginary parts each (24 doubles).
  void (*radix4)(double* z, int m, int h, const double* tw);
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

// One radix-4 DIF pass over blocks of 4h, h a multiple of 4: legs a, b, c,
// d at j, j+h, j+2h, j+3h become
//   y0 = (a+c) + (b+d),            y1 = ((a−c) − i(b−d))·W^j,
//   y2 = ((a+c) − (b+d))·W^2j,     y3 = ((a−c) + i(b−d))·W^3j.
// Every leg starts a chunk, so the legs are fixed offsets from one pointer,
// and the twiddles from another.
template <typename V, typename Span>
inline void radix4Pass(double* z, int m, Span span, const double* tw) {
  const int leg = 2 * span;  // doubles from one leg to the next
  for (int blk = 0; blk < m; blk += 4 * span) {
    double* p = z + 2 * blk;
    const double* q = tw;
    for (const double* end = p + leg; p < end; p += 8, q += 24) {
      for (int off = 0; off < 4; off += kLanes<V>) {
        double* a = p + off;
        const double* u = q + off;
        const V ar = loadV<V>(a), ai = loadV<V>(a + 4);
        const V br = loadV<V>(a + leg), bi = loadV<V>(a + leg + 4);
        const V cr = loadV<V>(a + 2 * leg), ci = loadV<V>(a + 2 * leg + 4);
        const V dr = loadV<V>(a + 3 * leg), di = loadV<V>(a + 3 * leg + 4);
        const V t0r = ar + cr, t0i = ai + ci;
        const V t1r = ar - cr, t1i = ai - ci;
        const V t2r = br + dr, t2i = bi + di;
        const V t3r = br - dr, t3i = bi - di;
        storeV(a, t0r + t2r);
        storeV(a + 4, t0i + t2i);
        const V y1r = t1r + t3i, y1i = t1i - t3r;
        const V y2r = t0r - t2r, y2i = t0i - t2i;
        const V y3r = t1r - t3i, y3i = t1i + t3r;
        const V u1r = loadV<V>(u), u1i = loadV<V>(u + 4);
        const V u2r = loadV<V>(u + 8), u2i = loadV<V>(u + 12);
        const V u3r = loadV<V>(u + 16), u3i = loadV<V>(u + 20);
        storeV(a + leg, y1r * u1r - y1i * u1i);
        storeV(a + leg + 4, y1r * u1i + y1i * u1r);
        storeV(a + 2 * leg, y2r * u2r - y2i * u2i);
        storeV(a + 2 * leg + 4, y2r * u2i + y2i * u2r);
        storeV(a + 3 * leg, y3r * u3r - y3i * u3i);
        storeV(a + 3 * leg + 4, y3r * u3i + y3i * u3r);
      }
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
void radix4(double* z, int m, int h, const double* tw) {
  switch (h) {
    case 1024: return radix4Pass<V>(z, m, FixedSpan<1024>{}, tw);
    case 256: return radix4Pass<V>(z, m, FixedSpan<256>{}, tw);
    case 64: return radix4Pass<V>(z, m, FixedSpan<64>{}, tw);
    case 16: return radix4Pass<V>(z, m, FixedSpan<16>{}, tw);
    case 4: return radix4Pass<V>(z, m, FixedSpan<4>{}, tw);
    default: return radix4Pass<V>(z, m, h, tw);
  }
}

}  // namespace
}  // namespace ondaleum::track::detail
