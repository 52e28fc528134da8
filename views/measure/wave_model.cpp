/*
 * Builds the partial model. strongestPartials filters the peaks and picks the strongest. assign
 * gives each kept peak a wave number, a fixed direction and a phase from its place in frequency
 * order, and tapers weights near a cut-off. fillLevel then derives power, sum, rms and gain from
 * the weights. prepareInterference and prepareOrbit are the entry points; they differ only in the
 * cut-off.
 */
#include "views/measure/wave_model.hpp"

#include <algorithm>
#include <cmath>

namespace ondaleum::views::measure {
namespace {

// π(3 − √5) ≈ 2.400 rad, about 137.5°, so successive directions stay spread around the circle.
const double GOLDEN_ANGLE = TAU / 2 * (3 - std::sqrt(5.0));

PartialModel assign(const std::vector<WavePeak>& sel, double maxHz) {
  PartialModel m;
  const bool taper = std::isfinite(maxHz) && maxHz > 0;
  for (std::size_t j = 0; j < sel.size(); ++j) {
    PartialWave w;
    w.f = sel[j].f;
    // edge is 1 up to 85 % of maxHz and falls linearly to 0 at maxHz. The weight is then scaled by
    // the smoothstep e²(3 − 2e).
    const double edge = taper ? std::clamp((maxHz - w.f) / (0.15 * maxHz), 0.0, 1.0) : 1.0;
    w.a = sel[j].a * edge * edge * (3 - 2 * edge);
    // Wave number in rad/m: 440 Hz gives 2π·440/343 ≈ 8.06 rad/m, a wavelength of about 0.78 m.
    w.k = TAU * w.f / WAVE_SPEED;
    const double th = static_cast<double>(j) * GOLDEN_ANGLE;
    w.dx = std::cos(th);
    w.dy = std::sin(th);
    // The phase steps by π/7 per wave: 0, π/7, 2π/7 and so on.
    w.phase = static_cast<double>(j) * TAU / 14;
    m.waves.push_back(w);
  }
  return m;
}

}  // namespace

int fallbackGridSide(int tier) noexcept { return 96 + 32 * std::clamp(tier, 0, 3); }

double cutoffHz(int n) noexcept { return WAVE_SPEED * (n - 1) / 16; }

std::vector<WavePeak> strongestPartials(std::span<const WavePeak> peaks, double maxHz) {
  std::vector<WavePeak> out;
  for (const WavePeak& p : peaks) {
    // A non-finite or non-positive frequency or amplitude is dropped. With the INFINITY default, f
    // < maxHz passes every finite frequency.
    if (std::isfinite(p.f) && p.f > 0 && std::isfinite(p.a) && p.a > 0 && p.f < maxHz) out.push_back(p);
  }
  // Ranked by magnitude, then ordered by frequency, so a wave keeps its
  // assigned direction when two partials swap ranks.
  std::stable_sort(out.begin(), out.end(), [](const WavePeak& x, const WavePeak& y) {
    return x.a != y.a ? x.a > y.a : x.f < y.f;
  });
  // Only the six strongest remain. The second sort then restores frequency order, and assign's
  // directions and phases depend on that order.
  if (out.size() > MAX_PARTIALS) out.resize(MAX_PARTIALS);
  std::stable_sort(out.begin(), out.end(), [](const WavePeak& x, const WavePeak& y) { return x.f < y.f; });
  return out;
}

void fillLevel(PartialModel& m, double rms) noexcept {
  m.power = 0;
  m.sum = 0;
  for (const PartialWave& w : m.waves) {
    m.power += w.a * w.a;
    m.sum += w.a;
  }
  // A NaN or infinite rms falls back to the weights, √(power/2). A negative rms becomes 0.
  m.rms = std::isfinite(rms) ? std::max(0.0, rms) : std::sqrt(m.power / 2);
  // For example, rms 0.12 gives a gain of 1 − e^(−1.08) ≈ 0.660.
  m.gain = !m.waves.empty() && m.rms > 0 ? 1 - std::exp(-9 * m.rms) : 0.0;
}

PartialModel prepareInterference(std::span<const WavePeak> peaks, double maxHz, double rms, bool silent) {
  // Only an exact 0 counts as no sound; a NaN rms still selects waves.
  const bool none = silent || rms == 0;
  const double cut = std::isfinite(maxHz) && maxHz > 0 ? maxHz : INFINITY;
  PartialModel m = none ? PartialModel{} : assign(strongestPartials(peaks, cut), cut);
  fillLevel(m, rms);
  return m;
}

PartialModel prepareOrbit(std::span<const WavePeak> peaks, double rms, bool silent) {
  const bool none = silent || rms == 0;
  // No cut-off is passed, so every valid peak competes and no weight is tapered.
  PartialModel m = none ? PartialModel{} : assign(strongestPartials(peaks), INFINITY);
  fillLevel(m, rms);
  return m;
}

}  // namespace ondaleum::views::measure
