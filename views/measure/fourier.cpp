/*
 * Evaluates the tip of the Fourier Orbits chain for a wave model and sweeps it back over a time
 * window into a flat x, y float buffer. orbitTrace calls orbitPointAt once per sample, and
 * orbitSamples picks the sample count for a quality tier.
 */
#include "views/measure/fourier.hpp"

#include <algorithm>
#include <cmath>

namespace ondaleum::views::measure {

OrbitPoint orbitPointAt(const PartialModel& m, double t) noexcept {
  OrbitPoint z;
  if (!(m.gain > 0)) return z;
  if (!std::isfinite(t)) t = 0;
  for (const PartialWave& w : m.waves) {
    // fmod keeps the time term below 2π in magnitude before the phase is added, so precision holds
    // at large audio times.
    const double psi = std::fmod(TAU * w.f * t / TIME_SCALE, TAU) + w.phase;
    z.x += w.a * std::cos(psi);
    z.y += w.a * std::sin(psi);
  }
  return z;
}

void orbitTrace(const PartialModel& m, double t, double duration, int samples, std::span<float> out) noexcept {
  samples = std::max(2, samples);
  // A buffer too small for 2·samples floats is left untouched.
  if (out.size() < static_cast<std::size_t>(2 * samples)) return;
  if (!std::isfinite(t)) t = 0;
  if (!(std::isfinite(duration) && duration > 0)) duration = 4;
  for (int i = 0; i < samples; ++i) {
    const OrbitPoint z = orbitPointAt(m, t - duration + duration * i / (samples - 1));
    out[static_cast<std::size_t>(2 * i)] = static_cast<float>(z.x);
    out[static_cast<std::size_t>(2 * i + 1)] = static_cast<float>(z.y);
  }
}

int orbitSamples(int tier) noexcept {
  static constexpr int kSamples[4] = {400, 560, 720, 920};
  return kSamples[std::clamp(tier, 0, 3)];
}

}  // namespace ondaleum::views::measure
