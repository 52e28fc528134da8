#pragma once
// The audio feature record: how loud, how bright, how bass-heavy and how
// changing a sound is, measured from an analyser's spectrum and waveform or
// estimated from ideal partials.

#include <optional>
#include <span>
#include <vector>

#include "core/interval.hpp"

namespace ondaleum::vibe {

// Every anchor of the vibe subsystem. Plain numbers, so the background scan
// uses the very same values as the page thread.
struct Calibration {
  double silenceDb;         // waveform RMS at or below this is silence (dBFS)
  double bassHz;            // bins or partials at or below this are bass
  double quietDb;           // RMS mapping to level 0 (dBFS)
  double loudDb;            // RMS mapping to level 1 (dBFS)
  double darkHz;            // centroid mapping to brightness 0
  double brightHz;          // centroid mapping to brightness 1
  double levelWeight;       // energy weights
  double brightnessWeight;
  double fluxWeight;
  double lowThreshold;      // energy score below this is "low"
  double highThreshold;     // energy score at or above this is "high"
};

inline constexpr Calibration CALIBRATION{-70, 250, -60, -12, 150, 6000, 0.70, 0.20, 0.10, 35, 65};

// Without a waveform, a spectrum whose loudest valid bin is at or below this
// is silence (dB).
inline constexpr double SPECTRAL_FLOOR_DB = -90;

enum class FeatureSource { Measured, Analytic };
enum class SilenceBasis { None, Waveform, SpectralFloor };

// One description of a sound. The measured form has `power` and `binHz`;
// the analytic form and the track scan's per-frame records have neither
// (`hasPower` false, `binHz` empty). An empty `rms`/`rmsDb` means no level
// was measured; `rmsDb` is −∞ for an exactly silent waveform.
struct AudioFeatures {
  std::optional<double> rms;
  std::optional<double> rmsDb;
  double centroidHz = 0;   // Hz
  double bassPercent = 0;  // 0..100
  double flux = 0;         // 0..1
  bool silent = false;
  bool available = false;
  bool levelMeasured = false;
  SilenceBasis silenceBasis = SilenceBasis::None;
  FeatureSource source = FeatureSource::Measured;
  // power[k]: share of the spectrum's power in analyser bin k; index 0 is
  // always 0; sums to 1 over 1..n−1, or all zeros when silent.
  bool hasPower = false;
  std::vector<double> power;
  std::optional<double> binHz;  // width of one bin, 0 when the given one was unusable
};

// True only for a finite number.
bool isNumber(double v);

// v limited to [low, high]; a non-finite v gives low.
double clampNumber(double v, double low = 0, double high = 1);

// Measured features of one analyser block. db: decibel power per bin
// (n = FFT size / 2; −∞ = no power); binHz: sample rate / FFT size; wave:
// the time-domain block in −1..1, if the platform supplies one; previous:
// the last record of the same stream, or nullptr after a discontinuity.
AudioFeatures measuredFeatures(std::span<const float> db, double binHz, std::optional<std::span<const float>> wave,
                               const AudioFeatures* previous);

// Analytic estimate from ideal partials {f, a} (amplitude before the output
// gain). gain: finite ≥ 0, at most 16; otherwise 0.12.
AudioFeatures analyticFeatures(std::span<const core::Peak> peaks, std::optional<double> gain = std::nullopt);

}  // namespace ondaleum::vibe
