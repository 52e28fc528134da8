#pragma once
// The small toolkit of the three mathematical views (Harmonograph,
// Sunflower, Rose mandala): readings of the pitch pair, the animation time
// step, and the rasterisation of a figure's ink into a 64 × 64 symmetry grid
// for the classifier.
//
// Grid layout: GRID_SIDE × GRID_SIDE floats, rows from the top; cell (i, j) (column i,
// row j) is at index j·GRID_SIDE + i and is centred on (i + 0.5, j + 0.5) in grid
// units. Figures are given in plate fractions (0..1 across the plate),
// which the grid scales by GRID_SIDE.

#include <cstddef>
#include <span>

namespace ondaleum::views::math {

inline constexpr int GRID_SIDE = 64;
inline constexpr std::size_t GRID_CELLS = static_cast<std::size_t>(GRID_SIDE) * GRID_SIDE;
inline constexpr double TAU = 6.283185307179586476925;

using Grid = std::span<float, GRID_CELLS>;

// The pitch ratio f2/f1 folded into [1, 2]; 1 when the ratio is not a finite
// positive number (folding would never end for 0 or NaN).
double fold(double f1, double f2) noexcept;

// x − ⌊x⌋.
double frac(double x) noexcept;

// The visible beat rate: min(beatHz, 6) above 0.001 Hz, else 0.
double beatRate(double beatHz) noexcept;

// A tier as a whole number clamped to 0..3 (0 when not a number).
int tierIdx(double tier) noexcept;

// The animation step: 0 under reduced motion or for dt ≤ 0 (or NaN),
// else min(dt, 0.05).
double stepDt(double dt, bool reducedMotion) noexcept;

// Adds ink w at grid position (x, y) bilinearly to the four surrounding
// cells; nothing when the first of them is not within 0..GRID_SIDE − 2 on both axes.
void splat(Grid g, double x, double y, double w) noexcept;

// Inks the polyline of n interleaved points (o + s·x_k, o + s·y_k), in
// plate fractions: each segment of L cells gets m = max(1, ⌈2L⌉) splats of
// weight L/m at the midpoints of m equal pieces, so the ink equals the arc
// length and no two splats lie more than half a cell apart.
void rasterLine(Grid g, const float* pts, int n, double s, double o) noexcept;

// Turns raw ink into a classifier grid: a [1 2 1]/4 blur along rows then
// columns, minus the radial profile (so a disc or a bright centre does not
// look rotationally symmetric), mapped to [0, 1]. An all-equal grid becomes
// all zeros. Uses shared scratch buffers: not re-entrant.
void finish(Grid g) noexcept;

}  // namespace ondaleum::views::math
