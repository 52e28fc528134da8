#pragma once
// Constant tables shared by the views and the adaptive quality controller.
// Text fields are UTF-8; colours as bytes are {red, green, blue}.

#include <array>
#include <cstdint>
#include <string_view>

namespace ondaleum::core {

// One quality tier: `particles` sand grains, a `grid` × `grid` simulation or
// field grid (the water view uses 1.5 × grid), `steps` Turing steps per frame.
struct Tier {
  std::string_view name;
  int particles;
  int grid;
  int steps;
};

// Index 0..3; the render loop starts at index 2 ("High").
inline constexpr std::array<Tier, 4> TIERS{{
    {"Low", 3000, 96, 2},
    {"Medium", 7000, 112, 4},
    {"High", 12000, 128, 6},
    {"Ultra", 20000, 160, 8},
}};

// A free square steel plate, SI units.
struct Plate {
  double side;   // m
  double thick;  // m
  double E;      // Young's modulus, Pa
  double rho;    // density, kg/m³
  double nu;     // Poisson's ratio
  double Q;      // quality factor of each mode's resonance
  double split;  // relative split of a degenerate pair: f·(1 ∓ split)
  int M;         // highest mode number; m, n run 0..M
};

inline constexpr Plate PLATE{0.24, 0.001, 200e9, 7850, 0.3, 40, 0.03, 12};

// A circular dish of water, SI units.
struct Dish {
  double R;      // radius, m
  double depth;  // fluid depth, m
  double sigma;  // surface tension, N/m
  double rhoW;   // fluid density, kg/m³
  double g;      // gravity, m/s²
  int N;         // standing-wave directions, θj = πj/N
};

inline constexpr Dish DISH{0.015, 0.005, 0.072, 1000, 9.81, 3};

struct Rgb {
  std::uint8_t r;
  std::uint8_t g;
  std::uint8_t b;
};

// Colours of the drawing surface.
struct Palette {
  std::string_view bg;     // background; also painted when a view cannot draw
  Rgb sand;                // sand and light ink
  std::string_view brass;  // brass strokes
  Rgb brassRGB;            // the same brass for pixel work
  Rgb water;               // water tint
};

inline constexpr Palette PAL{"#0b0f17", {243, 234, 216}, "#d9b45a", {217, 180, 90}, {127, 198, 221}};

}  // namespace ondaleum::core
