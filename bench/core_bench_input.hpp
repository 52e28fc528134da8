#pragma once
// Inputs shared by the native and WebAssembly benchmarks, generated the same
// way on both sides (bench/core_bench.mjs mirrors these formulas).
#include <cmath>
#include <cstdint>
#include <vector>

namespace bench {

inline constexpr int kSpectra = 16;

// A 4096-bin analyser spectrum at 48 kHz / 8192: a noise floor near −100 dB
// and two six-harmonic tones, each partial a three-bin main lobe.
inline std::vector<float> spectrum(int s) {
  std::vector<float> db(4096);
  std::uint32_t seed = 12345u + static_cast<std::uint32_t>(s);
  for (float& v : db) {
    seed = seed * 1664525u + 1013904223u;
    v = static_cast<float>(-100.0 + 12.0 * (seed >> 8) / 16777216.0);
  }
  const double binHz = 48000.0 / 8192;
  const double roots[2] = {220.0 * (1 + 0.01 * s), 220.0 * (1 + 0.01 * s) * std::pow(2.0, (3 + s % 9) / 12.0)};
  for (double f0 : roots) {
    for (int n = 1; n <= 6; ++n) {
      const double x = n * f0 / binHz;
      const auto k = static_cast<int>(std::lround(x));
      const double level = -12.0 - 20.0 * std::log10(n);
      const double off = x - k;
      for (int d = -1; d <= 1; ++d) {
        const double v = level - 6.0 * (d - off) * (d - off);
        if (k + d > 0 && k + d < 4096 && v > db[std::size_t(k + d)]) db[std::size_t(k + d)] = static_cast<float>(v);
      }
    }
  }
  return db;
}

// Ten minutes of 48 kHz stereo: two detuned tones at −6 dBFS with a little
// DC, and every second a flat run of 5 samples at the file's peak.
inline void tenMinutes(std::vector<float>& left, std::vector<float>& right) {
  const std::size_t n = 600u * 48000u;
  left.resize(n);
  right.resize(n);
  const double w1 = 2 * 3.14159265358979323846 * 220 / 48000;
  const double w2 = 2 * 3.14159265358979323846 * 330.5 / 48000;
  for (std::size_t i = 0; i < n; ++i) {
    const double t = static_cast<double>(i);
    left[i] = static_cast<float>(0.3 * std::sin(w1 * t) + 0.2 * std::sin(w2 * t) + 0.001);
    right[i] = static_cast<float>(0.25 * std::sin(w1 * t + 0.5) + 0.2 * std::sin(w2 * t));
  }
  for (std::size_t s = 1; s < 600; ++s) {
    for (std::size_t k = 0; k < 5; ++k) left[s * 48000 + k] = 0.6f;
  }
}

}  // namespace bench
