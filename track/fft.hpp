#pragma once
// Power spectrum of a real frame, and the analysis window.

#include <cstdint>
#include <vector>

namespace ondaleum::track {

// |X_k|² for k = 0..N/2 of N real samples, X_k = Σ_n x_n·e^(−2πikn/N),
// unscaled, in double precision.
//
// The N real samples are packed as M = N/2 complex values
// z_n = x_2n + i·x_2n+1, transformed by a decimation-in-frequency complex
// FFT of size M (radix-4 stages, one radix-2 stage first when M is not a
// power of 4), and split into the N-point spectrum:
//   E_k = (Z_k + conj Z_(M−k))/2,  O_k = (Z_k − conj Z_(M−k))/(2i),
//   X_k = E_k + e^(−2πik/N)·O_k.
// The complex data is kept in chunks of four values, their real parts and
// then their imaginary parts, so every butterfly loop runs over contiguous
// memory a vector at a time.
//
// An instance owns its work arrays: one per thread, reused for every frame.
// Natively the radix-4 passes use the widest vectors the CPU has; every
// width gives the same bits, and `portable` keeps to two lanes (as
// WebAssembly).
namespace detail {
struct FftKernels;
}

class RealFft {
 public:
  // n: a power of two, at least 4.
  explicit RealFft(int n, bool portable = false);

  int size() const { return n_; }

  // x: n samples (read only); out: n/2 + 1 powers.
  void operator()(const double* x, double* out);

  // The same for the samples x_n·w_n, with x given as floats (as the scan
  // holds them), without a windowed copy in between. Returns Σ x_n², summed
  // in two pairs of lanes: (x_4i, x_4i+1) and (x_4i+2, x_4i+3).
  double windowed(const float* x, const double* w, double* out);

 private:
  struct Stage {
    int radix;         // 2 or 4
    int span;          // distance between the legs of one butterfly
    std::size_t tw;    // offset of this stage's twiddles in twRe_/twIm_
  };

  void transform();  // in place on z_, digit-reversed output
  void spectrum(double* out);  // transform() and the split into out
  void spectrumQuads(double* out);

  int n_;
  int m_;
  const detail::FftKernels* kernels_;
  // Value e: real part z_[8·(e/4) + e%4], imaginary part four further.
  std::vector<double> z_;
  std::vector<Stage> stages_;
  // Per radix-2 stage of span h: W^j for j < h (W = e^(−2πi/2h)), in
  // twRe_/twIm_; per radix-4 stage of span h: W^j, W^2j, W^3j for j < h
  // (W = e^(−2πi/4h)), in tw4_ as the kernels read them.
  std::vector<double> twRe_, twIm_, tw4_;
  // perm_[k]: the value in z_ that holds Z_k after transform().
  std::vector<std::int32_t> perm_;
  // e^(−2πik/N) for k = 0..M−1.
  std::vector<double> uRe_, uIm_;
  std::vector<double> vRe_, vIm_;  // vRe_[k] = uRe_[M−k]
  // When the last pass is radix 4, k = b + d·M/4 (d < 4) sits at
  // perm_[b] + d: the same factors in that order, qRe_[4b + d] = uRe_[k].
  std::vector<double> qRe_, qIm_;
};

RealFft realFft(int n);

// Blackman window, periodic form: 0.42 − 0.5·cos(2πn/N) + 0.08·cos(4πn/N).
std::vector<double> blackman(int n);

}  // namespace ondaleum::track
