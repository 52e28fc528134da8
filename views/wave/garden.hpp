#pragma once
// Resonance Garden: a designed circular wave field on a virtual disc 4 m
// across (radius 2 m), wave speed 343 m/s. Up to six peaks become Bessel
// standing-wave shapes
//
//   u_j = a_j·(J_m(k_j r)·cos(mθ − φ_j) + 0.24·J₀(k_j r))          (real part)
//   v_j = a_j·J_(m+1)(k_j r)·sin((m + 1)θ − φ_j)                   (imaginary part)
//   Ψ   = Σ_j (u_j + i·v_j)·exp(−i·2π·f_j·τ/512)
//   E   = max(0, γ·|Ψ|² + (1 − γ)·Σ_j (u_j² + v_j²)),  γ = 0.2 + 0.8·harmony/100
//
// with k = 2π·f/343 rad/m and τ the audio position in seconds. Positions are
// in metres from the disc centre, y pointing down the screen (so angles run
// clockwise on screen). Every grid here is row-major from the top:
// node (x, y) of an n × n grid is at index y·n + x and sits at
// (x·s − 2, y·s − 2) metres with s = 4/(n − 1).

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace ondaleum::views::garden {

inline constexpr double DISC_DIAMETER = 4.0;  // disc diameter, m
inline constexpr double WAVE_SPEED = 343.0;   // wave speed, m/s
inline constexpr double TIME_SCALE = 512.0;   // audio time slow-down
inline constexpr int MAX_WAVES = 6;
inline constexpr int TABLE_INTERVALS = 768;   // radial table intervals (769 samples)
inline constexpr int MAX_ORDER = 13;          // cos mθ, sin mθ for m = 0..13
inline constexpr double J0_WEIGHT = 0.24;
inline constexpr std::array<int, 4> GRID_SIDES = {96, 128, 160, 192};
// Image pixels per grid step of the 2D path's shaded picture.
inline constexpr int SUPERSAMPLE = 2;

struct Peak {
  double f = 0;
  double a = 0;
};

struct Ratio {
  int p = 1;
  int q = 1;
  double cents = 0;  // |error| of p/q against the ratio, cents
};

struct Wave {
  double f = 0;    // Hz
  double a = 0;    // weight after the high-frequency taper
  double k = 0;    // rad/m
  int m = 1;       // angular order 1..12
  double phi = 0;  // azimuth, rad
  std::optional<Ratio> ratio;
};

struct Model {
  std::vector<Wave> waves;  // at most six, strongest input amplitude first
  double f0 = 0;
  double power = 0;
  double rms = 0;
  double gain = 0;
  double coherence = 0.2;
  double domain = DISC_DIAMETER;
  double timeScale = TIME_SCALE;
};

struct Sample {
  double re = 0;
  double im = 0;
  double energy = 0;
  double incoherent = 0;
};

// The grid side of a quality tier (a tier outside 0..3 is clamped).
int gridSide(int tier) noexcept;

// The highest usable frequency of an n-side grid: its wavelength spans four cells.
double highestHz(int n) noexcept;

// The least complex small ratio p:q (q ≤ 12, q ≤ p ≤ 24, coprime) within
// 20 cents of r ≥ 1, by log2(p·q) + cents/10; none for r not finite or < 1.
std::optional<Ratio> smallRatio(double r) noexcept;

// γ = 0.2 + 0.8·clamp(harmony/100, 0, 1); harmony 50 when not a number.
double coherenceOf(double harmony) noexcept;

// The model of a peak list. `rms` not finite: √(power/2); maxHz not finite:
// no cutoff.
Model prepare(std::span<const Peak> peaks, double harmony, double rms, double maxHz);

// J₀(x), J_m(x), J_(m+1)(x), J₁(x) by Miller's downward recurrence,
// normalised with J₀ + 2·(J₂ + J₄ + …) = 1. Allocates nothing.
void besselInto(double x, int m, std::span<double, 4> out) noexcept;
double bessel(int m, double x) noexcept;

// Reference evaluation at a point, with exact Bessel values.
Sample fieldAt(const Model& model, double x, double y, double audioTime) noexcept;

// Energies on an n × n grid over [−2, 2]², rows from the top.
std::vector<double> fieldGrid(const Model& model, int n, double audioTime);

// Half the lowest wavelength as a fraction of the stage width (1 m of the
// disc is 0.24 of it), clamped to 0.055..0.2; 0.14 without peaks.
double geometryScale(const Model& model) noexcept;

// The shading rule shared by every drawing path: e is the energy relative
// to the disc mean, (gx, gy) its gradient over two grid steps relative to
// the mean, h the warmth from the coherence, strength = gain·aperture.
// Returns the opaque RGBA pixel word (R in the low byte).
std::uint32_t shade(double e, double gx, double gy, double coherence, double strength) noexcept;
// The same rule with a tabulated exponential, for the 2D path's many
// pixels: within one colour level of `shade`.
std::uint32_t shadeFast(double e, double gx, double gy, double coherence, double strength) noexcept;

// The 2D path: field grid, radial tables, basis grids and the shaded image,
// all reused from frame to frame and reallocated only when the side changes.
class Path2D {
 public:
  static constexpr int SYM_N = 64;

  // A new sound: the model is rebuilt from these peaks on the next frame.
  // rms not finite means no measured level.
  void setSound(std::span<const Peak> peaks, double harmony, double rms);

  // One frame at quality tier `tier`: reallocates on a side change,
  // rebuilds after a new sound, takes the measured level (finite rms) and
  // the coherence of `harmony`, and recomputes energy and image only when
  // τ, γ or the gain changed. `shade` false skips the picture (another path
  // draws it). Returns true when something was recomputed.
  bool frame(int tier, double audioTime, double harmony, double rms, bool shade = true);

  // Shades the image from the last evaluation, for a frame whose other
  // path failed after the energy was computed without shading.
  void shadeNow() { if (drawn_) shadeImage(); }

  int side() const noexcept { return n_; }
  // The shaded image: imageSide() = SUPERSAMPLE·side() pixels square,
  // pixel X at grid position (X + 0.5)/SUPERSAMPLE − 0.5.
  int imageSide() const noexcept { return m_; }
  const std::uint32_t* pixels() const noexcept { return pixels_.data(); }
  const float* energy() const noexcept { return energy_.data(); }
  double meanEnergy() const noexcept { return mean_; }
  const Model& model() const noexcept { return model_; }
  bool drawn() const noexcept { return drawn_; }

  // What a per-pixel path needs beside the model: wave slot j's radial
  // table (769 samples × {J₀, J_m, J_(m+1), J₁} at ρ = i/768), the time
  // rotations (c_j, s_j) of the last evaluation, and a counter that moves
  // whenever any table may have changed (allocation, rebuild).
  std::span<const float> radialTable(int j) const noexcept;
  double phaseC(int j) const noexcept { return j >= 0 && j < MAX_WAVES ? phaseC_[static_cast<std::size_t>(j)] : 1; }
  double phaseS(int j) const noexcept { return j >= 0 && j < MAX_WAVES ? phaseS_[static_cast<std::size_t>(j)] : 0; }
  int tableRevision() const noexcept { return tableRevision_; }

  // 64 × 64 bilinear resampling of the last energy grid, corner-aligned,
  // minus the mean of each half-cell ring; all zero before the first frame.
  std::span<const float, SYM_N * SYM_N> symmetryGrid();

  double geometryScale() const noexcept { return garden::geometryScale(model_); }

 private:
  void allocate(int n);
  void rebuild();
  void evaluate(double tau);
  void shadeImage();

  int n_ = 0;
  std::vector<Peak> peaks_;
  double harmony_ = 50;
  double rms_ = 0;
  bool soundPending_ = true;
  bool built_ = false;
  bool drawn_ = false;
  double lastTau_ = 0, lastGamma_ = 0, lastGain_ = 0;
  double mean_ = 0;
  Model model_;

  std::vector<float> energy_, incoherent_, pos_, aperture_;
  std::vector<std::uint8_t> inside_;
  std::vector<int> insideIdx_;
  std::vector<float> cosM_, sinM_;  // [m·cells + node], m = 0..13
  std::array<std::vector<float>, MAX_WAVES> u_, v_;
  std::array<std::vector<float>, MAX_WAVES> table_;  // 769 × {J₀, J_m, J_(m+1), J₁}
  std::array<double, MAX_WAVES> keyF_{};
  std::array<int, MAX_WAVES> keyM_{};
  std::vector<std::uint32_t> pixels_;
  std::vector<float> rel_, gx_, gy_;  // e/Ē and its gradient per node, for shading
  std::vector<std::uint32_t> nodeCol_;  // the shaded colour of each node
  std::vector<std::uint8_t> band_;      // side of each contour level
  std::vector<std::uint8_t> sharp_;     // per cell: a contour line crosses or nears it
  // One image column's place on the grid: (x − 2)², the fraction past node i0, and that fraction in 1/256.
  struct Column {
    double px2;
    double fx;
    int i0;
    std::uint32_t wx;
  };
  std::vector<Column> col_;
  int m_ = 0;
  std::array<float, SYM_N * SYM_N> sym_{};
  std::array<double, MAX_WAVES> phaseC_{}, phaseS_{};
  int tableRevision_ = 0;
};

}  // namespace ondaleum::views::garden
