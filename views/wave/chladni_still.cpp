/*
 * Turns a plate energy grid into the two layers of a predicted still. The heat layer gives each
 * cell an opacity from its energy relative to 2.5 times the grid mean. The sand layer is built by
 * rejection sampling: random points are kept with a probability that falls linearly to 0 at the
 * 12th-percentile energy. Both layers are palette colours packed with red in the low byte.
 */
#include "views/wave/chladni_still.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "core/tables.hpp"
#include "views/wave/rng.hpp"

namespace ondaleum::views {
namespace {

constexpr double kHeatAlpha = 150, kHeatGamma = 0.6, kHeatRef = 2.5;
constexpr int kGrains = 2500, kTries = 200000, kGrainAlpha = 96;
constexpr double kQuantile = 0.12;

std::uint32_t pack(std::uint32_t r, std::uint32_t g, std::uint32_t b, std::uint32_t a) noexcept {
  return r | (g << 8) | (b << 16) | (a << 24);
}

double bilinear(std::span<const float> E, int G, double gx, double gy) {
  // Capping the lower corner at G − 2 keeps the +1 and +G neighbours in range when gx or gy equals
  // G − 1 exactly; the fraction then becomes 1 instead of 0.
  const int x0 = std::min(G - 2, static_cast<int>(std::floor(gx)));
  const int y0 = std::min(G - 2, static_cast<int>(std::floor(gy)));
  const double fx = gx - x0, fy = gy - y0;
  const std::size_t i = static_cast<std::size_t>(y0) * static_cast<std::size_t>(G) + static_cast<std::size_t>(x0);
  const std::size_t g = static_cast<std::size_t>(G);
  const double top = E[i] + (E[i + 1] - E[i]) * fx;
  const double bottom = E[i + g] + (E[i + g + 1] - E[i + g]) * fx;
  return top + (bottom - top) * fy;
}

}  // namespace

StillLayers chladniStillLayers(std::span<const float> E, int G, int half, std::uint32_t seed) {
  StillLayers out;
  if (G < 2 || half < 1) return out;
  const std::size_t cells = static_cast<std::size_t>(G) * static_cast<std::size_t>(G);
  if (E.size() < cells) return out;
  E = E.first(cells);
  double sum = 0, top = 0;
  for (const float e : E) {
    sum += e;
    top = std::max(top, static_cast<double>(e));
  }
  // The negated test also rejects a NaN maximum, so an all-zero or all-negative grid leaves the
  // result blank.
  if (!(top > 0)) return out;
  out.blank = false;

  const auto& brass = core::PAL.brassRGB;
  const double ref = kHeatRef * (sum / static_cast<double>(cells));
  out.heat.resize(cells);
  for (std::size_t i = 0; i < cells; ++i) {
    // Example: a cell at exactly the mean gives min(1, 0.4)^0.6 ≈ 0.577, so its opacity is
    // floor(86.6 + 0.5) = 87.
    const double a = std::floor(kHeatAlpha * std::pow(std::min(1.0, E[i] / ref), kHeatGamma) + 0.5);
    out.heat[i] = pack(brass.r, brass.g, brass.b, static_cast<std::uint32_t>(a));
  }

  std::vector<float> sorted(E.begin(), E.end());
  // For G = 64, 0.12·4095 = 491.4, so qi = 491; nth_element only partly orders the copy and leaves
  // E untouched.
  const auto qi = static_cast<std::size_t>(std::floor(kQuantile * static_cast<double>(cells - 1)));
  std::nth_element(sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(qi), sorted.end());
  const double q = sorted[qi];
  const std::size_t h = static_cast<std::size_t>(half);
  std::vector<std::uint8_t> alpha(h * h, 0);
  Rng rng(seed);
  for (int placed = 0, tries = 0; placed < kGrains && tries < kTries; ++tries) {
    const double x = rng.next();
    const double y = rng.next();
    const double e = bilinear(E, G, x * (G - 1), y * (G - 1));
    // keep turns negative once e exceeds q, so such points are always rejected; u is still drawn,
    // which keeps three draws per try for a given seed.
    const double keep = q > 0 ? 1 - e / q : (e > 0 ? 0 : 1);
    if (!(rng.next() < keep)) continue;
    const std::size_t px = std::min(h - 1, static_cast<std::size_t>(x * static_cast<double>(half)));
    const std::size_t py = std::min(h - 1, static_cast<std::size_t>(y * static_cast<double>(half)));
    std::uint8_t& a = alpha[py * h + px];
    // Three grains fill a pixel: 96, then 192, then 255 instead of 288.
    a = static_cast<std::uint8_t>(std::min(255, a + kGrainAlpha));
    ++placed;
  }
  const auto& sand = core::PAL.sand;
  out.sand.resize(h * h);
  for (std::size_t i = 0; i < out.sand.size(); ++i) out.sand[i] = pack(sand.r, sand.g, sand.b, alpha[i]);
  return out;
}

}  // namespace ondaleum::views
