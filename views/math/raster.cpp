/*
 * Reads the pitch pair and the frame time, and rasterises figures into the symmetry grid. splat
 * deposits bilinear ink, and rasterLine walks a polyline into evenly spaced splats. finish then
 * blurs the grid, subtracts its mean radial profile and stretches the rest to [0, 1]. finish works
 * in one lazily built Scratch that holds each cell's distance from the grid centre plus the blur
 * and ring buffers.
 */
#include "views/math/raster.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "core/interval.hpp"

namespace ondaleum::views::math {
namespace {

// ⌈64/√2⌉ + 2 unit-width rings cover every cell centre with room for the
// upper ring of the outermost one.
constexpr int kRings = 48;

struct Scratch {
  std::array<double, GRID_CELLS> blur{};
  std::array<double, GRID_CELLS> dist{};
  std::array<double, kRings> sum{};
  std::array<double, kRings> weight{};
  Scratch() {
    for (int j = 0; j < GRID_SIDE; ++j) {
      for (int i = 0; i < GRID_SIDE; ++i) {
        // Cell 0 lies 31.5 units out on each axis, so a corner distance is about 44.55: ring 44,
        // with its upper ring 45 still below kRings.
        const double dx = i + 0.5 - GRID_SIDE / 2.0;
        const double dy = j + 0.5 - GRID_SIDE / 2.0;
        dist[static_cast<std::size_t>(j * GRID_SIDE + i)] = std::sqrt(dx * dx + dy * dy);
      }
    }
  }
};

// Function-local static, built on the first call and reused by every later finish.
Scratch& scratch() {
  static Scratch s;
  return s;
}

}  // namespace

double fold(double f1, double f2) noexcept {
  const double r = f2 / f1;
  // !(r > 0) also rejects NaN, and 0 or infinite frequencies give non-finite ratios.
  if (!std::isfinite(r) || !(r > 0)) return 1;
  const double v = core::foldOctave(r);
  return std::isfinite(v) ? v : 1;
}

double frac(double x) noexcept { return x - std::floor(x); }

// Beats under 0.001 Hz count as none, and fast beats are capped at 6 Hz.
double beatRate(double beatHz) noexcept { return beatHz > 0.001 ? std::min(beatHz, 6.0) : 0.0; }

int tierIdx(double tier) noexcept {
  if (!std::isfinite(tier)) return 0;
  // Truncates, then clamps: 2.9 gives 2 and -1 gives 0.
  return static_cast<int>(std::clamp(std::trunc(tier), 0.0, 3.0));
}

double stepDt(double dt, bool reducedMotion) noexcept {
  if (reducedMotion || !(dt > 0)) return 0;
  // Long frames are capped, so a 0.2 s stall advances only 0.05 s.
  return std::min(dt, 0.05);
}

void splat(Grid g, double x, double y, double w) noexcept {
  // Cell centres sit at i + 0.5. Position (10.5, 10.5) therefore gives tx = ty = 0, and all the
  // ink lands in cell (10, 10).
  const double gx = x - 0.5;
  const double gy = y - 0.5;
  const double fi = std::floor(gx);
  const double fj = std::floor(gy);
  // Also refuses NaN positions: the comparisons fail.
  if (!(fi >= 0 && fi <= GRID_SIDE - 2 && fj >= 0 && fj <= GRID_SIDE - 2)) return;
  const int i = static_cast<int>(fi);
  const int j = static_cast<int>(fj);
  const double tx = gx - fi;
  const double ty = gy - fj;
  // The bound of GRID_SIDE - 2 keeps at + GRID_SIDE + 1 inside the grid.
  const std::size_t at = static_cast<std::size_t>(j * GRID_SIDE + i);
  g[at] += static_cast<float>(w * (1 - tx) * (1 - ty));
  g[at + 1] += static_cast<float>(w * tx * (1 - ty));
  g[at + GRID_SIDE] += static_cast<float>(w * (1 - tx) * ty);
  g[at + GRID_SIDE + 1] += static_cast<float>(w * tx * ty);
}

void rasterLine(Grid g, const float* pts, int n, double s, double o) noexcept {
  if (!pts || n < 2) return;
  // Maps plate fractions to grid units. The rose's s = 0.44 and o = 0.5 put x = 1 at 32 + 28.16 =
  // 60.16.
  const double k = GRID_SIDE * s;
  const double off = GRID_SIDE * o;
  double px = off + k * pts[0];
  double py = off + k * pts[1];
  for (int i = 1; i < n; ++i) {
    const double x = off + k * pts[2 * i];
    const double y = off + k * pts[2 * i + 1];
    const double dx = x - px;
    const double dy = y - py;
    const double len = std::sqrt(dx * dx + dy * dy);
    // A non-finite segment is skipped, but its end point still becomes the next start.
    if (std::isfinite(len)) {
      // A segment of 1.3 cells gives m = 3 splats of about 0.433 each.
      const int m = std::max(1, static_cast<int>(std::ceil(2 * len)));
      const double w = len / m;
      for (int q = 0; q < m; ++q) {
        const double t = (q + 0.5) / m;
        splat(g, px + dx * t, py + dy * t, w);
      }
    }
    px = x;
    py = y;
  }
}

void finish(Grid g) noexcept {
  Scratch& sc = scratch();
  auto& b = sc.blur;
  // Rows, then columns; a missing neighbour at the border is the cell itself.
  for (int j = 0; j < GRID_SIDE; ++j) {
    for (int i = 0; i < GRID_SIDE; ++i) {
      const std::size_t c = static_cast<std::size_t>(j * GRID_SIDE + i);
      const double l = g[i > 0 ? c - 1 : c];
      const double r = g[i < GRID_SIDE - 1 ? c + 1 : c];
      b[c] = (l + 2.0 * g[c] + r) / 4;
    }
  }
  for (int j = 0; j < GRID_SIDE; ++j) {
    for (int i = 0; i < GRID_SIDE; ++i) {
      const std::size_t c = static_cast<std::size_t>(j * GRID_SIDE + i);
      const double u = b[j > 0 ? c - GRID_SIDE : c];
      const double d = b[j < GRID_SIDE - 1 ? c + GRID_SIDE : c];
      g[c] = static_cast<float>((u + 2.0 * b[c] + d) / 4);
    }
  }
  // Radial profile: each cell's value is split linearly between rings ⌊r⌋ and ⌊r⌋ + 1. For r =
  // 5.3, 0.7 goes to ring 5 and 0.3 to ring 6.
  sc.sum.fill(0);
  sc.weight.fill(0);
  for (std::size_t c = 0; c < GRID_CELLS; ++c) {
    const double r = sc.dist[c];
    const int k = static_cast<int>(r);
    const double f = r - k;
    sc.sum[k] += (1 - f) * g[c];
    sc.weight[k] += 1 - f;
    sc.sum[k + 1] += f * g[c];
    sc.weight[k + 1] += f;
  }
  // Turns the ring sums into weighted means, and a ring that got no weight gets 0.
  for (int k = 0; k < kRings; ++k) sc.sum[k] = sc.weight[k] > 0 ? sc.sum[k] / sc.weight[k] : 0;
  double lo = INFINITY, hi = -INFINITY;
  for (std::size_t c = 0; c < GRID_CELLS; ++c) {
    const double r = sc.dist[c];
    const int k = static_cast<int>(r);
    const double f = r - k;
    // The residual goes into b, which is free again once the blurred values are in g.
    const double v = g[c] - ((1 - f) * sc.sum[k] + f * sc.sum[k + 1]);
    b[c] = v;
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  }
  // The profile subtraction leaves rounding noise on a flat grid; that is
  // still a flat grid, not a pattern to stretch to full contrast.
  double mag = 0;
  for (std::size_t c = 0; c < GRID_CELLS; ++c) mag = std::max(mag, std::fabs(static_cast<double>(g[c])));
  // The threshold is relative to the largest blurred magnitude, so a flat grid of any brightness
  // gets span 0.
  const double span = hi - lo > 1e-9 * mag ? hi - lo : 0;
  for (std::size_t c = 0; c < GRID_CELLS; ++c) g[c] = span > 0 ? static_cast<float>((b[c] - lo) / span) : 0.0f;
}

}  // namespace ondaleum::views::math
