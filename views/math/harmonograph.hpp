#pragma once
// Harmonograph: two damped pendulums at right angles, the horizontal one at
// q and the vertical one at p cycles per unit of the curve parameter s, for
// the interval's simple ratio p : q. A point of the figure at phase δ is
//
//   x = e·sin(2π·q·s + δ),  y = e·sin(2π·p·s),  e = exp(−d·s),
//
// drawn at (W/2 + A·x, H/2 − A·y) with A = 0.42·min(W, H). The figure
// repeats whenever δ moves by 2π/p, so it rolls once per beat when δ
// advances by 2π·beat/p per second. The roll is quantised to 2048 steps of
// a full turn so that a still figure keeps one cached picture.
//
// Point buffers are interleaved float pairs [x0, y0, x1, y1, …].

#include <array>
#include <cstdint>

#include "views/math/raster.hpp"

namespace ondaleum::views::math {

inline constexpr int HARMONOGRAPH_SAMPLES = 2400;
inline constexpr int HARMONOGRAPH_STEPS = 2048;
inline constexpr double H_STEP = TAU / HARMONOGRAPH_STEPS;
inline constexpr double HARMONOGRAPH_AMPLITUDE = 0.42;
inline constexpr double HARMONOGRAPH_EASE = 0.25;  // s

class Harmonograph {
 public:
  // A new sound (a new S.version). p, q > 0: the ratio p : q; otherwise no
  // ratio and the vertical pendulum runs at `folded` (fold() of the pair).
  // A change of ratio (or between having one and not) restarts the roll at
  // the rest pose.
  void build(int p, int q, double folded) noexcept;

  // One frame: b the visible beat rate, h the time step (stepDt).
  void step(double b, double h, bool reducedMotion) noexcept;

  int builds() const noexcept { return builds_; }
  int repeat() const noexcept { return p_; }
  double restPhase() const noexcept { return delta0_; }
  double roll() const noexcept { return delta_; }
  double sEnd() const noexcept { return sEnd_; }
  // The quantised roll, 0..2047, and the key of the picture it gives.
  int quantStep() const noexcept;
  double key() const noexcept { return static_cast<double>(builds_) * HARMONOGRAPH_STEPS + quantStep(); }
  // The phase the cached layer is drawn at: δ₀ + step·H_STEP.
  double drawPhase() const noexcept { return delta0_ + quantStep() * H_STEP; }
  // The nearest copy of the rest pose to the current roll.
  double restCopy() const noexcept;

  // The figure at phase δ on a W × H surface, into out[2·HARMONOGRAPH_SAMPLES].
  void points(double phase, double W, double H, float* out) const noexcept;

  // The figure's ink in plate fractions, finished; rebuilt once per build.
  Grid symmetryGrid() noexcept;

 private:
  int builds_ = 0;
  int p_ = 1;
  int code_ = -1;  // p·1000 + q of the last build, 0 without a ratio
  double fx_ = 1, fy_ = 1;
  double delta0_ = TAU / 4;
  double delta_ = 0;
  double sEnd_ = 2;
  bool rolling_ = false;
  int gridBuild_ = -1;
  std::array<float, HARMONOGRAPH_SAMPLES> es_{}, ec_{}, ey_{};
  std::array<float, 2 * HARMONOGRAPH_SAMPLES> scratch_{};
  std::array<float, GRID_CELLS> grid_{};
};

}  // namespace ondaleum::views::math
