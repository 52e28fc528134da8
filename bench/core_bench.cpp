// Per-frame cost of the live analysis chain and the cost of the integrity
// check over a ten-minute file, natively. bench/core_bench.mjs measures the
// same work through core.wasm in Node with the same inputs and method.
//
//   core_bench [frames]      (default 20000 frames)
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <vector>

#include "bench/core_bench_input.hpp"
#include "core/consonance.hpp"
#include "core/integrity.hpp"

namespace {

using namespace ondaleum::core;
using Clock = std::chrono::steady_clock;

double seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

volatile double g_sink;

// One frame of the live analysis: kept out of line, as the page calls it.
__attribute__((noinline)) double frame(std::span<const float> db, double binHz) {
  const std::vector<Peak> peaks = pickPeaks(db, binHz, 24);
  const double R = roughness(peaks);
  const double her = harmonicEnergyRatio(peaks);
  const double thw = weightedTenney(peaks);
  return harmonyScore(R, thw, her) + static_cast<double>(peaks.size());
}

}  // namespace

int main(int argc, char** argv) {
  const int frames = argc > 1 ? std::atoi(argv[1]) : 20000;
  const double binHz = 48000.0 / 8192;

  std::vector<std::vector<float>> spectra;
  for (int s = 0; s < bench::kSpectra; ++s) spectra.push_back(bench::spectrum(s));
  double check = 0;
  for (int i = 0; i < 500; ++i) check += frame(spectra[std::size_t(i % bench::kSpectra)], binHz);  // warm-up
  const auto t0 = Clock::now();
  for (int i = 0; i < frames; ++i) check += frame(spectra[std::size_t(i % bench::kSpectra)], binHz);
  const auto t1 = Clock::now();
  g_sink = check;
  // frame() of spectrum 0 is its score plus its peak count: the same in both benchmarks.
  std::printf("native live chain: %.2f us/frame over %d frames (frame 0: %.6f)\n", seconds(t0, t1) * 1e6 / frames,
              frames, frame(spectra[0], binHz));

  std::vector<float> left, right;
  bench::tenMinutes(left, right);
  const std::span<const float> chans[] = {left, right};
  double best = 1e30;
  Integrity r;
  for (int rep = 0; rep < 5; ++rep) {
    std::size_t runs = 0;
    const auto a = Clock::now();
    r = integrityOf(chans, [&](std::size_t, std::size_t, std::size_t) { ++runs; });
    const auto b = Clock::now();
    best = std::min(best, seconds(a, b));
  }
  std::printf("native integrityOf, 600 s 48 kHz stereo: %.1f ms (best of 5; level %s, %zu clipped, corr %.4f)\n",
              best * 1e3, std::string(levelText(r.level)).c_str(), r.clipped, r.corr);
  return 0;
}
