#pragma once
// Chladni sand: a free square steel plate (PLATE) driven at its centre by
// the sound's partials, and sand grains that drift away from where it moves.
//
// Plate. Flexural rigidity D = E·h³/(12·(1 − ν²)); a mode (m, n) has the base
// frequency f_mn = F0·(m² + n²) with F0 = (π/2)·√(D/(ρ·h))/side² ≈ 41.7 Hz.
// Mode shapes on the unit square (x across, y down, both 0..1):
//   φ±_mn = cos(mπx)·cos(nπy) ± cos(nπx)·cos(mπy)   (m < n; rings at f_mn·(1 ∓ 0.03))
//   φ⁺_mm = 2·cos(mπx)·cos(mπy)                      (rings at f_mm)
// Drive at (½, ½): only modes with m and n even respond, all φ⁺, d = ±2.
//
// Response of a partial (a, f) in a mode of frequency fₙ: r = f/fₙ,
// H = 1/√((1 − r²)² + (r/Q)²); weight a·(H − 1)·(F11/fₙ)² when H > 1, else 0
// (only the resonant excess over the static deflection counts; the factor
// stands for modal stiffness growing with fₙ²). The coefficient is weight·d.
//
// Field. Each built partial p has a response grid Z_p; the time-averaged
// energy is E0 = Σ_p Z_p². Two partials Δf apart add the beat term
// 2·w·cos(2π·Δf·t)·Z_p·Z_q with w = exp(−½·(2π·Δf·τ)²), τ = 0.015 s: the sand
// feels the squared envelope averaged over a Gaussian window of width τ, so
// the average stays a mean of squares. Pairs with w < 10⁻³ (Δf above about
// 39.4 Hz) are dropped.
//
// Grids are G × G float32, row-major from the top: node (i, j) at index
// j·G + i sits at (i/(G − 1), j/(G − 1)) of the plate, so the outermost
// nodes lie on its edges.

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <vector>

#include "core/interval.hpp"
#include "views/wave/rng.hpp"

namespace ondaleum::views {

inline constexpr int CHLADNI_PARTIALS = 12;        // strongest partials that drive the plate
inline constexpr int CHLADNI_ORDERS = 13;          // mode numbers 0..12
inline constexpr int CHLADNI_PAIRS = CHLADNI_PARTIALS * (CHLADNI_PARTIALS - 1) / 2;
inline constexpr double CHLADNI_BEAT_TAU = 0.015;  // s, the sand's averaging window
inline constexpr double CHLADNI_MIN_PAIR_WEIGHT = 1e-3;
inline constexpr std::uint32_t CHLADNI_SEED = 0x5eed;

// One driven plate mode: sign s = +1 (φ⁺), −1 (φ⁻), 0 (φ⁺_mm); f its
// frequency, Hz; d its shape's value at the drive point, with sign.
struct PlateMode {
  int m;
  int n;
  int s;
  double f;
  double d;
};

// F0 = (π/2)·√(D/(ρ·h))/side², Hz.
double chladniF0() noexcept;

// The driven modes, m ≤ n ≤ 12 without the rigid motions, ascending by (m, n).
const std::vector<PlateMode>& chladniModes();

// a·(H − 1)·(F11/fₙ)² when the resonance H exceeds 1, else 0.
double chladniModalWeight(double a, double f, double fn) noexcept;

// A mode number pair with its mode frequency, Hz.
struct StrongMode {
  int m;
  int n;
  double f;
};

// The k mode number pairs with the largest |coefficient| over the partials
// (each pair's largest), strongest first; pairs with coefficient 0 never.
std::vector<StrongMode> chladniStrong(std::span<const core::Peak> top, int k);

struct PartialPair {
  int p;
  int q;
  double df;     // |f_p − f_q|, Hz
  double w;      // window weight
  double depth;  // 2·w·max_i |Z_p·Z_q| / e0
};

// One field record: the response grids of a sound at grid side G, its
// time-averaged energy and beat pairs, and the current energy and gradient.
class PlateField {
 public:
  explicit PlateField(int G);

  // Builds from the strongest-first partials (at most 12 are used).
  void build(std::span<const core::Peak> top);
  // E at loop time t, normalised: min(1, E·G²/(2.5·ΣE)), all 0 when silent.
  void energy(double t) noexcept;
  // GX, GY by central differences per unit plate side (one-sided on the rim).
  void gradient() noexcept;

  int side() const noexcept { return G_; }
  int partials() const noexcept { return np_; }
  double e0() const noexcept { return e0_; }
  std::span<const PartialPair> pairs() const noexcept { return {pairs_.data(), static_cast<std::size_t>(nPair_)}; }
  std::span<const float> E0() const noexcept { return E0_; }
  std::span<const float> E() const noexcept { return E_; }
  std::span<const float> GX() const noexcept { return GX_; }
  std::span<const float> GY() const noexcept { return GY_; }
  std::span<const float> Z(int p) const noexcept;
  // The deepest beat pair (the first on equal depths), or null.
  const PartialPair* deepest() const noexcept;

