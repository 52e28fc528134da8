#pragma once
// The geometry overlays as plans of circles and segments: the Seed of Life,
// the Flower of Life, Metatron's Cube, the star polygons {5/2}, {8/3},
// {6/2} and the vesica piscis, centred on a W × H surface and sized from
// the view's base length ρ = g·W, halved until the figure's outer reach fits
// inside 0.47·min(W, H). Over Metatron's Cube the segments between nodes of
// sounding pitch classes glow by the classes' weights and their consonance.
// Node layout: 0 the centre; 1..6 on rays k = 0..5 at ρ; 7..12 on the same
// rays at 2ρ; ray k at −90° + 60°·k (screen y down), so one ray points up.

#include <array>
#include <span>
#include <vector>

#include "overlays/clock.hpp"

namespace ondaleum::overlays {

enum class Figure { None, Seed, Flower, Metatron, Pentagram, Octagram, Hexagram, Vesica };

// "Snap to symmetry": the figure for a rotation order (none for 1 and any untested order).
Figure figureForOrder(int n);

// Outer reach of a figure in units of ρ (0 for none).
double reachOf(Figure f);

// 1 − roughness(C4 and the tone d semitones above, six harmonics) / R_REF,
// limited to [0, 1] and averaged with its inversion, for d = 0..11.
const std::array<double, 12>& classConsonance();

struct Circle {
  double x, y, r;
};
struct Segment {
  double x1, y1, x2, y2;
};
struct Glow {
  Segment s;
  double b;  // brightness, ≥ 0.02
};
struct Dot {
  double x, y, weight;
};

struct OverlayPlan {
  double rho = 0;
  double lw = 0.75;  // line unit
  std::vector<Circle> circles;
  std::vector<Segment> segments;
  std::vector<Glow> glow;
  std::vector<Dot> dots;
};

// The plan of figure f over a W × H surface for the view's scale g (0.14
// when outside 0.01 < g < 1); `weights` only matter for Metatron's Cube.
OverlayPlan overlayPlan(Figure f, double W, double H, double g, const PcWeights& weights);

}  // namespace ondaleum::overlays
