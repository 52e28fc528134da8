/*
 * Resamples a square energy grid bilinearly onto the shared 64 × 64 grid, then subtracts each
 * ring's mean so only the angular pattern remains. The ring map is built once on first use of
 * symRings and shared read-only; chladniSymmetryGrid leaves the zeroed grid in place on failure.
 */
#include "views/wave/sym_grid.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace ondaleum::views {

namespace {

SymRings makeRing() noexcept {
  SymRings r{};
  for (int k = 0; k < SYM_CELLS; ++k) {
    const double dx = (k % SYM_N) - 31.5;
    const double dy = (k / SYM_N) - 31.5;
    // Example: cell (63, 31) lies 31.504 from the centre, so its ring is floor(63.008 + 0.5) = 63;
    // corner cells reach 89.
    const auto ring = static_cast<int>(std::floor(2.0 * std::sqrt(dx * dx + dy * dy) + 0.5));
    r.idx[static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(ring);
    ++r.n[static_cast<std::size_t>(ring)];
  }
  return r;
}

float finiteOrZero(float v) noexcept { return std::isfinite(v) ? v : 0.0f; }

}  // namespace

const SymRings& symRings() noexcept {
  static const SymRings ring = makeRing();
  return ring;
}

bool resampleSym(std::span<const float> src, int G, std::span<float, SYM_CELLS> out) noexcept {
  // Dividing by G rather than multiplying G·G keeps the size check from overflowing.
  if (G < 2 || src.size() / static_cast<std::size_t>(G) < static_cast<std::size_t>(G)) {
    std::fill(out.begin(), out.end(), 0.0f);
    return false;
  }
  const std::size_t g = static_cast<std::size_t>(G);
  const double scale = static_cast<double>(G - 1) / SYM_N;
  for (int j = 0; j < SYM_N; ++j) {
    const double gy = (j + 0.5) * scale;
    // Clamping to G − 2 keeps row1 and i0 + 1 inside the source grid.
    const int j0 = std::min(G - 2, static_cast<int>(gy));
    const double fy = gy - j0;
    const float* row0 = src.data() + static_cast<std::size_t>(j0) * g;
    const float* row1 = row0 + g;
    for (int i = 0; i < SYM_N; ++i) {
      const double gx = (i + 0.5) * scale;
      const int i0 = std::min(G - 2, static_cast<int>(gx));
      const double fx = gx - i0;
      const double top = finiteOrZero(row0[i0]) * (1 - fx) + finiteOrZero(row0[i0 + 1]) * fx;
      const double bottom = finiteOrZero(row1[i0]) * (1 - fx) + finiteOrZero(row1[i0 + 1]) * fx;
      out[static_cast<std::size_t>(j * SYM_N + i)] = static_cast<float>(top * (1 - fy) + bottom * fy);
    }
  }
  return true;
}

bool chladniSymmetryGrid(std::span<const float> E, int G, std::span<float, SYM_CELLS> out) noexcept {
  if (!resampleSym(E, G, out)) return false;
  const SymRings& ring = symRings();
  std::array<double, RING_SLOTS> sum{};
  for (std::size_t k = 0; k < out.size(); ++k) sum[ring.idx[k]] += out[k];
  std::array<float, RING_SLOTS> mean{};
  for (std::size_t r = 0; r < sum.size(); ++r) {
    // Empty rings keep a mean of 0, so they cause no division by zero.
    if (ring.n[r] > 0) mean[r] = static_cast<float>(sum[r] / ring.n[r]);
  }
  for (std::size_t k = 0; k < out.size(); ++k) out[k] -= mean[ring.idx[k]];
  return true;
}

}  // namespace ondaleum::views
