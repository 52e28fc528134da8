#pragma once
// Rose mandala: the polar rose r = cos(k·θ), k = p/q, run until it closes:
// over θ = 0..q·π with p petals when p·q is odd, over 0..2q·π with 2p
// petals when it is even. 64 samples per petal. The mandala is turned so
// that a petal points at the sounding pitch class (C up, 30° clockwise per
// semitone) and spins at 12° per second per hertz of visible beat.
// Points are interleaved float pairs of the unit rose (r = 1 is the unit
// circle), y as in the formula.

#include <cmath>
#include <array>

#include "views/math/raster.hpp"

namespace ondaleum::views::math {

inline constexpr int ROSE_PER_PETAL = 64;
inline constexpr int ROSE_MAX_PETALS = 64;
inline constexpr int ROSE_MAX_POINTS = ROSE_PER_PETAL * ROSE_MAX_PETALS + 1;
inline constexpr int ROSE_MAX_TERM = 32;
inline constexpr double ROSE_EASE = 0.25;    // s
inline constexpr double ROSE_SNAP = 1e-4;    // rad
inline constexpr double ROSE_RADIUS = 0.44;  // fraction of W

struct RoseFraction {
  int p = 1;
  int q = 1;
};

// The best fraction p/q of r with terms up to 32 (coprime), the smallest q
// on equal errors.
RoseFraction roseFallback(double r) noexcept;

class Rose {
 public:
  // A new sound. p, q > 0: the interval's ratio; otherwise the fallback
  // fraction of `folded`. Returns true when the ratio changed (new curve,
  // spin restarts at 0); an unchanged ratio rebuilds nothing.
  bool build(int p, int q, double folded) noexcept;

  // One frame: pc the pitch class to point at (NaN counts as 0), b the
  // visible beat rate, h the time step.
  void step(double pc, double b, double h, bool reducedMotion) noexcept;

  int p() const noexcept { return p_; }
  int q() const noexcept { return q_; }
  int petals() const noexcept { return petals_; }
  bool odd() const noexcept { return odd_; }
  bool fallback() const noexcept { return fallback_; }
  int pointCount() const noexcept { return count_; }
  const float* points() const noexcept { return pts_.data(); }
  int builds() const noexcept { return builds_; }
  double turn() const noexcept { return turn_; }
  double spin() const noexcept { return spin_; }
  // (turn + spin) wrapped into [0, 2π).
  double angle() const noexcept;

  // The unrotated rose inked at scale 0.44 around the plate centre,
  // finished; rebuilt only after a new ratio.
  Grid symmetryGrid() noexcept;

 private:
  int p_ = 0, q_ = 0;
  int petals_ = 1;
  bool odd_ = true;
  bool fallback_ = false;
  int count_ = 0;
  int builds_ = 0;
  double turn_ = NAN;
  double spin_ = 0;
  bool gridStale_ = true;
  std::array<float, 2 * ROSE_MAX_POINTS> pts_{};
  std::array<float, GRID_CELLS> grid_{};
};

}  // namespace ondaleum::views::math
