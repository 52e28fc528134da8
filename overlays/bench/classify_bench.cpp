// Figures, not a test: classifySymmetry on a 64 × 64 grid (a soft square
// outline with a ripple), natively. bench/classify_bench.mjs prints the
// same through core.wasm.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

#include "overlays/classify.hpp"

int main() {
  constexpr int n = 64;
  std::vector<float> g(n * n);
  for (int y = 0; y < n; ++y) {
    for (int x = 0; x < n; ++x) {
      const double d = std::max(std::abs(x - 31.5), std::abs(y - 31.5));
      g[y * n + x] = static_cast<float>(std::exp(-(d - 15) * (d - 15) / 1.44) + 0.2 * std::sin(x * 0.7) * std::cos(y * 0.3));
    }
  }
  ondaleum::overlays::Classifier cls;
  double sink = 0;
  for (int i = 0; i < 20; ++i) sink += cls.classify(g, n).corr;
  const int reps = 500;
  const auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < reps; ++i) sink += cls.classify(g, n).corr;
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count() / reps;
  std::printf("native classifySymmetry 64x64: %.3f ms per call (checksum %.3f)\n", ms, sink);
}
