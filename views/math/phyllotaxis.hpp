#pragma once
// Sunflower: Vogel's model of a seed head. Seed n of N sits at radius
// c·√n (c = 0.46·W/√N) and angle 2π·frac(n·α/360), where the turn
// α = 360°·frac(r) comes from the folded pitch ratio r. The head grows from
// the centre out in 3 s after a change of the sound and turns at 2° per
// second. Seed arrays hold positions in pixels from the centre.

#include <cmath>
#include <array>
#include <vector>

#include "views/math/raster.hpp"

namespace ondaleum::views::math {

inline constexpr int PHYLLOTAXIS_MAX_SEEDS = 1300;
inline constexpr double PHYLLOTAXIS_HEAD = 0.46;   // head radius, fraction of W
inline constexpr double PHYLLOTAXIS_GROW = 3.0;    // s
inline constexpr double PHYLLOTAXIS_FRONT = 0.08;  // growth front, fraction of the seeds

// Seeds for a tier: 400 + 300·tier.
int seedCount(int tier) noexcept;

struct Convergent {
  long long h = 0;
  long long k = 0;
};

// The continued-fraction convergents h/k of x in [0, 1) with
// 2 ≤ k ≤ maxDen, each denominator once.
std::vector<Convergent> convergents(double x, double maxDen);

class Phyllotaxis {
 public:
  // Lays the seeds out for this version, tier and stage width. The head
  // regrows on a new version with tones; with a file only after a jump of
  // α by 2° or more once the last growth has finished.
  void layout(double version, int tier, double W, double folded, bool fileSource) noexcept;

  // Turns and grows by the time step h (0 under reduced motion, where the
  // head is grown at once).
  void advance(double h, bool reducedMotion) noexcept;

  int count() const noexcept { return n_; }
  double alpha() const noexcept { return alpha_; }
  double growth() const noexcept { return g_; }
  double rotation() const noexcept { return rotation_; }
  // Increases whenever the seeds move (the cached path must be rebuilt).
  int layouts() const noexcept { return layouts_; }
  const float* xs() const noexcept { return x_.data(); }
  const float* ys() const noexcept { return y_.data(); }
  const float* radii() const noexcept { return r_.data(); }

  // The grown, unrotated head of one unit of ink per seed, in plate
  // fractions, finished; rebuilt when the version or the tier changed.
  Grid symmetryGrid() noexcept;

 private:
  double version_ = -1;
  int tier_ = -1;
  double W_ = -1;
  int n_ = 0;
  double alpha_ = NAN;
  double frac_ = 0;
  double g_ = 0;
  double rotation_ = 0;
  int layouts_ = 0;
  bool laid_ = false;
  double gridVersion_ = -2;
  int gridTier_ = -1;
  std::array<float, PHYLLOTAXIS_MAX_SEEDS> x_{}, y_{}, r_{};
  std::array<float, GRID_CELLS> grid_{};
};

}  // namespace ondaleum::views::math
