/*
 * Lays out a Vogel seed head from the folded pitch ratio, animates its turn and growth, and inks
 * it into a classifier grid. layout caches on version, tier and width, and re-lays the seeds only
 * when α, the seed count or the width changed. advance moves rotation_ and g_, and layout may
 * reset g_. symmetryGrid rebuilds from the frac_ and tier_ stored by layout, so it reads a head
 * only after a layout.
 */
#include "views/math/phyllotaxis.hpp"

#include <algorithm>
#include <cmath>

namespace ondaleum::views::math {

// Tier 0..3 gives 400, 700, 1000 or 1300 seeds, and 1300 fills PHYLLOTAXIS_MAX_SEEDS exactly.
int seedCount(int tier) noexcept { return 400 + 300 * std::clamp(tier, 0, 3); }

std::vector<Convergent> convergents(double x, double maxDen) {
  std::vector<Convergent> out;
  // These seed the recurrence h = a·h1 + h2, k = a·k1 + k2. For x = 0.5, the first a = 0 gives k =
  // 1, which is not kept. Then y = 2 gives h = 1, k = 2, pushed as {1, 2}, and f = 0 ends the
  // loop.
  long long h2 = 0, h1 = 1, k2 = 1, k1 = 0;
  double y = x;
  for (int it = 0; it < 24; ++it) {
    if (!std::isfinite(y)) break;
    // The tolerance absorbs rounding: 16/15 − 1 is not exactly 1/15.
    const double a = std::floor(y + 1e-7);
    // Stops before a partial quotient too large to convert to long long.
    if (a > 1e15) break;
    const long long ai = static_cast<long long>(a);
    const long long h = ai * h1 + h2;
    const long long k = ai * k1 + k2;
    // Denominators only grow, so the first one past maxDen ends the list.
    if (static_cast<double>(k) > maxDen) break;
    if (k >= 2 && (out.empty() || out.back().k != k)) out.push_back({h, k});
    h2 = h1;
    h1 = h;
    k2 = k1;
    k1 = k;
    const double f = y - a;
    // A near-zero remainder means x is (close to) rational and the expansion has ended.
    if (f < 1e-7) break;
    y = 1 / f;
  }
  return out;
}

void Phyllotaxis::layout(double version, int tier, double W, double folded, bool fileSource) noexcept {
  tier = std::clamp(tier, 0, 3);
  // A repeat call with the same version, tier and width returns without reading folded or
  // fileSource.
  if (laid_ && version == version_ && tier == tier_ && W == W_) return;
  const double x = frac(folded);
  const double alpha = 360 * x;
  const int n = seedCount(tier);
  if (version != version_) {
    // Shortest angular distance in 0..180 between the new and the last α, for example 180.5
    // against 180 gives 0.5. It is NaN before the first layout, because alpha_ starts as NaN.
    const double moved = std::fabs(std::fmod(std::fmod(alpha - alpha_, 360.0) + 540.0, 360.0) - 180.0);
    // File versions arrive up to 30 times a second: only a real jump of α
    // after a finished growth starts another one.
    if (!fileSource || ((std::isnan(moved) || moved >= 2) && g_ >= 1)) g_ = 0;
  }
  version_ = version;
  tier_ = tier;
  const bool same = laid_ && alpha == alpha_ && n == n_ && W == W_;
  W_ = W;
  if (same) return;
  laid_ = true;
  alpha_ = alpha;
  frac_ = x;
  n_ = n;
  // Puts the last seed just inside 0.46·W. For W = 600 and n = 400, c = 13.8 px.
  const double c = PHYLLOTAXIS_HEAD * W / std::sqrt(static_cast<double>(n));
  for (int i = 0; i < n; ++i) {
    const double rad = c * std::sqrt(static_cast<double>(i));
    const double th = TAU * math::frac(i * alpha / 360);
    x_[i] = static_cast<float>(rad * std::cos(th));
    y_[i] = static_cast<float>(rad * std::sin(th));
    // Dot radius runs from 0.3·c at the centre to nearly 0.54·c at the rim.
    r_[i] = static_cast<float>(c * (0.3 + 0.24 * i / n));
  }
  ++layouts_;
}

void Phyllotaxis::advance(double h, bool reducedMotion) noexcept {
  rotation_ = std::fmod(rotation_ + h * TAU / 360 * 2, TAU);
  // One 0.05 s step adds 1/60 of growth.
  g_ = reducedMotion ? 1.0 : std::min(1.0, g_ + h / PHYLLOTAXIS_GROW);
}

Grid Phyllotaxis::symmetryGrid() noexcept {
  Grid g(grid_);
  // Width is not part of the key because the grid is laid out in GRID_SIDE units. The -2 start
  // differs from version_'s -1, so the first call builds.
  if (gridVersion_ == version_ && gridTier_ == tier_) return g;
  gridVersion_ = version_;
  gridTier_ = tier_;
  std::fill(grid_.begin(), grid_.end(), 0.0f);
  // Before any layout, the grid is finished empty and stays all zeros.
  if (laid_) {
    const int n = seedCount(tier_);
    const double c = PHYLLOTAXIS_HEAD * GRID_SIDE / std::sqrt(static_cast<double>(n));
    for (int i = 0; i < n; ++i) {
      const double rad = c * std::sqrt(static_cast<double>(i));
      const double th = TAU * frac(i * frac_);
      splat(g, GRID_SIDE / 2.0 + rad * std::cos(th), GRID_SIDE / 2.0 + rad * std::sin(th), 1);
    }
  }
  finish(g);
  return g;
}

}  // namespace ondaleum::views::math
