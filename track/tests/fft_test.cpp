#include "track/fft.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

namespace ondaleum::track {
namespace {

// |X_k|² by the definition, in long double, for every `stride`-th bin and
// the last one (the others stay −1).
std::vector<double> directPower(const std::vector<double>& x, std::size_t stride) {
  const std::size_t n = x.size();
  std::vector<double> p(n / 2 + 1, -1.0);
  const long double tau = 2.0L * std::numbers::pi_v<long double>;
  auto bin = [&](std::size_t k) {
    long double re = 0, im = 0;
    for (std::size_t j = 0; j < n; ++j) {
      const long double a = -tau * static_cast<long double>((k * j) % n) / static_cast<long double>(n);
      re += x[j] * std::cos(a);
      im += x[j] * std::sin(a);
    }
    p[k] = static_cast<double>(re * re + im * im);
  };
  for (std::size_t k = 0; k < n / 2; k += stride) bin(k);
  bin(n / 2);
  return p;
}

TEST(Rfft, MatchesTheDirectTransformOnRandomInput) {
  std::mt19937_64 gen(7);
  std::uniform_real_distribution<double> u(-1, 1);
  // Every stage plan: radix 2 alone, radix 4 alone, radix 2 then 4, the scan's size.
  for (int n : {4, 8, 16, 32, 64, 512, 2048, 8192}) {
    std::vector<double> x(static_cast<std::size_t>(n));
    for (double& v : x) v = u(gen);
    RealFft fft = realFft(n);
    std::vector<double> out(static_cast<std::size_t>(n / 2 + 1));
    fft(x.data(), out.data());
    const std::vector<double> ref = directPower(x, n > 2048 ? 13 : 1);
    double top = 0;
    for (double p : ref) top = std::max(top, p);
    for (std::size_t k = 0; k < ref.size(); ++k) {
      if (ref[k] < 0) continue;
      EXPECT_LE(std::fabs(out[k] - ref[k]), 1e-9 * std::max(ref[k], 1e-6 * top)) << "n=" << n << " k=" << k;
    }
  }
}

TEST(Rfft, SineOnABinImpulseAndConstant) {
  const int n = 8192;
  RealFft fft(n);
  std::vector<double> x(n), out(n / 2 + 1);
  for (int bin : {1, 5, 1000, 4095}) {
    for (int j = 0; j < n; ++j) x[static_cast<std::size_t>(j)] = std::cos(2 * std::numbers::pi * bin * j / n);
    fft(x.data(), out.data());
    const double full = (n / 2.0) * (n / 2.0);
    for (int k = 0; k <= n / 2; ++k) {
      if (k == bin) {
        EXPECT_NEAR(out[static_cast<std::size_t>(k)] / full, 1, 1e-12);
      } else {
        EXPECT_LT(out[static_cast<std::size_t>(k)], 1e-16 * full) << bin << " leaks into " << k;
      }
    }
  }

  std::fill(x.begin(), x.end(), 0.0);
  x[0] = 1;
  fft(x.data(), out.data());
  for (double p : out) EXPECT_NEAR(p, 1, 1e-15);

  std::fill(x.begin(), x.end(), 1.0);
  fft(x.data(), out.data());
  EXPECT_DOUBLE_EQ(out[0], static_cast<double>(n) * n);
  for (int k = 1; k <= n / 2; ++k) EXPECT_LT(out[static_cast<std::size_t>(k)], 1e-12);

  // One instance serves every frame: a second call does not see the first.
  fft(x.data(), out.data());
  EXPECT_DOUBLE_EQ(out[0], static_cast<double>(n) * n);
}

// The scan feeds frames straight from float samples; that path must give
// the very bits of transforming the windowed copy.
TEST(Rfft, WindowedFloatsMatchTheWindowedCopy) {
  std::mt19937_64 gen(3);
  std::uniform_real_distribution<float> u(-1, 1);
  for (int n : {4, 8, 32, 8192}) {
    const auto size = static_cast<std::size_t>(n);
    std::vector<float> x(size);
    for (float& v : x) v = u(gen);
    const std::vector<double> w = blackman(n);
    std::vector<double> copy(size);
    double squares = 0;
    for (std::size_t i = 0; i < size; ++i) {
      copy[i] = static_cast<double>(x[i]) * w[i];
      squares += static_cast<double>(x[i]) * x[i];
    }
    RealFft fft(n);
    std::vector<double> want(size / 2 + 1), got(size / 2 + 1);
    fft(copy.data(), want.data());
    const double sum = fft.windowed(x.data(), w.data(), got.data());
    EXPECT_EQ(got, want) << "n=" << n;
    EXPECT_NEAR(sum, squares, 1e-12 * squares) << "n=" << n;
  }
}

// Natively the widest vectors the CPU has are used; core.wasm and the
// golden files rely on them giving the two-lane build's bits exactly.
TEST(Rfft, WidestVectorsGiveThePortableBits) {
  std::mt19937_64 gen(11);
  std::uniform_real_distribution<float> u(-1, 1);
  for (int n : {4, 8, 16, 64, 2048, 8192}) {
    const auto size = static_cast<std::size_t>(n);
    std::vector<float> x(size);
    for (float& v : x) v = u(gen);
    const std::vector<double> w = blackman(n);
    const std::vector<double> xd(x.begin(), x.end());
    RealFft wide(n), portable(n, true);
    std::vector<double> a(size / 2 + 1), b(size / 2 + 1);
    wide(xd.data(), a.data());
    portable(xd.data(), b.data());
    EXPECT_EQ(a, b) << "n=" << n;
    const double sa = wide.windowed(x.data(), w.data(), a.data());
    const double sb = portable.windowed(x.data(), w.data(), b.data());
    EXPECT_EQ(a, b) << "windowed, n=" << n;
    EXPECT_EQ(sa, sb) << "n=" << n;
  }
}

TEST(Blackman, PeriodicForm) {
  const int n = 8192;
  const std::vector<double> w = blackman(n);
  ASSERT_EQ(w.size(), static_cast<std::size_t>(n));
  EXPECT_NEAR(w[0], 0, 1e-15);
  EXPECT_NEAR(w[n / 2], 1, 1e-15);
  // Periodic: symmetric about N/2 (w[j] = w[N − j]), so w[N−1] = w[1] ≠ 0;
  // the symmetric form would end at 0.
  for (int j = 1; j < n / 2; ++j) EXPECT_NEAR(w[static_cast<std::size_t>(j)], w[static_cast<std::size_t>(n - j)], 1e-15);
  EXPECT_GT(w[n - 1], 0);
  EXPECT_NEAR(w[n / 4], 0.42 + 0.08 * std::cos(std::numbers::pi), 1e-15);
}

}  // namespace
}  // namespace ondaleum::track
