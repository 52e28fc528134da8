/*
 * Computes the summed cross-correlation of paired real columns. Each pair is zero-padded to a
 * power of two, moved through an in-place radix-2 FFT, and the two spectra are multiplied. The
 * products of all pairs are added in one buffer before a single inverse transform, so the
 * inverse's linearity yields the sum of the pairs' correlations directly. Column A goes in
 * reversed, which turns the convolution that spectrum products compute into correlation.
 */
#include "compare/correlate.hpp"

#include <cmath>
#include <complex>
#include <numbers>

namespace ondaleum::compare {
namespace {

using Complex = std::complex<double>;

// In place, n a power of two; inverse without the 1/n.
void fft(std::vector<Complex>& x, bool inverse) {
  const std::size_t n = x.size();
  // Bit-reversal permutation. j follows the bit-reversed value of i by a reversed-order increment:
  // it clears the set top bits, then sets the first clear one. Swapping only when i < j moves each
  // pair once.
  for (std::size_t i = 1, j = 0; i < n; ++i) {
    std::size_t bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) std::swap(x[i], x[j]);
  }
  // Butterfly passes of doubling length. The forward pass uses e^(−2πik/len) and the inverse its
  // conjugate, so a forward transform followed by an inverse and a division by n returns the
  // input.
  for (std::size_t len = 2; len <= n; len <<= 1) {
    const double angle = (inverse ? 2 : -2) * std::numbers::pi / static_cast<double>(len);
    for (std::size_t i = 0; i < n; i += len) {
      for (std::size_t k = 0; k < len / 2; ++k) {
        const Complex w = std::polar(1.0, angle * static_cast<double>(k));
        const Complex u = x[i + k], v = x[i + k + len / 2] * w;
        x[i + k] = u + v;
        x[i + k + len / 2] = u - v;
      }
    }
  }
}

}  // namespace

std::vector<double> crossCorrelate(std::span<const std::vector<double>> columnsA,
                                   std::span<const std::vector<double>> columnsB) {
  if (columnsA.empty() || columnsA.size() != columnsB.size()) return {};
  // Only column 0's lengths are read, so every columnsA[c] must hold na entries and every
  // columnsB[c] nb.
  const std::size_t na = columnsA[0].size(), nb = columnsB[0].size();
  if (na == 0 || nb == 0) return {};
  std::size_t n = 1;
  while (n < na + nb) n <<= 1;
  std::vector<Complex> sum(n), fa(n), fb(n);
  for (std::size_t c = 0; c < columnsA.size(); ++c) {
    // a reversed, so that the product's convolution is the correlation.
    for (std::size_t i = 0; i < n; ++i) {
      // With a reversed, entry i of the product's convolution is lag i − (na − 1). For na = 3,
      // out[2] sums a[i]·b[i], which is lag 0.
      fa[i] = i < na ? columnsA[c][na - 1 - i] : 0.0;
      fb[i] = i < nb ? columnsB[c][i] : 0.0;
    }
    fft(fa, false);
    fft(fb, false);
    for (std::size_t i = 0; i < n; ++i) sum[i] += fa[i] * fb[i];
  }
  fft(sum, true);
  std::vector<double> out(na + nb - 1);
  // The 1/n left out of the inverse FFT is applied here. Entries past na + nb − 2 are padding and
  // are dropped.
  for (std::size_t i = 0; i < out.size(); ++i) out[i] = sum[i].real() / static_cast<double>(n);
  return out;
}

}  // namespace ondaleum::compare
