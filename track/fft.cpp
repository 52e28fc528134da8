#include "track/fft.hpp"

#include <cmath>
#include <cstring>
#include <numbers>

#include "track/fft_kernels.hpp"
#include "core/simd.hpp"

namespace ondaleum::track {
namespace {

using namespace ondaleum::simd;

inline v2d load(const double* p) { return load2(p); }
inline void store(double* p, v2d v) { store2(p, v); }

// Where value e's real part lies in the chunked layout.
inline std::size_t realAt(std::size_t e) { return 8 * (e >> 2) + (e & 3); }

// Radix-2 DIF pass: y0 = a + b, y1 = (a − b)·W^j.
void radix2(double* z, int m, int h, const double* wr, const double* wi) {
  for (int blk = 0; blk < m; blk += 2 * h) {
    if (h == 1) {
      double* a = z + realAt(static_cast<std::size_t>(blk));
      double* b = z + realAt(static_cast<std::size_t>(blk + 1));
      const double ar = a[0], ai = a[4], br = b[0], bi = b[4];
      a[0] = ar + br;
      a[4] = ai + bi;
      b[0] = ar - br;
      b[4] = ai - bi;
      continue;
    }
    // h even: pairs never straddle a chunk.
    for (int j = 0; j < h; j += 2) {
      double* a = z + realAt(static_cast<std::size_t>(blk + j));
      double* b = z + realAt(static_cast<std::size_t>(blk + j + h));
      const v2d ar = load(a), ai = load(a + 4);
      const v2d br = load(b), bi = load(b + 4);
      store(a, ar + br);
      store(a + 4, ai + bi);
      const v2d dr = ar - br, di = ai - bi;
      const v2d ur = load(wr + j), ui = load(wi + j);
      store(b, dr * ur - di * ui);
      store(b + 4, dr * ui + di * ur);
    }
  }
}

}  // namespace

RealFft::RealFft(int n, bool portable)
    : n_(n), m_(n / 2), kernels_(portable ? &detail::portableKernels() : &detail::widestKernels()) {
  const int m = m_;
  z_.assign(realAt(static_cast<std::size_t>(m - 1)) + 5, 0.0);

  // Stage plan: radix 2 first when log2(M) is odd, then radix 4.
  int bits = 0;
  while ((1 << bits) < m) ++bits;
  int len = m;
  if (bits % 2 == 1) {
    stages_.push_back({2, len / 2, 0});
    len /= 2;
  }
  while (len >= 4) {
    stages_.push_back({4, len / 4, 0});
    len /= 4;
  }
  for (Stage& st : stages_) {
    const double step = -2.0 * std::numbers::pi / (st.radix * st.span);
    if (st.radix == 2) {
      st.tw = twRe_.size();
      for (int j = 0; j < st.span; ++j) {
        twRe_.push_back(std::cos(step * j));
        twIm_.push_back(std::sin(step * j));
      }
      continue;
    }
    // The last pass (span 1) has no twiddles and is done by spectrumQuads.
    st.tw = tw4_.size();
    for (int j0 = 0; j0 + 3 < st.span; j0 += 4) {
      for (int p = 1; p <= 3; ++p) {
        for (int j = j0; j < j0 + 4; ++j) tw4_.push_back(std::cos(step * p * j));
        for (int j = j0; j < j0 + 4; ++j) tw4_.push_back(std::sin(step * p * j));
      }
    }
  }

  // Position p = Σ d_i·span_i holds frequency k = d_1 + r_1·d_2 + r_1·r_2·d_3 + …
  perm_.assign(static_cast<std::size_t>(m), 0);
  for (int p = 0; p < m; ++p) {
    int k = 0;
    int scale = 1;
    for (const Stage& st : stages_) {
      const int d = (p / st.span) % st.radix;
      k += d * scale;
      scale *= st.radix;
    }
    perm_[static_cast<std::size_t>(k)] = p;
  }

  uRe_.resize(static_cast<std::size_t>(m));
  uIm_.resize(static_cast<std::size_t>(m));
  // e^(−2πi(M−k)/N) = −conj e^(−2πik/N): the upper half mirrors the lower
  // exactly, so X_k and X_(M−k) can share their products (spectrumQuads).
  for (int k = 0; k < m; ++k) {
    const auto i = static_cast<std::size_t>(k);
    if (2 * k > m) {
      uRe_[i] = -uRe_[static_cast<std::size_t>(m - k)];
      uIm_[i] = uIm_[static_cast<std::size_t>(m - k)];
      continue;
    }
    const double a = -2.0 * std::numbers::pi * k / n;
    uRe_[i] = std::cos(a);
    uIm_[i] = std::sin(a);
  }
  // The same factors read backwards (vRe_[k] = uRe_[M−k]), so the loop over
  // the upper half loads them in ascending order too.
  vRe_.assign(static_cast<std::size_t>(m), 0.0);
  vIm_.assign(static_cast<std::size_t>(m), 0.0);
  for (int k = 1; k < m; ++k) {
    vRe_[static_cast<std::size_t>(k)] = uRe_[static_cast<std::size_t>(m - k)];
    vIm_[static_cast<std::size_t>(k)] = uIm_[static_cast<std::size_t>(m - k)];
  }
  if (!stages_.empty() && stages_.back().radix == 4) {
    const int q = m / 4;
    qRe_.assign(static_cast<std::size_t>(m), 0.0);
    qIm_.assign(static_cast<std::size_t>(m), 0.0);
    for (int b = 0; b < q; ++b) {
      for (int d = 0; d < 4; ++d) {
        qRe_[static_cast<std::size_t>(4 * b + d)] = uRe_[static_cast<std::size_t>(b + q * d)];
        qIm_[static_cast<std::size_t>(4 * b + d)] = uIm_[static_cast<std::size_t>(b + q * d)];
      }
    }
  }
}

void RealFft::transform() {
  double* z = z_.data();
  // A radix-4 chain ends in the twiddle-free pass of span 1; spectrumQuads
  // does it in registers instead of as a sweep of its own.
  for (const Stage& st : stages_) {
    if (st.radix == 2) {
      radix2(z, m_, st.span, twRe_.data() + st.tw, twIm_.data() + st.tw);
    } else if (st.span > 1) {
      kernels_->radix4(z, m_, st.span, tw4_.data() + st.tw);
    }
  }
}

void RealFft::operator()(const double* x, double* out) {
  double* z = z_.data();
  if (m_ < 4) {
    for (int i = 0; i < m_; ++i) {
      z[i] = x[2 * i];
      z[i + 4] = x[2 * i + 1];
    }
  } else {
    for (int i = 0; i < n_; i += 4) {
      const v2d a = load(x + i), b = load(x + i + 2);
      double* c = z + realAt(static_cast<std::size_t>(i / 2));
      store(c, __builtin_shufflevector(a, b, 0, 2));
      store(c + 4, __builtin_shufflevector(a, b, 1, 3));
    }
  }
  spectrum(out);
}

double RealFft::windowed(const float* x, const double* w, double* out) {
  double* z = z_.data();
  v2d s0 = {0, 0}, s1 = {0, 0};
  // Four samples make two values: real parts to the chunk's first half,
  // imaginary parts to its second.
  for (int i = 0; i < n_; i += 4) {
    const v2d a = widen2(x + i), b = widen2(x + i + 2);
    const v2d pa = a * load(w + i), pb = b * load(w + i + 2);
    double* c = z + realAt(static_cast<std::size_t>(i / 2));
    store(c, __builtin_shufflevector(pa, pb, 0, 2));
    store(c + 4, __builtin_shufflevector(pa, pb, 1, 3));
    s0 += a * a;
    s1 += b * b;
  }
  spectrum(out);
  return (s0[0] + s1[0]) + (s0[1] + s1[1]);
}

void RealFft::spectrum(double* out) {
  const int m = m_;
  const double* z = z_.data();
  transform();
  if (!qRe_.empty()) {
    spectrumQuads(out);
    return;
  }

  const std::int32_t* perm = perm_.data();
  const double* re = z;
  const double* im = z + 4;
  auto at = [](std::int32_t p) { return realAt(static_cast<std::size_t>(p)); };
  const double z0r = re[at(perm[0])], z0i = im[at(perm[0])];
  out[0] = (z0r + z0i) * (z0r + z0i);
  out[m] = (z0r - z0i) * (z0r - z0i);
  // X_k and X_(M−k) share Z_k and Z_(M−k): E_(M−k) = conj E_k and
  // O_(M−k) = conj O_k, so both come from one pair of reads. Two k at a time.
  const double* ur = uRe_.data();
  const double* ui = uIm_.data();
  const double* vr = vRe_.data();
  const double* vi = vIm_.data();
  const int half = m / 2;
  int k = 1;
  for (; k + 1 < half; k += 2) {
    const std::size_t p0 = at(perm[k]), p1 = at(perm[k + 1]), q0 = at(perm[m - k]), q1 = at(perm[m - k - 1]);
    const v2d a = {re[p0], re[p1]}, b = {im[p0], im[p1]};
    const v2d c = {re[q0], re[q1]}, d = {im[q0], im[q1]};
    const v2d er = 0.5 * (a + c), ei = 0.5 * (b - d);
    const v2d orr = 0.5 * (b + d), oi = 0.5 * (c - a);
    const v2d u_r = load(ur + k), u_i = load(ui + k);
    const v2d xr = er + (u_r * orr - u_i * oi);
    const v2d xi = ei + (u_r * oi + u_i * orr);
    store(out + k, xr * xr + xi * xi);
    const v2d v_r = load(vr + k), v_i = load(vi + k);
    const v2d yr = er + (v_r * orr + v_i * oi);
    const v2d yi = (v_i * orr - v_r * oi) - ei;
    const v2d py = yr * yr + yi * yi;
    out[m - k] = py[0];
    out[m - k - 1] = py[1];
  }
  for (; k <= half; ++k) {
    const std::size_t pk = at(perm[k]), pm = at(perm[m - k]);
    const double a = re[pk], b = im[pk], c = re[pm], d = im[pm];
    const double er = 0.5 * (a + c), ei = 0.5 * (b - d);
    const double orr = 0.5 * (b + d), oi = 0.5 * (c - a);
    const double xr = er + (ur[k] * orr - ui[k] * oi);
    const double xi = ei + (ur[k] * oi + ui[k] * orr);
    out[k] = xr * xr + xi * xi;
    if (m - k != k) {
      const double yr = er + (vr[k] * orr + vi[k] * oi);
      const double yi = (vi[k] * orr - vr[k] * oi) - ei;
      out[m - k] = yr * yr + yi * yi;
    }
  }
}

namespace {

// The last, twiddle-free radix-4 pass on the four values of the chunk at c,
// as pairs: Z0 Z1 in r01/i01, Z2 Z3 in r23/i23. With a, b, c, d the four
// values: y0 = (a+c) + (b+d), y1 = (a−c) − i(b−d), y2 = (a+c) − (b+d),
// y3 = (a−c) + i(b−d).
struct Quad {
  v2d r01, i01, r23, i23;
};

inline Quad lastPass(const double* c4) {
  const v2d a = load(c4), c = load(c4 + 2), ai = load(c4 + 4), ci = load(c4 + 6);
  const v2d s = a + c, d = a - c;      // (t0r, t2r), (t1r, t3r)
  const v2d si = ai + ci, di = ai - ci;  // (t0i, t2i), (t1i, t3i)
  const v2d p = __builtin_shufflevector(s, d, 0, 2), q = __builtin_shufflevector(s, di, 1, 3);
  const v2d nd = -d;
  const v2d pi = __builtin_shufflevector(si, di, 0, 2), qi = __builtin_shufflevector(si, nd, 1, 3);
  return {p + q, pi + qi, p - q, pi - qi};
}

inline v2d swapped(v2d v) { return __builtin_shufflevector(v, v, 1, 0); }

// |X_k|² for two k whose Z are (a, bb) and whose partners Z_(M−k) are
// (c, e), with the factors e^(−2πik/N) in (u_r, u_i), in `own`; and
// |X_(M−k)|² of the partners in `partner`. With E and O as above and
// T = e^(−2πik/N)·O: X_k = E + T, and conj X_(M−k) = E − T (the mirrored
// factors make this the same arithmetic as working X_(M−k) out on its own).
inline void powerPair(v2d a, v2d bb, v2d c, v2d e, v2d u_r, v2d u_i, v2d& own, v2d& partner) {
  const v2d er = 0.5 * (a + c), ei = 0.5 * (bb - e);
  const v2d orr = 0.5 * (bb + e), oi = 0.5 * (c - a);
  const v2d tr = u_r * orr - u_i * oi;
  const v2d ti = u_r * oi + u_i * orr;
  const v2d xr = er + tr, xi = ei + ti;
  const v2d yr = er - tr, yi = ti - ei;
  own = xr * xr + xi * xi;
  partner = yr * yr + yi * yi;
}

inline v2d power2(v2d a, v2d bb, v2d c, v2d e, v2d u_r, v2d u_i) {
  v2d own, partner;
  powerPair(a, bb, c, e, u_r, u_i, own, partner);
  return own;
}

}  // namespace

// X_k = E_k + e^(−2πik/N)·O_k for every k in 1..M−1 (for k > M/2 this
// gives the same bits as the conjugate form above: the operands only trade
// places or signs). With a radix-4 last pass, Z_(b+dQ), d < 4, come out of
// one block of that pass at perm[b], and their partners Z_(M−b−dQ) out of
// the block at perm[Q−b] in reverse, so b and Q−b are done together from
// two blocks held in registers.
void RealFft::spectrumQuads(double* out) {
  const int m = m_;
  const int q = m / 4;
  const double* z = z_.data();
  const std::int32_t* perm = perm_.data();
  const double* wr = qRe_.data();
  const double* wi = qIm_.data();

  // Block 0 holds Z_0, Z_Q, Z_2Q, Z_3Q; Z_0 gives DC and Nyquist, and
  // Z_dQ pairs with Z_(4−d)Q.
  {
    const Quad y = lastPass(z);
    const double z0r = y.r01[0], z0i = y.i01[0];
    out[0] = (z0r + z0i) * (z0r + z0i);
    out[m] = (z0r - z0i) * (z0r - z0i);
    const double zr[4] = {y.r01[0], y.r01[1], y.r23[0], y.r23[1]};
    const double zi[4] = {y.i01[0], y.i01[1], y.i23[0], y.i23[1]};
    for (int d = 1; d < 4; ++d) {
      const v2d pw = power2(v2d{zr[d], 0}, v2d{zi[d], 0}, v2d{zr[4 - d], 0}, v2d{zi[4 - d], 0},
                            v2d{wr[d], 0}, v2d{wi[d], 0});
      out[d * q] = pw[0];
    }
  }

  // Bins b + dQ of one block and their partners (Q − b) + (3 − d)Q of the
  // other, each pair from one set of products.
  auto emit = [&](int b, const Quad& own, const Quad& par) __attribute__((always_inline)) {
    v2d lo, loPar, hi, hiPar;
    powerPair(own.r01, own.i01, swapped(par.r23), swapped(par.i23), load(wr + 4 * b), load(wi + 4 * b), lo, loPar);
    powerPair(own.r23, own.i23, swapped(par.r01), swapped(par.i01), load(wr + 4 * b + 2), load(wi + 4 * b + 2), hi,
              hiPar);
    out[b] = lo[0];
    out[b + q] = lo[1];
    out[b + 2 * q] = hi[0];
    out[b + 3 * q] = hi[1];
    const int c = q - b;
    out[c + 3 * q] = loPar[0];
    out[c + 2 * q] = loPar[1];
    out[c + q] = hiPar[0];
    out[c] = hiPar[1];
  };
  for (int b = 1; 2 * b < q; ++b) {
    // A block starts a chunk: its four values are one chunk.
    const std::ptrdiff_t p = 2 * perm[b], r = 2 * perm[q - b];
    emit(b, lastPass(z + p), lastPass(z + r));
  }
  if (q >= 2) {
    const int b = q / 2;
    const Quad y = lastPass(z + 2 * perm[b]);
    emit(b, y, y);
  }
}

RealFft realFft(int n) { return RealFft(n); }

namespace detail {
namespace {

void radix4Portable(double* z, int m, int h, const double* tw) { radix4<v2d>(z, m, h, tw); }

}  // namespace

const FftKernels& portableKernels() {
  static const FftKernels k{radix4Portable};
  return k;
}

const FftKernels& widestKernels() {
#if defined(ONDALEUM_FFT_AVX2)
  __builtin_cpu_init();
  if (__builtin_cpu_supports("avx2")) return avx2Kernels();
#endif
  return portableKernels();
}

}  // namespace detail

std::vector<double> blackman(int n) {
  std::vector<double> w(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    const double t = 2.0 * std::numbers::pi * i / n;
    w[static_cast<std::size_t>(i)] = 0.42 - 0.5 * std::cos(t) + 0.08 * std::cos(2.0 * t);
  }
  return w;
}

}  // namespace ondaleum::track
