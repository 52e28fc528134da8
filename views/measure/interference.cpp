/*
 * Renders the Wave Interference field two ways with one colour scheme. gpuWaves packs per-wave
 * shader inputs, and gpuPixel shades one pixel in double precision as the shader's reference.
 * InterferenceField paints an n × n picture on the CPU. It keeps per-slot cos/sin bases of the
 * spatial phase, which basis rebuilds only when a slot's frequency changed. paint combines those
 * bases with the time phase into field_, then shades each node from its value and a
 * finite-difference gradient. setModel marks the picture dirty.
 */
#include "views/measure/interference.hpp"

#include <algorithm>
#include <cmath>

#include "core/round.hpp"

namespace ondaleum::views::measure {
namespace {

constexpr double kBg[3] = {11, 15, 23};        // PAL.bg
constexpr double kWarm[3] = {177, 116, 65};    // bronze
constexpr double kCool[3] = {36, 121, 154};    // cyan
constexpr double kSeam[3] = {124, 155, 152};   // pale seam

std::uint32_t byte(double v) noexcept {
  return static_cast<std::uint32_t>(std::clamp(core::roundHalfUp(v), 0.0, 255.0));
}

std::uint32_t pack(double r, double g, double b) noexcept {
  // Opaque alpha, blue in bits 16–23, green in 8–15, red in the low byte.
  return 0xff000000u | (byte(b) << 16) | (byte(g) << 8) | byte(r);
}

double omegaT(double f, double t) noexcept { return TAU * f * t / TIME_SCALE; }

}  // namespace

void gpuWaves(const PartialModel& m, double t, std::array<float, 4 * MAX_PARTIALS>& out) noexcept {
  out.fill(0);
  if (!std::isfinite(t)) t = 0;
  // At most MAX_PARTIALS waves are written; the remaining slots stay zero from the fill.
  for (std::size_t j = 0; j < m.waves.size() && j < MAX_PARTIALS; ++j) {
    const PartialWave& w = m.waves[j];
    out[4 * j] = static_cast<float>(w.a);
    out[4 * j + 1] = static_cast<float>(w.k * w.dx);
    out[4 * j + 2] = static_cast<float>(w.k * w.dy);
    // Single precision on the GPU cannot hold ω·t after minutes of audio.
    out[4 * j + 3] = static_cast<float>(std::fmod(w.phase - omegaT(w.f, t), TAU));
  }
}

std::uint32_t gpuPixel(const PartialModel& m, double t, double px, double py, double W, double H) noexcept {
  // An empty model, zero gain or zero sum gives the plain background and also avoids dividing by
  // sum.
  if (m.waves.empty() || !(m.gain > 0) || !(m.sum > 0)) return pack(kBg[0], kBg[1], kBg[2]);
  if (!std::isfinite(t)) t = 0;
  const double x = (px / W - 0.5) * WINDOW_SIDE;
  const double y = (py / H - 0.5) * WINDOW_SIDE;
  double u = 0, gx = 0, gy = 0;
  for (const PartialWave& w : m.waves) {
    const double arg = w.k * (x * w.dx + y * w.dy) + std::fmod(w.phase - omegaT(w.f, t), TAU);
    u += w.a * std::cos(arg);
    const double s = -w.a * w.k * std::sin(arg);
    gx += s * w.dx;
    gy += s * w.dy;
  }
  u /= m.sum;
  const double slope = std::sqrt(gx * gx + gy * gy) / m.sum;
  // First-order distance to the nearest zero line, |u|/|∇u|; the 1e-6 floor avoids division by
  // zero where the field is flat.
  const double dist = std::fabs(u) / std::max(slope, 1e-6);
  const double step = WINDOW_SIDE / std::min(W, H);
  // step is metres per pixel along the shorter side, so d0 and d1 measure that distance in units
  // of 1.1 and 2.5 pixels: a narrow seam and a wider halo, both faded where the slope is weak.
  const double d0 = dist / (1.1 * step), d1 = dist / (2.5 * step);
  const double node = std::exp(-2 * d0 * d0) * std::min(1.0, 2 * slope);
  const double halo = std::exp(-0.5 * d1 * d1) * std::min(1.0, 2 * slope);
  const double seam = 0.8 * node + 0.2 * halo;
  // Here 0.6·r/2 = 0.3·r with r in metres: full brightness up to r ≈ 1.17 m, and a corner at r =
  // 2√2 gets about 0.50.
  const double vig = std::clamp(1.35 - 0.6 * std::sqrt(x * x + y * y) / 2, 0.0, 1.0);
  // The 0.65 power lifts small amplitudes: |u| = 0.1 gives about 0.22.
  const double crest = std::pow(std::fabs(u), 0.65);
  const double warm = u > 0 ? crest : 0, cool = u < 0 ? crest : 0;
  const double g = m.gain * vig;
  double c[3];
  for (int i = 0; i < 3; ++i) c[i] = kBg[i] + g * (kWarm[i] * warm + kCool[i] * cool + kSeam[i] * seam);
  return pack(c[0], c[1], c[2]);
}

void InterferenceField::setModel(const PartialModel& model) {
  model_ = model;
  dirty_ = true;
}

void InterferenceField::allocate(int n) {
  // A side change discards every basis and buffer; the pixels start opaque black.
  n_ = n;
  const std::size_t cells = static_cast<std::size_t>(n) * n;
  field_.assign(cells, 0.0f);
  pixels_.assign(cells, 0xff000000u);
  for (int j = 0; j < MAX_PARTIALS; ++j) {
    cos_[j].assign(cells, 0.0f);
    sin_[j].assign(cells, 0.0f);
  }
  keyF_.fill(0);  // no slot holds a basis
  dirty_ = true;
}

void InterferenceField::basis(int j) {
  const PartialWave& w = model_.waves[static_cast<std::size_t>(j)];
  // h spaces the nodes so that the first and last fall on −2 m and +2 m; paint keeps n at 2 or
  // more.
  const double h = WINDOW_SIDE / (n_ - 1);
  // Spatial phase = k·dx·x + k·dy·y + φ; the row part is shared per row.
  for (int r = 0; r < n_; ++r) {
    const double y = r * h - WINDOW_SIDE / 2;
    for (int i = 0; i < n_; ++i) {
      const double x = i * h - WINDOW_SIDE / 2;
      const double a = w.k * (x * w.dx + y * w.dy) + w.phase;
      const std::size_t c = static_cast<std::size_t>(r) * n_ + i;
      cos_[j][c] = static_cast<float>(std::cos(a));
      sin_[j][c] = static_cast<float>(std::sin(a));
    }
  }
  keyF_[static_cast<std::size_t>(j)] = w.f;
  ++basisBuilds_;
}

bool InterferenceField::paint(int n, double t) {
  if (!std::isfinite(t)) t = 0;
  n = std::max(2, n);
  if (n != n_) allocate(n);
  // lastT_ starts as NaN, so the first paint never matches it.
  if (!dirty_ && t == lastT_) return false;
  const int waves = static_cast<int>(std::min<std::size_t>(model_.waves.size(), MAX_PARTIALS));
  for (int j = 0; j < waves; ++j) {
    // Direction and phase belong to the slot; only the frequency moves k.
    if (keyF_[static_cast<std::size_t>(j)] != model_.waves[static_cast<std::size_t>(j)].f) basis(j);
  }
  dirty_ = false;
  lastT_ = t;
  const std::size_t cells = static_cast<std::size_t>(n_) * n_;
  std::fill(field_.begin(), field_.end(), 0.0f);
  if (model_.gain > 0) {
    for (int j = 0; j < waves; ++j) {
      const PartialWave& w = model_.waves[static_cast<std::size_t>(j)];
      // cos(s − ωt) = cos s·cos ωt + sin s·sin ωt, so each wave adds its two stored bases weighted
      // by a·cos ωt and a·sin ωt.
      const float ca = static_cast<float>(w.a * std::cos(omegaT(w.f, t)));
      const float sa = static_cast<float>(w.a * std::sin(omegaT(w.f, t)));
      const float* cj = cos_[j].data();
      const float* sj = sin_[j].data();
      float* f = field_.data();
      for (std::size_t c = 0; c < cells; ++c) f[c] += cj[c] * ca + sj[c] * sa;
    }
  }
  // With no positive sum, inv is 0, so u and slope vanish and each node gets the background
  // colour.
  const double inv = model_.sum > 0 ? 1 / model_.sum : 0;
  const int last = n_ - 1;
  for (int r = 0; r < n_; ++r) {
    const double vy = 2.0 * r / last - 1;
    const float* row = field_.data() + static_cast<std::size_t>(r) * n_;
    // Edge rows and columns clamp their neighbours, so the gradient there is a one-sided
    // difference over one node.
    const float* up = field_.data() + static_cast<std::size_t>(std::max(0, r - 1)) * n_;
    const float* down = field_.data() + static_cast<std::size_t>(std::min(last, r + 1)) * n_;
    for (int i = 0; i < n_; ++i) {
      const double u = row[i] * inv;
      const double gx = (row[std::min(last, i + 1)] - row[std::max(0, i - 1)]) * inv;
      const double gy = (down[i] - up[i]) * inv;
      const double slope = std::min(1.0, 4 * std::sqrt(gx * gx + gy * gy));
      // The seam falls off fast: u = 0.05 gives exp(−1.05) ≈ 0.35 before the slope factor.
      const double node = std::exp(-420 * u * u) * slope;
      const double vx = 2.0 * i / last - 1;
      const double vig = std::clamp(1.35 - 0.6 * std::sqrt(vx * vx + vy * vy), 0.0, 1.0);
      const double g = model_.gain * vig;
      const double crest = std::pow(std::fabs(u), 0.65);
      const double warm = u > 0 ? crest : 0, cool = u < 0 ? crest : 0;
      pixels_[static_cast<std::size_t>(r) * n_ + i] =
          pack(kBg[0] + g * (kWarm[0] * warm + kCool[0] * cool + kSeam[0] * node),
               kBg[1] + g * (kWarm[1] * warm + kCool[1] * cool + kSeam[1] * node),
               kBg[2] + g * (kWarm[2] * warm + kCool[2] * cool + kSeam[2] * node));
    }
  }
  return true;
}

}  // namespace ondaleum::views::measure
