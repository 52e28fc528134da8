#pragma once
// Recordings made for the comparison's tests: a tune of notes with
// harmonics, levels and rests drawn from a seed, and what a studio or a
// converter might do to a copy of it.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <span>
#include <vector>

#include "compare/side.hpp"
#include "track/scan.hpp"

namespace ondaleum::compare::testing {

inline std::vector<float> tune(std::uint32_t seed, double seconds, double rate) {
  std::uint32_t state = seed * 2654435761u + 1;
  auto uniform = [&] {
    state = state * 1664525u + 1013904223u;
    return static_cast<double>(state >> 8) / 16777216.0;
  };
  const auto n = static_cast<std::size_t>(seconds * rate);
  std::vector<float> x(n, 0.0f);
  const int scale[] = {0, 2, 4, 5, 7, 9, 11, 12, 14, 16};
  for (double t = 0; t < seconds;) {
    const double len = 0.25 + 0.65 * uniform();
    if (uniform() > 0.15) {
      const double f = 196.0 * std::pow(2.0, scale[static_cast<int>(uniform() * 10) % 10] / 12.0);
      const double amp = 0.05 + 0.3 * uniform();
      const auto i0 = static_cast<std::size_t>(t * rate);
      const auto i1 = std::min(n, static_cast<std::size_t>((t + len) * rate));
      for (std::size_t i = i0; i < i1; ++i) {
        const double u = static_cast<double>(i - i0) / rate;
        const double env = std::min(1.0, u / 0.01) * std::exp(-3 * u);
        double v = 0;
        for (int h = 1; h <= 4; ++h) v += std::sin(2 * std::numbers::pi * f * h * u) / h;
        x[i] += static_cast<float>(amp * env * v);
      }
    }
    t += len;
  }
  return x;
}

// One chord whose level swells and fades every `period` seconds, the same
// all along: a recording that lines up with a copy at every period.
inline std::vector<float> pulses(double seconds, double period, double rate) {
  std::vector<float> x(static_cast<std::size_t>(seconds * rate));
  for (std::size_t i = 0; i < x.size(); ++i) {
    const double t = static_cast<double>(i) / rate;
    const double level = 0.3 * (0.6 + 0.4 * std::sin(2 * std::numbers::pi * t / period));
    x[i] = static_cast<float>(level * (std::sin(2 * std::numbers::pi * 220 * t) + std::sin(2 * std::numbers::pi * 330 * t)));
  }
  return x;
}

// B(t) = A(t − d): silence first for d > 0, A's first −d seconds cut for d < 0.
inline std::vector<float> delayed(const std::vector<float>& x, double d, double rate) {
  const auto k = static_cast<std::size_t>(std::llround(std::fabs(d) * rate));
  if (d >= 0) {
    std::vector<float> y(k, 0.0f);
    y.insert(y.end(), x.begin(), x.end());
    return y;
  }
  return {x.begin() + static_cast<std::ptrdiff_t>(std::min(k, x.size())), x.end()};
}

inline std::vector<float> gained(std::vector<float> x, double db) {
  const double g = std::pow(10.0, db / 20);
  for (float& v : x) v = static_cast<float>(v * g);
  return x;
}

// Two one-pole low-passes at `hz`.
inline std::vector<float> lowPassed(std::vector<float> x, double hz, double rate) {
  const double a = std::exp(-2 * std::numbers::pi * hz / rate);
  for (int pass = 0; pass < 2; ++pass) {
    double y = 0;
    for (float& v : x) {
      y = (1 - a) * v + a * y;
      v = static_cast<float>(y);
    }
  }
  return x;
}

inline std::vector<float> clipped(std::vector<float> x, float ceiling) {
  for (float& v : x) v = std::clamp(v, -ceiling, ceiling);
  return x;
}

inline track::TrackResult scanned(std::vector<float> x, double rate) {
  track::ScanRequest req;
  req.rate = rate;
  req.lossless = true;
  std::vector<std::span<float>> chans{std::span<float>(x)};
  track::Scan scan(req, std::move(chans));
  while (scan.advance()) {
  }
  return std::move(scan.result());
}

inline Side sideOfSamples(std::vector<float> x, double rate, const char* name) {
  const track::TrackResult r = scanned(std::move(x), rate);
  return sideOf(r, {name, "WAV", ""});
}

}  // namespace ondaleum::compare::testing
