#pragma once
// The partial model shared by Wave Interference and Fourier Orbits: up to
// six of the strongest peaks, each given an assigned direction
// θ_j = j·π(3 − √5) (the golden angle) and an initial phase φ_j = jπ/7,
// j counted in ascending frequency. The analyser supplies magnitudes only,
// so directions and phases are design values, not measurements.
//
// Level and gain: rms is the measured level when finite (never below 0),
// else √(Σa²/2) of the weights; gain = 1 − exp(−9·rms), 0 without waves.

#include <cmath>
#include <span>
#include <vector>

namespace ondaleum::views::measure {

inline constexpr double TAU = 6.283185307179586476925;
inline constexpr double TIME_SCALE = 512;  // audio time slow-down
inline constexpr int MAX_PARTIALS = 6;
inline constexpr double WINDOW_SIDE = 4;   // window side, m
inline constexpr double WAVE_SPEED = 343;  // m/s

struct WavePeak {
  double f = 0;
  double a = 0;
};

struct PartialWave {
  double f = 0;      // Hz
  double a = 0;      // weight (after the band-edge taper, for interference)
  double k = 0;      // 2πf/343, rad/m
  double dx = 1, dy = 0;
  double phase = 0;  // initial phase, rad
};

struct PartialModel {
  std::vector<PartialWave> waves;  // ascending frequency
  double power = 0;           // Σa²
  double sum = 0;             // Σa
  double rms = 0;
  double gain = 0;
};

// The grid side of the 2D fallback for a tier (clamped to 0..3).
int fallbackGridSide(int tier) noexcept;
// 343·(n − 1)/16: the frequency whose wavelength spans four grid steps.
double cutoffHz(int n) noexcept;

// Valid peaks (finite f > 0, finite a > 0, f < maxHz), ranked by amplitude
// (ties: lower frequency first), the first six, in ascending frequency.
std::vector<WavePeak> strongestPartials(std::span<const WavePeak> peaks, double maxHz = INFINITY);

// Fills power, sum, rms and gain of `model` from its waves' weights.
void fillLevel(PartialModel& model, double rms) noexcept;

// The interference model: no waves when silent or rms is exactly 0; the top
// 15 % below maxHz fade to zero by a smoothstep (no taper when maxHz ≤ 0 or
// not finite).
PartialModel prepareInterference(std::span<const WavePeak> peaks, double maxHz, double rms, bool silent);

// The orbit model: the same selection without cut-off or taper.
PartialModel prepareOrbit(std::span<const WavePeak> peaks, double rms, bool silent);

}  // namespace ondaleum::views::measure
