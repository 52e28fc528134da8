#pragma once
// The benchmark's input: ten minutes of 48 kHz stereo that looks like music
// to the scan — three-note chords of harmonic tones changing every 4 s,
// level changes every 37 s, a little noise — built from a sine table so
// bench/track_bench.mjs can make the same kind of signal quickly.

#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

namespace ondaleum::bench {

inline std::vector<std::vector<float>> trackBenchInput(double rate = 48000, double seconds = 600) {
  const auto L = static_cast<std::size_t>(rate * seconds);
  constexpr std::size_t kTable = 4096;
  std::vector<double> table(kTable);
  for (std::size_t i = 0; i < kTable; ++i) table[i] = std::sin(2 * std::numbers::pi * static_cast<double>(i) / kTable);
  const int chords[6][3] = {{60, 64, 67}, {57, 60, 64}, {65, 69, 72}, {67, 71, 74}, {60, 61, 62}, {55, 62, 67}};
  const double levels[4] = {0.3, 0.15, 0.5, 0.08};
  std::vector<std::vector<float>> ch(2, std::vector<float>(L));
  double phase[3][3] = {};
  std::uint32_t seed = 12345;
  for (std::size_t i = 0; i < L; ++i) {
    const auto t = static_cast<double>(i) / rate;
    const int* chord = chords[static_cast<std::size_t>(t / 4) % 6];
    const double level = levels[static_cast<std::size_t>(t / 37) % 4];
    double l = 0, r = 0;
    for (int n = 0; n < 3; ++n) {
      const double f = 440 * std::pow(2, (chord[n] - 69) / 12.0);
      for (int k = 0; k < 3; ++k) {
        phase[n][k] += (k + 1) * f / rate;
        phase[n][k] -= std::floor(phase[n][k]);
        const double v = table[static_cast<std::size_t>(phase[n][k] * kTable) % kTable] / (k + 1);
        l += v * (n == 0 ? 0.6 : 0.4);
        r += v * (n == 0 ? 0.4 : 0.6);
      }
    }
    seed = seed * 1664525u + 1013904223u;
    const double noise = (static_cast<double>(seed >> 8) / 16777216.0 - 0.5) * 0.01;
    ch[0][i] = static_cast<float>(level * l / 3 + noise);
    ch[1][i] = static_cast<float>(level * r / 3 - noise);
  }
  return ch;
}

}  // namespace ondaleum::bench
