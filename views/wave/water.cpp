/*
 * Renders the dish's water surface as a lit height field built from the sound's strongest
 * partials. sync turns the peaks into per-partial standing-wave patterns S_, oscillation
 * frequencies nu_ and weights w_, rebuilding them only when the version or tier changes. allocate,
 * reached from sync when the grid side changes, precomputes the rim opacity and the static
 * meniscus slopes, and resets version_ and tier_ so that rebuild happens. frame sums the first
 * sum_.active patterns at time t into h_ and shades every node inside the dish into pixels_.
 * symmetryField and geometryScale read the same per-partial state.
 */
#include "views/wave/water.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>

#include "core/tables.hpp"
#include "views/wave/strongest_peaks.hpp"

namespace ondaleum::views {
namespace {

using core::DISH;
using core::Peak;

constexpr double kPi = 3.14159265358979323846;
constexpr double kBump = 0.6;       // height differences → slopes, per cell
constexpr double kMeniscus = 0.35;  // slope at the rim

// Light from the upper left and toward the viewer (x right, y down, z out).
const double kL = 1 / std::sqrt(3.21);
constexpr double kLx = -1, kLy = -1, kLz = 1.1;

double clamp01(double v) noexcept { return std::isfinite(v) ? std::min(1.0, std::max(0.0, v)) : 0.0; }

int validTier(int tier) noexcept { return tier >= 0 && tier < 4 ? tier : 2; }

// Capillary length √(σ/(ρ·g)), used for the meniscus decay.
double capillaryLength() noexcept { return std::sqrt(DISH.sigma / (DISH.rhoW * DISH.g)); }

}  // namespace

double waterWaveK(double f) noexcept {
  const double w = kPi * f;  // ripples at half the drive frequency: ω = 2π·f/2
  const double sr = DISH.sigma / DISH.rhoW;
  // Starting guess: the deep-water, pure-capillary root of ω² = (σ/ρ)·k³.
  const double k0 = std::cbrt(w * w / sr);
  double k = k0;
  for (int i = 0; i < 30; ++i) {
    const double th = std::tanh(k * DISH.depth);
    const double A = DISH.g * k + sr * k * k * k;
    // Newton step on (g·k + (σ/ρ)·k³)·tanh(k·d) − ω², with the derivative using sech² = 1 − tanh².
    const double dk = (A * th - w * w) / ((DISH.g + 3 * sr * k * k) * th + A * DISH.depth * (1 - th * th));
    k -= dk;
    if (std::fabs(dk) <= 1e-9 * k) break;
  }
  // With f = 0, k0 is 0 and the step divides 0 by 0. The fallback returns 0, and sync then drops
  // that partial, because its infinite wavelength makes clamp01 give 0.
  return k > 0 && std::isfinite(k) ? k : k0;
}

int waterGridSide(int tier) noexcept {
  // Example: a tier grid of 128 gives 192.
  return static_cast<int>(std::floor(1.5 * core::TIERS[static_cast<std::size_t>(validTier(tier))].grid + 0.5));
}

void WaterView::allocate(int G) {
  G_ = G;
  cell_ = 2 * DISH.R / G;
  const std::size_t cells = static_cast<std::size_t>(G) * G;
  mask_.assign(cells, 0);
  mx_.assign(cells, 0.f);
  my_.assign(cells, 0.f);
  h_.assign(cells, 0.f);
  proxy_.assign(cells, 0.f);
  pixels_.assign(cells, 0u);
  rowC_.assign(static_cast<std::size_t>(G), 0.f);
  rowS_.assign(static_cast<std::size_t>(G), 0.f);
  colC_.assign(static_cast<std::size_t>(G), 0.f);
  colS_.assign(static_cast<std::size_t>(G), 0.f);
  for (auto& s : S_) s.clear();
  const double ell = capillaryLength() / DISH.R;
  for (int j = 0; j < G; ++j) {
    for (int i = 0; i < G; ++i) {
      const std::size_t k = static_cast<std::size_t>(j) * G + i;
      // Node centres in dish radii, from −1 to 1 across the grid.
      const double x = (2.0 * i + 1) / G - 1, y = (2.0 * j + 1) / G - 1;
      const double r = std::sqrt(x * x + y * y);
      // Opacity is 255 inside and 0 beyond the rim. It ramps down over the last 3/G in radius,
      // that is 1.5 cells.
      mask_[k] = static_cast<std::uint8_t>(std::floor(255 * clamp01((1 - r) * G / 3) + 0.5));
      // A height growing like e^(−(R − r)/ℓc) toward the wall: outward slope, 0.35 at the rim.
      const double s = r > 0 ? kMeniscus * std::exp(-(1 - r) / ell) / r : 0;
      // (x, y)/r is the outward unit vector, so the slope magnitude is 0.35·e^(−(1−r)/ℓ) with ℓ in
      // dish radii.
      mx_[k] = static_cast<float>(s * x);
      my_[k] = static_cast<float>(s * y);
    }
  }
  // Forces the next sync to rebuild the patterns for the new grid.
  version_ = -1;
  tier_ = -1;
  sum_ = {};
}

void WaterView::sync(std::span<const Peak> peaks, std::int64_t version, int tier) {
  const int G = waterGridSide(tier);
  if (G != G_) allocate(G);
  if (version == version_ && tier == tier_) return;
  version_ = version;
  tier_ = tier;

  const auto top = strongestPeaks(peaks, WATER_PARTIALS);
  sum_ = {};
  double total = 0, bestW = -1;
  int n = 0;
  const std::size_t cells = static_cast<std::size_t>(G) * G;
  for (std::size_t p = 0; p < top.size(); ++p) {
    const double k = waterWaveK(top[p].f);
    const double lambda = 2 * kPi / k;
    // Waves shorter than four cells fade out; at two cells they are gone.
    const double att = clamp01(lambda / cell_ / 2 - 1);
    // Amplitude relative to the first returned peak, times a smoothstep of att.
    const double a = (top[p].a / top[0].a) * att * att * (3 - 2 * att);
    if (a < 1e-3) continue;
    double hb = std::numeric_limits<double>::infinity();
    // Half the smallest frequency gap to any earlier peak in the list; the first peak keeps
    // infinity.
    for (std::size_t q = 0; q < p; ++q) hb = std::min(hb, std::fabs(top[q].f - top[p].f) / 2);
    double nu = 0.5;
    // Example: partials at 440 and 443 Hz give hb = 1.5, so the second one oscillates at ν = 2 Hz;
    // gaps of 6 Hz or more reach the 3.5 Hz cap.
    if (hb < 12) {
      nu += std::min(3.0, hb);
      sum_.crawl = true;
    }
    // Short waves are damped ∝ k²: height ≈ a/k², the slope shown ≈ a/k.
    const double sl = a / k;
    const double w = sl / k;
    total += sl * sl;
    if (w > bestW) {
      bestW = w;
      sum_.dominantF = top[p].f;
      sum_.dominantK = k;
    }
    // n counts only kept partials, so S_, nu_ and w_ stay packed without gaps.
    auto& S = S_[static_cast<std::size_t>(n)];
    S.assign(cells, 0.f);
    for (int d = 0; d < DISH.N; ++d) {
      const double th = kPi * d / DISH.N;
      const double c = std::cos(th), s = std::sin(th);
      for (int i = 0; i < G; ++i) {
        const double X = (i + 0.5) * cell_ - DISH.R;
        // cos(a + b) = cos a·cos b − sin a·sin b. Tables are built once per direction, so the
        // inner loop is one multiply-add pair per node. The rows reuse X because the square grid
        // gives rows the same offsets.
        colC_[static_cast<std::size_t>(i)] = static_cast<float>(std::cos(k * X * c));
        colS_[static_cast<std::size_t>(i)] = static_cast<float>(std::sin(k * X * c));
        rowC_[static_cast<std::size_t>(i)] = static_cast<float>(std::cos(k * X * s));
        rowS_[static_cast<std::size_t>(i)] = static_cast<float>(std::sin(k * X * s));
      }
      for (int j = 0; j < G; ++j) {
        const float cy = rowC_[static_cast<std::size_t>(j)], sy = rowS_[static_cast<std::size_t>(j)];
        float* out = &S[static_cast<std::size_t>(j) * G];
        for (int i = 0; i < G; ++i) out[i] += colC_[static_cast<std::size_t>(i)] * cy - colS_[static_cast<std::size_t>(i)] * sy;
      }
    }
    nu_[static_cast<std::size_t>(n)] = nu;
    w_[static_cast<std::size_t>(n)] = w;
    ++n;
  }
  // After this, each partial's slope scale w·k·N equals sl/√total, so these scales have
  // root-sum-square 1.
  const double norm = total > 0 ? 1 / (DISH.N * std::sqrt(total)) : 0;
  for (int p = 0; p < n; ++p) w_[static_cast<std::size_t>(p)] *= norm;
  sum_.active = n;
  // Hexagonal lattice spacing 2λ/√3 of the partial with the largest height weight.
  if (n > 0) sum_.crest = 2 * (2 * kPi / sum_.dominantK) / std::sqrt(3.0);
}

void WaterView::frame(double t) noexcept {
  const int G = G_;
  if (G < 2) return;
  const std::size_t cells = static_cast<std::size_t>(G) * G;
  std::fill(h_.begin(), h_.end(), 0.f);
  const double tt = std::isfinite(t) ? t : 0;
  for (int p = 0; p < sum_.active; ++p) {
    const auto c = static_cast<float>(w_[static_cast<std::size_t>(p)] * std::cos(2 * kPi * nu_[static_cast<std::size_t>(p)] * tt));
    const float* S = S_[static_cast<std::size_t>(p)].data();
    for (std::size_t i = 0; i < cells; ++i) h_[i] += c * S[i];
  }
  const double Lx = kLx * kL, Ly = kLy * kL, Lz = kLz * kL;
  // Blinn half-vector between the light and the viewer at (0, 0, 1).
  const double hn = 1 / std::sqrt(Lx * Lx + Ly * Ly + (Lz + 1) * (Lz + 1));
  const double Hx = Lx * hn, Hy = Ly * hn, Hz = (Lz + 1) * hn;
  const double bump = kBump / cell_;
  const auto& wc = core::PAL.water;
  for (int j = 0; j < G; ++j) {
    // Edge nodes reuse themselves as the missing neighbour, so the difference there spans one cell
    // instead of two.
    const int up = j > 0 ? j - 1 : j, dn = j < G - 1 ? j + 1 : j;
    for (int i = 0; i < G; ++i) {
      const std::size_t k = static_cast<std::size_t>(j) * G + i;
      const std::uint32_t A = mask_[k];
      // Nodes outside the dish are skipped and keep the 0 that allocate wrote.
      if (A == 0) continue;
      const int lf = i > 0 ? i - 1 : i, rt = i < G - 1 ? i + 1 : i;
      const std::size_t row = static_cast<std::size_t>(j) * G;
      const double sx = (h_[row + rt] - h_[row + lf]) * bump + mx_[k];
      const double sy = (h_[static_cast<std::size_t>(dn) * G + i] - h_[static_cast<std::size_t>(up) * G + i]) * bump + my_[k];
      const double inv = 1 / std::sqrt(sx * sx + sy * sy + 1);
      // Normal ∝ (−sx, −sy, 1), so this is N·L.
      const double diffuse = (Lz - sx * Lx - sy * Ly) * inv;
      double sp = std::max(0.0, (Hz - sx * Hx - sy * Hy) * inv);
      sp *= sp;  // 2
      sp *= sp;  // 4
      sp *= sp;  // 8
      sp *= sp;  // 16
      sp *= sp;  // 32
      // On flat water diffuse equals Lz ≈ 0.614, giving lum 0.32; the 0.08 floor keeps steep
      // shadowed slopes from going black.
      const double lum = std::max(0.08, 0.32 + 1.35 * (diffuse - Lz));
      const auto ch = [&](double base) { return static_cast<std::uint32_t>(std::min(255.0, base * lum + 235 * sp)); };
      pixels_[k] = (A << 24) | (ch(wc.b) << 16) | (ch(wc.g) << 8) | ch(wc.r);
    }
  }
}

std::span<const float> WaterView::symmetryField() noexcept {
  const std::size_t cells = static_cast<std::size_t>(G_) * G_;
  std::fill(proxy_.begin(), proxy_.end(), 0.f);
  for (int p = 0; p < sum_.active; ++p) {
    const auto w = static_cast<float>(w_[static_cast<std::size_t>(p)]);
    const float* S = S_[static_cast<std::size_t>(p)].data();
    for (std::size_t i = 0; i < cells; ++i) proxy_[i] += w * S[i];
  }
  // Squaring makes nodes and antinodes of either sign comparable; the mask zeroes everything
  // outside the dish.
  for (std::size_t i = 0; i < cells; ++i) proxy_[i] = mask_[i] > 0 ? proxy_[i] * proxy_[i] : 0.f;
  return proxy_;
}

double WaterView::geometryScale() const noexcept {
  // The fallback also applies when crest is NaN.
  if (sum_.active == 0 || !(sum_.crest > 0)) return 0.14;
  return sum_.crest / (2 * DISH.R) * 0.94;
}

}  // namespace ondaleum::views
