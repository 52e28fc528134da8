#pragma once
// The acoustic cues of one frame, as the live analyser measures them, from
// its power spectrum P_k (bins 1 .. N/2 − 1; DC and Nyquist left out):
// spectral centroid Σ f_k·P_k / Σ P_k, the share of power at or below
// 250 Hz, and spectral change (flux) Σ max(0, q_k − q'_k) over the power
// shares q_k = P_k / Σ P of this frame and q' of the frame before; a silent
// or level-less frame resets the memory, so the first sounding frame after
// a gap shows no change. The level is the frame's RMS in dBFS.

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "vibe/features.hpp"

namespace ondaleum::track {

// The spectrum of the previous frame as shares of its power, for spectral
// change. Starts as N/2 zeros, unavailable and silent.
struct PriorSpectrum {
  std::vector<double> power;  // index k = bin, 1..N/2−1 used
  bool available = false;
  bool silent = true;
  double binHz = 0;
};

PriorSpectrum priorSpectrum(int n, double binHz);

// Acoustic cues of one frame from its power spectrum P (N/2 + 1 entries, any
// scale) and its waveform level (dBFS; −∞ allowed; empty = unavailable).
// Updates `prior` to this frame. The record has the measured form without
// `power` and `binHz`.
vibe::AudioFeatures acousticFrame(std::span<const double> power, double binHz, std::optional<double> level,
                                    PriorSpectrum& prior);

}  // namespace ondaleum::track
