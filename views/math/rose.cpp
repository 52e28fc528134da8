/*
 * Builds a closed polar rose from p/q, or from the nearest small fraction of the folded ratio.
 * step eases the rose's turn toward a pitch class, spins it with the beat and settles it into a
 * symmetric rest pose. symmetryGrid inks the unrotated curve. build sets petals_, the points and
 * gridStale_. step divides by petals_, and symmetryGrid re-inks only when gridStale_ is set.
 */
#include "views/math/rose.hpp"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "core/round.hpp"

namespace ondaleum::views::math {
namespace {

constexpr double kPi = TAU / 2;

// Wraps into [-π, π), so easing takes the short way: 3π/2 becomes -π/2.
double wrapPi(double v) noexcept {
  double r = std::fmod(v + kPi, TAU);
  if (r < 0) r += TAU;
  return r - kPi;
}

}  // namespace

// For each q it tries p = round(r·q) and keeps coprime pairs in 1..32. Strict < keeps the smallest
// q on ties. For r = 1.5, q = 1 gives 2/1 with error 0.5, then q = 2 gives 3/2 with error 0. A NaN
// r fails every range check and leaves the default 1/1.
RoseFraction roseFallback(double r) noexcept {
  RoseFraction best;
  double bestErr = INFINITY;
  for (int q = 1; q <= ROSE_MAX_TERM; ++q) {
    const double p = core::roundHalfUp(r * q);
    if (!(p >= 1 && p <= ROSE_MAX_TERM)) continue;
    const int pi = static_cast<int>(p);
    if (std::gcd(pi, q) != 1) continue;
    const double err = std::fabs(r - p / q);
    if (err < bestErr) {
      bestErr = err;
      best = {pi, q};
    }
  }
  return best;
}

bool Rose::build(int p, int q, double folded) noexcept {
  bool fb = false;
  if (!(p > 0 && q > 0)) {
    const RoseFraction f = roseFallback(std::isfinite(folded) ? folded : 1);
    p = f.p;
    q = f.q;
    fb = true;
  }
  // fallback_ is refreshed even when the ratio, and so the curve, stays the same.
  fallback_ = fb;
  if (p == p_ && q == q_) return false;
  p_ = p;
  q_ = q;
  spin_ = 0;
  odd_ = (static_cast<long long>(p) * q) % 2 == 1;
  // 3/2 is even: 6 petals over 0..4π. 3/1 is odd: 3 petals over 0..π.
  petals_ = odd_ ? p : 2 * p;
  // More than 64 petals cannot be sampled at 64 per petal in the buffer.
  const int sampled = std::min(petals_, ROSE_MAX_PETALS);
  const double thetaEnd = (odd_ ? 1.0 : 2.0) * q * kPi;
  // At most 64·64 steps, so count_ never exceeds ROSE_MAX_POINTS.
  const int steps = ROSE_PER_PETAL * sampled;
  count_ = steps + 1;
  for (int i = 0; i <= steps; ++i) {
    const double th = thetaEnd * i / steps;
    const double r = std::cos(p * th / q);
    pts_[2 * i] = static_cast<float>(r * std::cos(th));
    pts_[2 * i + 1] = static_cast<float>(r * std::sin(th));
  }
  ++builds_;
  gridStale_ = true;
  return true;
}

void Rose::step(double pc, double b, double h, bool reducedMotion) noexcept {
  const double cls = std::isfinite(pc) ? std::fmod(std::fmod(pc, 12.0) + 12.0, 12.0) : 0.0;
  // Pitch class 0 maps to -π/2, and each semitone adds π/6.
  const double goal = -kPi / 2 + cls * kPi / 6;
  const double d = wrapPi(goal - turn_);
  // turn_ starts as NaN, so the first step snaps straight to the goal.
  if (std::isnan(d) || std::fabs(d) < ROSE_SNAP || reducedMotion) {
    turn_ = goal;
  } else {
    // Each frame closes 1 - e^(-h/0.25) of the gap, about 6.5% at 60 Hz.
    turn_ += d * (1 - std::exp(-h / ROSE_EASE));
  }
  if (b > 0 && !reducedMotion) {
    spin_ = std::fmod(spin_ + b * 12 * kPi / 180 * h, TAU);
    return;
  }
  // P-fold symmetric: the nearest multiple of 2π/P is the same picture as
  // the pitch-class pose.
  const double g = TAU / petals_;
  // With 6 petals g ≈ 1.047, so spin 1.2 rests at 1.047, and the leftover 0.153 decays.
  const double rest = g * core::roundHalfUp(spin_ / g);
  const double eps = spin_ - rest;
  spin_ = (std::fabs(eps) < ROSE_SNAP || reducedMotion) ? rest : rest + eps * std::exp(-h / ROSE_EASE);
}

double Rose::angle() const noexcept {
  // A turn_ not yet set by step counts as 0.
  const double a = std::fmod((std::isfinite(turn_) ? turn_ : 0) + spin_, TAU);
  return a < 0 ? a + TAU : a;
}

Grid Rose::symmetryGrid() noexcept {
  Grid g(grid_);
  if (!gridStale_) return g;
  gridStale_ = false;
  std::fill(grid_.begin(), grid_.end(), 0.0f);
  rasterLine(g, pts_.data(), count_, ROSE_RADIUS, 0.5);
  finish(g);
  return g;
}

}  // namespace ondaleum::views::math
