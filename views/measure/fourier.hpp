#pragma once
// Fourier Orbits: the model's waves as vectors added tip to tail, wave j
// turning at angle ψ_j = 2π·f_j·t/512 + φ_j, so the chain's end is
//
//   z(t) = Σ_j a_j·(cos ψ_j, sin ψ_j)     (y up; the view flips it),
//
// and the trail is z swept over the last `duration` seconds of audio time
// with the current model: a phase sweep, not recorded history.

#include <span>

#include "views/measure/wave_model.hpp"

namespace ondaleum::views::measure {

struct OrbitPoint {
  double x = 0;
  double y = 0;
};

// The chain's end; (0, 0) when the gain is 0. NaN time counts as 0.
OrbitPoint orbitPointAt(const PartialModel& model, double audioTime) noexcept;

// `samples` (at least 2) ends at times evenly from audioTime − duration to
// audioTime inclusive, into out as interleaved x, y (out must hold
// 2·samples). A non-finite or non-positive duration means 4 s.
void orbitTrace(const PartialModel& model, double audioTime, double duration, int samples, std::span<float> out) noexcept;

// Trail samples by quality tier: 400, 560, 720, 920.
int orbitSamples(int tier) noexcept;

}  // namespace ondaleum::views::measure