  // Whether energy() ran since the last build.
  bool energised() const noexcept { return energised_; }

  std::int64_t ver = -1;  // the sound version it was built for

 private:
  int G_;
  std::vector<float> C_;  // C[m·G + i] = cos(mπ·i/(G − 1))
  std::vector<float> T_;  // scratch 13 × G
  std::array<std::vector<float>, CHLADNI_PARTIALS> Z_;
  std::array<double, CHLADNI_PARTIALS> fz_{};
  int np_ = 0;
  std::vector<float> E0_, E_, GX_, GY_;
  double e0_ = 0;
  std::array<PartialPair, CHLADNI_PAIRS> pairs_{};
  int nPair_ = 0;
  bool energised_ = false;
};

// The live plate: one field record per grid side, rebuilt lazily when the
// sound's version moves on.
class ChladniPlate {
 public:
  // A sound and its version; the same version with the same peaks is no change.
  void setSound(std::span<const core::Peak> peaks, std::int64_t version);

  std::int64_t version() const noexcept { return version_; }
  std::span<const core::Peak> top() const noexcept { return top_; }

  // The record at side G, rebuilt if it was built for another version.
  PlateField& field(int G);
  // Whether the record at side G exists and is current.
  bool current(int G) const noexcept;
  // field(G), then its energy at t; the record's own array.
  std::span<const float> energyGrid(int G, double t);

 private:
  std::vector<core::Peak> peaks_;
  std::vector<core::Peak> top_;
  std::int64_t version_ = 0;
  std::map<int, std::unique_ptr<PlateField>> fields_;
};

// The raw time-averaged energy E0 = Σ_p Z_p² on a G × G grid (G truncated,
// at least 2) for any peak list, from its 12 strongest entries; all zeros
// when silent. Leaves every live record alone; the caller owns the result.
std::vector<float> chladniStillField(std::span<const core::Peak> peaks, double G);

// Grains on the plate: positions in plate fractions and velocities. Each
// step drifts a grain down the energy slope and shakes it where the plate
// moves:
//   v ← (v − η·∇E + σ·√E·ξ)·0.86,  x ← x + v,  ξ uniform on [−1, 1]
// with η = 2.5·10⁻⁴, σ = 6·10⁻³; edges mirror the position and reverse the
// velocity.
class ChladniSand {
 public:
  ChladniSand() : rng_(CHLADNI_SEED) {}

  // The first min(old, n) grains keep their positions, the rest are
  // scattered (x then y from the generator); all velocities restart at 0.
  void resize(int n);
  void step(const PlateField& F) noexcept;

  int count() const noexcept { return static_cast<int>(x_.size()); }
  std::span<float> x() noexcept { return x_; }
  std::span<float> y() noexcept { return y_; }
  std::span<float> vx() noexcept { return vx_; }
  std::span<float> vy() noexcept { return vy_; }

 private:
  Rng rng_;
  std::vector<float> x_, y_, vx_, vy_;
};

// The view's numeric half: plate, grains and the two pixel layers.
class ChladniView {
 public:
  explicit ChladniView(ChladniPlate& plate) : plate_(plate) {}

  // One frame at loop time t: field of the tier's grid, grain count of the
  // tier, energy and gradient, two grain steps, the G × G heat layer and the
  // sandW × sandH sand layer. An invalid tier is "High".
  void frame(int tier, double t, int sandW, int sandH);

  int side() const noexcept { return G_; }
  std::span<const std::uint32_t> heat() const noexcept { return heat_; }
  std::span<const std::uint32_t> sand() const noexcept { return sandPx_; }
  int sandW() const noexcept { return sw_; }
  int sandH() const noexcept { return sh_; }
  ChladniSand& grains() noexcept { return sand_; }

  // The energy grid the symmetry classifier reads: the current record's
  // last energy, or (when none is current) a fresh one at t = 0.
  std::span<const float> symmetryEnergy(int tier);

 private:
  ChladniPlate& plate_;
  ChladniSand sand_;
  int G_ = 0;
  int sw_ = 0, sh_ = 0;
  std::vector<std::uint32_t> heat_, sandPx_;
};

// The grid side and grain count of a tier (invalid: "High").
int chladniGridSide(int tier) noexcept;
int chladniGrainCount(int tier) noexcept;

// The 256-entry heat table: brass at opacity round(150·(i/255)^0.6).
const std::array<std::uint32_t, 256>& chladniHeatTable();

}  // namespace ondaleum::views
