#pragma once
// Water: a round dish (DISH) shaken by the sound. Each strong partial raises
// Faraday ripples at half its frequency, ω = π·f, whose wave number solves the
// finite-depth capillary-gravity dispersion relation
//   ω² = (g·k + (σ/ρ)·k³)·tanh(k·d).
// Three standing plane waves at 0°, 60° and 120° make a hexagonal lattice:
//   S_p(x, y) = Σ_n cos(k·(x·cos θ_n + y·sin θ_n)),  θ_n = π·n/3,
// and the height at loop time t is h = Σ_p w_p·cos(2π·ν_p·t)·S_p, with ν_p
// 0.5 Hz plus up to 3 Hz of half-beat with a stronger partial.
//
// The surface grid is G × G (G = round(1.5 × tier grid)), row-major from the
// top: node (i, j) at index j·G + i sits at ((i + 0.5)·cell − R,
// (j + 0.5)·cell − R) metres, cell = 2R/G, y pointing down. Pixels are RGBA
// words (R in the low byte); those outside the dish stay 0 (transparent).

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "core/interval.hpp"

namespace ondaleum::views {

inline constexpr int WATER_PARTIALS = 8;

// Wave number (rad/m) of the ripples driven by a partial of f Hz, by
// Newton's method from the capillary guess (ω²/(σ/ρ))^(1/3).
double waterWaveK(double f) noexcept;

// The surface grid side of a tier (invalid: "High"): round(1.5 × grid).
int waterGridSide(int tier) noexcept;

// What the caption says about the current ripples.
struct WaterSummary {
  int active = 0;          // partials drawn
  double dominantF = 0;    // Hz, of the partial with the largest height weight
  double dominantK = 0;    // rad/m
  double crest = 0;        // lattice spacing 2·λ/√3, metres (0 without partials)
  bool crawl = false;      // some partial beats with a stronger one
};

class WaterView {
 public:
  // Brings the per-partial state up to date for this sound version and tier
  // (a tier whose side differs reallocates the grid first).
  void sync(std::span<const core::Peak> peaks, std::int64_t version, int tier);

  // One frame at loop time t (call sync first): heights and the lit surface.
  void frame(double t) noexcept;

  int side() const noexcept { return G_; }
  std::span<const std::uint32_t> pixels() const noexcept { return pixels_; }
  std::span<const float> heights() const noexcept { return h_; }
  const WaterSummary& summary() const noexcept { return sum_; }

  // Per partial: the oscillation frequency ν (Hz) and height weight.
  std::span<const double> nu() const noexcept { return {nu_.data(), static_cast<std::size_t>(sum_.active)}; }
  std::span<const double> weight() const noexcept { return {w_.data(), static_cast<std::size_t>(sum_.active)}; }

  // The time-averaged proxy h₀² (all phases aligned) inside the dish, 0 outside.
  std::span<const float> symmetryField() noexcept;

  // Crest spacing as a fraction of the stage (the dish spans 0.94 of it); 0.14 without ripples.
  double geometryScale() const noexcept;

 private:
  void allocate(int G);

  int G_ = 0;
  double cell_ = 0;
  std::int64_t version_ = -1;
  int tier_ = -1;
  std::vector<std::uint8_t> mask_;      // opacity A per node
  std::vector<float> mx_, my_;          // static meniscus slope
  std::array<std::vector<float>, WATER_PARTIALS> S_;
  std::array<double, WATER_PARTIALS> nu_{}, w_{};
  std::vector<float> h_, proxy_, rowC_, rowS_, colC_, colS_;
  std::vector<std::uint32_t> pixels_;
  WaterSummary sum_;
};

}  // namespace ondaleum::views
