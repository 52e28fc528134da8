#include "track/fft.hpp"

#include <cmath>
#include <cstring>
#include <numbers>

#include "track/fft_kernels.hpp"
#include "track/simd.hpp"

namespace ondaleum::track {
namespace {

using namespace detail;

inline v2d load(const double* p) { return load2(p); }
inline void store(double* p, v2d v) { store2(p, v); }

// The last radix-4 pass (h = 1): every twiddle is 1.
void radix4Last(double* re, double* im, int m) {
  for (int b = 0; b < m; b += 4) {
    const double ar = re[b], ai = im[b], br = re[b + 1], bi = im[b + 1];
    const double cr = re[b + 2], ci = im[b + 2], dr = re[b + 3], di = im[b + 3];
    const double t0r = ar + cr, t0i = ai + ci, t1r = ar - cr, t1i = ai - ci;
    const double t2r = br + dr, t2i = bi + di, t3r = br - dr, t3i = bi - di;
    re[b] = t0r + t2r;
    im[b] = t0i + t2i;
    re[b + 1] = t1r + t3i;
    im[b + 1] = t1i - t3r;
    re[b + 2] = t0r - t2r;
    im[b + 2] = t0i - t2i;
    re[b + 3] = t1r - t3i;
    im[b + 3] = t1i + t3r;
  }
}

// Radix-2 DIF pass: y0 = a + b, y1 = (a − b)·W^j.
void radix2(double* re, double* im, int m, int h, const double* wr, const double* wi) {
  for (int blk = 0; blk < m; blk += 2 * h) {
    double* r0 = re + blk;
    double* i0 = im + blk;
    double* r1 = r0 + h;
    double* i1 = i0 + h;
    if (h == 1) {
      const double ar = r0[0], ai = i0[0], br = r1[0], bi = i1[0];
      r0[0] = ar + br;
      i0[0] = ai + bi;
      r1[0] = ar - br;
      i1[0] = ai - bi;
      continue;
    }
    for (int j = 0; j < h; j += 2) {
      const v2d ar = load(r0 + j), ai = load(i0 + j);
      const v2d br = load(r1 + j), bi = load(i1 + j);
      store(r0 + j, ar + br);
      store(i0 + j, ai + bi);
      const v2d dr = ar - br, di = ai - bi;
      const v2d ur = load(wr + j), ui = load(wi + j);
      store(r1 + j, dr * ur - di * ui);
      store(i1 + j, dr * ui + di * ur);
    }
  }
}

}  // namespace

RealFft::RealFft(int n, bool portable)
    : n_(n), m_(n / 2), kernels_(portable ? &detail::portableKernels() : &detail::widestKernels()) {
  const int m = m_;
  re_.assign(static_cast<std::size_t>(m), 0.0);
  im_.assign(static_cast<std::size_t>(m), 0.0);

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
    st.tw = twRe_.size();
    const int legs = st.radix - 1;
    const double step = -2.0 * std::numbers::pi / (st.radix * st.span);
    for (int p = 1; p <= legs; ++p) {
      for (int j = 0; j < st.span; ++j) {
        const double a = step * p * j;
        twRe_.push_back(std::cos(a));
        twIm_.push_back(std::sin(a));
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
  double* re = re_.data();
  double* im = im_.data();
  // With the split done by quads, the last radix-4 pass happens there, in
  // registers, instead of as a sweep of its own.
  const std::size_t count = stages_.size() - (qRe_.empty() ? 0 : 1);
  for (std::size_t s = 0; s < count; ++s) {
    const Stage& st = stages_[s];
    const double* wr = twRe_.data() + st.tw;
    const double* wi = twIm_.data() + st.tw;
    if (st.radix == 2) {
      radix2(re, im, m_, st.span, wr, wi);
    } else if (st.span == 1) {
      radix4Last(re, im, m_);
    } else {
      kernels_->radix4(re, im, m_, st.span, wr, wi);
    }
  }
}

void RealFft::operator()(const double* x, double* out) {
  const int m = m_;
  double* re = re_.data();
  double* im = im_.data();
  for (int i = 0; i < m; ++i) {
    re[i] = x[2 * i];
    im[i] = x[2 * i + 1];
  }
  spectrum(out);
}

double RealFft::windowed(const float* x, const double* w, double* out) {
  double* re = re_.data();
  double* im = im_.data();
  v2d s0 = {0, 0}, s1 = {0, 0};
  for (int i = 0, j = 0; i < n_; i += 4, j += 2) {
    const v2d a = widen2(x + i), b = widen2(x + i + 2);
    const v2d pa = a * load(w + i), pb = b * load(w + i + 2);
    store(re + j, __builtin_shufflevector(pa, pb, 0, 2));
    store(im + j, __builtin_shufflevector(pa, pb, 1, 3));
    s0 += a * a;
    s1 += b * b;
  }
  spectrum(out);
  return (s0[0] + s1[0]) + (s0[1] + s1[1]);
}

void RealFft::spectrum(double* out) {
  const int m = m_;
  double* re = re_.data();
  double* im = im_.data();
  transform();
  if (!qRe_.empty()) {
    spectrumQuads(out);
    return;
  }

  const std::int32_t* perm = perm_.data();
  const double z0r = re[perm[0]], z0i = im[perm[0]];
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
    const int p0 = perm[k], p1 = perm[k + 1], q0 = perm[m - k], q1 = perm[m - k - 1];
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
    const int pk = perm[k], pm = perm[m - k];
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

// The last, twiddle-free radix-4 pass on the four values at r, i (the
// operations of radix4Last()), as pairs: Z0 Z1 in r01/i01, Z2 Z3 in r23/i23.
struct Quad {
  v2d r01, i01, r23, i23;
};

inline Quad lastPass(const double* r, const double* i) {
  const v2d a = load(r), c = load(r + 2), ai = load(i), ci = load(i + 2);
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
  const double* re = re_.data();
  const double* im = im_.data();
  const std::int32_t* perm = perm_.data();
  const double* wr = qRe_.data();
  const double* wi = qIm_.data();

  // Block 0 holds Z_0, Z_Q, Z_2Q, Z_3Q; Z_0 gives DC and Nyquist, and
  // Z_dQ pairs with Z_(4−d)Q.
  {
    const Quad z = lastPass(re, im);
    const double z0r = z.r01[0], z0i = z.i01[0];
    out[0] = (z0r + z0i) * (z0r + z0i);
    out[m] = (z0r - z0i) * (z0r - z0i);
    const double zr[4] = {z.r01[0], z.r01[1], z.r23[0], z.r23[1]};
    const double zi[4] = {z.i01[0], z.i01[1], z.i23[0], z.i23[1]};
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
    const int p = perm[b], r = perm[q - b];
    emit(b, lastPass(re + p, im + p), lastPass(re + r, im + r));
  }
  if (q >= 2) {
    const int b = q / 2;
    const int p = perm[b];
    const Quad z = lastPass(re + p, im + p);
    emit(b, z, z);
  }
}

RealFft tgRfft(int n) { return RealFft(n); }

namespace detail {
namespace {

void radix4Portable(double* re, double* im, int m, int h, const double* wr, const double* wi) {
  radix4<v2d>(re, im, m, h, wr, wi);
}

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

std::vector<double> tgBlackman(int n) {
  std::vector<double> w(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    const double t = 2.0 * std::numbers::pi * i / n;
    w[static_cast<std::size_t>(i)] = 0.42 - 0.5 * std::cos(t) + 0.08 * std::cos(2.0 * t);
  }
  return w;
}

}  // namespace ondaleum::track
