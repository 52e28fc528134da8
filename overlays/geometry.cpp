/*
 * Builds drawing plans for the geometry overlays. It maps a rotation order to a figure and gives
 * each figure's outer reach in multiples of ρ. overlayPlan chooses ρ from the scale and the reach,
 * lays out 13 node positions about the surface centre, and emits that figure's circles or
 * segments. For Metatron's Cube it also emits glow segments and dots from the pitch-class weights
 * and classConsonance, a table computed once on its first call.
 */
#include "overlays/geometry.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <numeric>

#include "core/consonance.hpp"
#include "core/interval.hpp"

namespace ondaleum::overlays {

Figure figureForOrder(int n) {
  switch (n) {
    case 2: return Figure::Vesica;
    case 3: return Figure::Hexagram;
    case 4: return Figure::Octagram;
    case 5: return Figure::Pentagram;
    case 6: return Figure::Flower;
    case 8: return Figure::Octagram;
    case 12: return Figure::Flower;
    default: return Figure::None;
  }
}

// Reach is 3 for the Flower (outer circle radius 3ρ), for the stars (vertices at 3ρ) and for the
// vesica (circles at ±ρ with radius 2ρ).
double reachOf(Figure f) {
  switch (f) {
    case Figure::None: return 0;
    case Figure::Seed: return 2;
    case Figure::Metatron: return 2.5;
    case Figure::Flower:
    case Figure::Pentagram:
    case Figure::Octagram:
    case Figure::Hexagram:
    case Figure::Vesica: return 3;
  }
  return 0;
}

const std::array<double, 12>& classConsonance() {
  // The table is built on the first call from the merged partials of C4 (MIDI 60, A 440) and the
  // tone d semitones above.
  static const std::array<double, 12> table = [] {
    const double c4 = core::midiHz(60, 440);
    std::array<double, 12> raw{};
    for (int d = 0; d < 12; ++d) {
      std::vector<core::Peak> list = core::tonePartials(c4, core::Timbre::Harm);
      const std::vector<core::Peak> upper = core::tonePartials(c4 * std::exp2(d / 12.0), core::Timbre::Harm);
      list.insert(list.end(), upper.begin(), upper.end());
      raw[d] = std::clamp(1 - core::roughness(core::mergePeaks(list)) / core::R_REF, 0.0, 1.0);
    }
    std::array<double, 12> cons{};
    // Averaging with the inversion makes cons[d] equal cons[12 − d]; d 0 pairs with itself.
    for (int d = 0; d < 12; ++d) cons[d] = 0.5 * (raw[d] + raw[(12 - d) % 12]);
    return cons;
  }();
  return table;
}

OverlayPlan overlayPlan(Figure f, double W, double H, double g, const PcWeights& weights) {
  OverlayPlan p;
  const double reach = reachOf(f);
  if (!(reach > 0) || !(W > 0) || !(H > 0)) return p;
  // The negated test also sends NaN g to the default.
  if (!(g > 0.01 && g < 1)) g = 0.14;
  double rho = g * W;
  const double limit = 0.47 * std::min(W, H) / reach;
  while (rho > limit) rho /= 2;
  p.rho = rho;
  p.lw = std::max(0.75, W / 700);
  const double cx = W / 2, cy = H / 2;
  constexpr double pi = std::numbers::pi;

  std::array<std::array<double, 2>, 13> node{};
  node[0] = {cx, cy};
  for (int k = 0; k < 6; ++k) {
    const double a = -pi / 2 + k * pi / 3;
    node[1 + k] = {cx + rho * std::cos(a), cy + rho * std::sin(a)};
    node[7 + k] = {cx + 2 * rho * std::cos(a), cy + 2 * rho * std::sin(a)};
  }
  // Star {n/m}: n vertices at 3ρ, starting at the top, each joined to the vertex m places on.
  const auto star = [&](int n, int m) {
    const double R = 3 * rho;
    const auto vertex = [&](int i) {
      const double a = -pi / 2 + 2 * pi * i / n;
      return std::array<double, 2>{cx + R * std::cos(a), cy + R * std::sin(a)};
    };
    for (int i = 0; i < n; ++i) {
      const auto a = vertex(i), b = vertex((i + m) % n);
      p.segments.push_back({a[0], a[1], b[0], b[1]});
    }
  };

  switch (f) {
    case Figure::None: break;
    case Figure::Seed:
      for (int i = 0; i < 7; ++i) p.circles.push_back({node[i][0], node[i][1], rho});
      break;
    case Figure::Flower:
      for (int i = -2; i <= 2; ++i) {
        for (int j = -2; j <= 2; ++j) {
          // The test i² + j² + ij ≤ 4 keeps the 19 hexagonal lattice points within two steps. The
          // enclosing circle below makes 20.
          if (i * i + j * j + i * j > 4) continue;
          p.circles.push_back({cx + j * rho * std::sqrt(3.0) / 2, cy - rho * (i + j / 2.0), rho});
        }
      }
      p.circles.push_back({cx, cy, 3 * rho});
      break;
    case Figure::Metatron:
      // Each of the 13 nodes gets a small circle, and every pair of nodes is joined: 13·12/2 = 78
      // segments.
      for (const auto& n : node) p.circles.push_back({n[0], n[1], rho / 2});
      for (int i = 0; i < 13; ++i) {
        for (int j = i + 1; j < 13; ++j) p.segments.push_back({node[i][0], node[i][1], node[j][0], node[j][1]});
      }
      break;
    case Figure::Pentagram: star(5, 2); break;
    case Figure::Octagram: star(8, 3); break;
    case Figure::Hexagram: star(6, 2); break;
    case Figure::Vesica:
      p.circles.push_back({cx - rho, cy, 2 * rho});
      p.circles.push_back({cx + rho, cy, 2 * rho});
      break;
  }

  // With root C, outer nodes 7..12 carry 0, 2, 4, 6, 8, 10 and inner nodes 1..6 carry 7, 9, 11, 1,
  // 3, 5.
  if (f == Figure::Metatron && !weights.sounding.empty()) {
    // A whole-tone ring outside from the root, the other ring a fifth above
    // it inside: every class once, the root at the centre and at the top.
    const int root = weights.sounding.front();
    std::array<int, 13> pc{};
    pc[0] = root;
    for (int k = 0; k < 6; ++k) {
      pc[7 + k] = (root + 2 * k) % 12;
      pc[1 + k] = (pc[7 + k] + 7) % 12;
    }
    const auto& cons = classConsonance();
    for (int i = 0; i < 13; ++i) {
      for (int j = i + 1; j < 13; ++j) {
        // Brightness is the product of both weights and the consonance of their interval class. A
        // pair glows only when both classes sound and the result reaches 0.02.
        const double b = weights.weight[pc[i]] * weights.weight[pc[j]] * cons[((pc[j] - pc[i]) % 12 + 12) % 12];
        if (b < 0.02) continue;
        p.glow.push_back({{node[i][0], node[i][1], node[j][0], node[j][1]}, b});
      }
    }
    for (int i = 0; i < 13; ++i) {
      const double w = weights.weight[pc[i]];
      if (w > 0) p.dots.push_back({node[i][0], node[i][1], w});
    }
  }
  return p;
}

}  // namespace ondaleum::overlays
