#pragma once
// Turing growth: a Gray–Scott reaction–diffusion pattern seeded from the
// sound's Chladni plate and steered by the harmony score. Per cell, with the
// 9-point Laplacian ∇²u = 0.2·Σ(edge neighbours) + 0.05·Σ(corners) − u on a
// periodic grid and time step 1:
//   u' = u + D_u·∇²u − u·v² + F·(1 − u)
//   v' = v + D_v·∇²v + u·v² − (F + k)·v          (D_u = 1, D_v = 0.5)
// mix = clamp((harmony − 30)/60, 0, 1) blends from the mitosis regime
// (F = 0.0367, k = 0.0649) to the coral regime (F = 0.0545, k = 0.062).
//
// Grids are G × G float32, row-major from the top (cell (i, j) at j·G + i),
// G the tier's grid (96, 112, 128, 160). Pixels are opaque RGBA words.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "views/wave/chladni.hpp"
#include "views/wave/rng.hpp"

namespace ondaleum::views {

inline constexpr std::uint32_t TURING_SEED = 0x7a11;
inline constexpr double TURING_REGION_MIX = 0.65;  // from here up, seeds cover the nodal lines

struct TuringParams {
  double mix;
  double F;
  double k;
};

// harmony not a number counts as 50.
TuringParams turingParams(double harmony) noexcept;

// max(4, 4·round(0.02·G²/29/4)): discs covering about 2 % of the plate.
int turingDiscCount(int G) noexcept;

// The accepted disc centres on a G × G grid for the normalised energy E
// (maximum mx): whole orbits under the plate's eight symmetries, stillest
// first (on a silent plate nearest the centre first), at least 20·G/128
// cells apart with wrap-around. Returned as (i, j) pairs.
std::vector<std::array<int, 2>> turingNodalSpots(std::span<const float> E, int G, double mx);

// The sound's view of the growth: the loop time of the last seed and
// rescue, the version seeded, and whether that seed used discs.
struct TuringSeedState {
  std::int64_t version = 0;
  bool seeded = false;
  double seedTime = 0;
  double rescueTime = -1e300;
  bool discs = false;
};

class TuringView {
 public:
  explicit TuringView(ChladniPlate& plate) : plate_(plate), rng_(TURING_SEED) {}

  // One frame at loop time t: reallocate on a tier change (keeping the
  // pattern), reseed on a new sound version (at once for tones, wiping the
  // old growth; at most every 5 s for a file, adding to it), run the tier's
  // steps, colour, and re-nucleate a dying pattern at most every 0.5 s.
  void frame(int tier, double t, double harmony, std::int64_t version, bool fileSource);

  // Seeds at loop time t (energy of the plate at t): discs when asked for,
  // on a silent plate, or below mix 0.65; else the nodal lines (E < 6 % of
  // the maximum). Wiping resets every other cell.
  void seed(double t, bool wipe, bool spots, std::int64_t version);

  // One reaction–diffusion step.
  void step() noexcept;

  // Allocates a G-side grid, copying any old pattern by nearest neighbour.
  void allocate(int G);

  int side() const noexcept { return G_; }
  std::span<float> u() noexcept { return u_; }
  std::span<float> v() noexcept { return v_; }
  std::span<const std::uint8_t> mask() const noexcept { return mask_; }
  std::span<const std::uint32_t> pixels() const noexcept { return pixels_; }
  const TuringParams& params() const noexcept { return params_; }
  const TuringSeedState& seedState() const noexcept { return seed_; }
  // Share of cells with v above about 0.1 in the last coloured frame.
  double alive() const noexcept { return alive_; }

 private:
  ChladniPlate& plate_;
  Rng rng_;
  int G_ = 0;
  TuringParams params_{0.333, 0, 0};
  TuringSeedState seed_;
  std::vector<float> u_, v_, u2_, v2_;
  std::vector<std::uint8_t> mask_;
  std::vector<std::uint32_t> pixels_;
  double alive_ = 0;
};

// The 256-entry opaque colour table: background → brass → sand.
const std::array<std::uint32_t, 256>& turingColourTable();

}  // namespace ondaleum::views
