/*
 * Computes the harmonograph figure for one interval. build() precomputes the damped sine and
 * cosine samples for the ratio, step() advances or settles the roll phase each frame, and points()
 * combines those samples with a phase into surface coordinates. Because sin(a + δ) = sin a·cos δ +
 * cos a·sin δ, a new phase costs one multiply-add per sample instead of new trigonometry.
 * symmetryGrid() rasterises the figure once per build and otherwise returns the cached grid.
 */
#include "views/math/harmonograph.hpp"

#include <algorithm>
#include <cmath>

#include "core/round.hpp"

namespace ondaleum::views::math {
namespace {

// Reduces v into [0, TAU). fmod keeps the sign of v, so a negative remainder is lifted by one
// turn.
double wrap(double v) noexcept {
  const double r = std::fmod(v, TAU);
  return r < 0 ? r + TAU : r;
}

}  // namespace

void Harmonograph::build(int p, int q, double folded) noexcept {
  ++builds_;
  int code = 0;
  if (p > 0 && q > 0) {
    fx_ = q;
    fy_ = p;
    p_ = p;
    // The code identifies the ratio, for example 3 : 2 gives 3002, while 0 stands for having no
    // ratio.
    code = p * 1000 + q;
    // Halfway between the two phases at which the figure collapses onto a
    // retraced curve: the most open pose.
    delta0_ = TAU / 4 + (1 - q) * TAU / 2 / (2.0 * p);
    // The figure length is 48/max(p, q) clamped to 2..8, so 3 : 2 gives 16, which is capped at 8.
    sEnd_ = std::min(8.0, std::max(2.0, 48.0 / std::max(p, q)));
  } else {
    const double f = std::isfinite(folded) && folded > 0 ? folded : 1;
    fx_ = 1;
    fy_ = f;
    p_ = 1;
    delta0_ = TAU / 4;
    sEnd_ = 24 / std::max(1.0, f);
  }
  // The old roll may be a degenerate pose of the new ratio.
  if (code != code_) delta_ = 0;
  code_ = code;
  // The decay rate makes the envelope fall by a factor of four over the whole length, since
  // exp(−d·sEnd) = 1/4.
  const double d = std::log(4.0) / sEnd_;
  for (int i = 0; i < HARMONOGRAPH_SAMPLES; ++i) {
    const double s = sEnd_ * i / (HARMONOGRAPH_SAMPLES - 1);
    const double e = std::exp(-d * s);
    const double a = TAU * fx_ * s;
    es_[i] = static_cast<float>(e * std::sin(a));
    ec_[i] = static_cast<float>(e * std::cos(a));
    ey_[i] = static_cast<float>(e * std::sin(TAU * fy_ * s));
  }
}

double Harmonograph::restCopy() const noexcept {
  const double g = TAU / p_;
  return g * core::roundHalfUp(delta_ / g);
}

void Harmonograph::step(double b, double h, bool reducedMotion) noexcept {
  rolling_ = b > 0 && !reducedMotion;
  if (rolling_) {
    delta_ = wrap(delta_ + TAU * b * h / p_);
    return;
  }
  const double r = restCopy();
  const double eps = delta_ - r;
  // A stopped roll eases to the nearest rest copy, then snaps so the layer
  // stays cached.
  if (reducedMotion || std::fabs(eps) < H_STEP / 2) {
    delta_ = r;
  } else {
    // Eases exponentially with time constant HARMONOGRAPH_EASE seconds; the branch above snaps the
    // roll once the remainder is under half a step.
    delta_ = r + eps * std::exp(-h / HARMONOGRAPH_EASE);
  }
}

int Harmonograph::quantStep() const noexcept {
  const double s = core::roundHalfUp(delta_ / H_STEP);
  // fmod keeps the sign, so a negative step count is wrapped into 0..2047.
  const int k = static_cast<int>(std::fmod(s, HARMONOGRAPH_STEPS));
  return k < 0 ? k + HARMONOGRAPH_STEPS : k;
}

void Harmonograph::points(double phase, double W, double H, float* out) const noexcept {
  const double A = HARMONOGRAPH_AMPLITUDE * std::min(W, H);
  const double cx = W / 2, cy = H / 2;
  const double c = std::cos(phase), s = std::sin(phase);
  for (int i = 0; i < HARMONOGRAPH_SAMPLES; ++i) {
    out[2 * i] = static_cast<float>(cx + A * (es_[i] * c + ec_[i] * s));
    out[2 * i + 1] = static_cast<float>(cy - A * ey_[i]);
  }
}

Grid Harmonograph::symmetryGrid() noexcept {
  Grid g(grid_);
  // A later step alone does not redraw the grid; only a new build() does.
  if (gridBuild_ == builds_) return g;
  gridBuild_ = builds_;
  const double phase = delta0_ + (rolling_ ? delta_ : restCopy());
  // Drawing on a 1 × 1 surface yields the points directly as plate fractions.
  points(phase, 1, 1, scratch_.data());
  std::fill(grid_.begin(), grid_.end(), 0.0f);
  rasterLine(g, scratch_.data(), HARMONOGRAPH_SAMPLES, 1, 0);
  finish(g);
  return g;
}

}  // namespace ondaleum::views::math
