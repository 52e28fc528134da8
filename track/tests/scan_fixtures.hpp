#pragma once
// Signals and a driver shared by the scan tests and the golden-value tool.

#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

#include "track/scan.hpp"

namespace ondaleum::track::testing {

// The example track: a fifth, a major triad, a three-note cluster and the
// fifth again, 5 s each, six-harmonic notes with 30 ms crossfades; the
// first 15 s peak at 0.5, the last 5 s are driven ×4, clipped at ±0.5 and
// scaled so the flat tops sit at ±0.989.
inline std::vector<float> exampleTrack(double rate) {
  struct Row {
    double t0, t1;
    std::vector<int> notes;
  };
  const std::vector<Row> rows{{0, 5, {60, 67}}, {5, 10, {60, 64, 67}}, {10, 15, {60, 61, 62}}, {15, 20, {60, 67}}};
  const double X = 0.015;
  const auto L = static_cast<std::size_t>(std::floor(20 * rate + 0.5));
  std::vector<double> y(L, 0.0);
  for (std::size_t r = 0; r < rows.size(); ++r) {
    const Row& row = rows[r];
    const double u0 = r == 0 ? 0 : row.t0 - X;
    const double u1 = r == 0 ? 2 * X : row.t0 + X;
    const double d0 = r + 1 == rows.size() ? 20 - 2 * X : row.t1 - X;
    const double d1 = r + 1 == rows.size() ? 20 : row.t1 + X;
    for (std::size_t i = 0; i < L; ++i) {
      const double t = static_cast<double>(i) / rate;
      if (t < u0 || t >= d1) continue;
      double g = 0.2;
      if (t < u1) g = 0.2 * (t - u0) / (u1 - u0);
      if (t > d0) g = 0.2 * (d1 - t) / (d1 - d0);
      double v = 0;
      for (int m : row.notes) {
        const double f = 440 * std::pow(2, (m - 69) / 12.0);
        for (int k = 1; k <= 6; ++k) v += std::sin(2 * std::numbers::pi * k * f * (t - u0)) / k;
      }
      y[i] += g * v;
    }
  }
  const auto c15 = static_cast<std::size_t>(std::floor(15 * rate + 0.5));
  double pk = 0;
  for (std::size_t i = 0; i < c15; ++i) pk = std::max(pk, std::fabs(y[i]));
  const double k = pk > 0 ? 0.5 / pk : 1;
  std::vector<float> out(L);
  for (std::size_t i = 0; i < L; ++i) {
    out[i] = i < c15 ? static_cast<float>(k * y[i])
                     : static_cast<float>(std::clamp(4 * k * y[i], -0.5, 0.5) * (0.989 / 0.5));
  }
  return out;
}

// A music-like stereo signal built only from exactly rounded operations
// (integer phases, divisions, products and sums), so every language
// produces the same float samples: triangle partials at rate/period Hz,
// a few level changes, and one hard-clipped stretch.
inline std::vector<std::vector<float>> syntheticStereo(double rate, double seconds) {
  const auto L = static_cast<std::size_t>(std::floor(seconds * rate));
  auto tri = [](std::size_t n, std::size_t period) {
    const double ph = static_cast<double>(n % period) / static_cast<double>(period);
    return 4 * std::fabs(ph - 0.5) - 1;
  };
  std::vector<std::vector<float>> ch(2, std::vector<float>(L));
  const std::size_t sec = static_cast<std::size_t>(rate);
  for (std::size_t i = 0; i < L; ++i) {
    const std::size_t s = i / sec;
    const std::size_t part = (s / 3) % 4;
    const std::size_t periods[4][3] = {{100, 150, 200}, {100, 126, 150}, {113, 120, 127}, {200, 300, 400}};
    const double levels[4] = {0.25, 0.125, 0.5, 0.0625};
    const double level = levels[part];
    const double a = tri(i, periods[part][0]), b = tri(i, periods[part][1]), c = tri(i, periods[part][2]);
    double left = level * (a + 0.5 * b + 0.25 * c);
    double right = level * (0.5 * a + b + 0.25 * c);
    if (part == 2) {
      left = std::clamp(left * 2, -0.9, 0.9);  // flat tops above the right channel's peak
    }
    ch[0][i] = static_cast<float>(left);
    ch[1][i] = static_cast<float>(right);
  }
  return ch;
}

// Runs a scan to the end through advance(), recording every point it
// stops at and when the integrity record became ready.
struct Driven {
  std::vector<ScanPoint> points;
  std::size_t integrityAt = 0;  // points reached before the record was ready, +1
  bool integrity = false;
  std::string error;            // set instead of a complete result
};

inline Driven drive(Scan& scan) {
  Driven d;
  for (;;) {
    const std::optional<ScanPoint> p = scan.advance();
    if (scan.takeIntegrity() && !d.integrity) {
      d.integrity = true;
      d.integrityAt = d.points.size() + 1;
    }
    if (!p) break;
    d.points.push_back(*p);
  }
  d.error = scan.error();
  return d;
}

inline std::vector<std::span<float>> spans(std::vector<std::vector<float>>& ch) {
  std::vector<std::span<float>> out;
  for (auto& c : ch) out.emplace_back(c);
  return out;
}

}  // namespace ondaleum::track::testing
