/*
 * Builds an AudioFeatures record either from an analyser block's decibel spectrum and optional
 * waveform, or from ideal partials. The measured path turns bins into linear power, takes level
 * only from the waveform, decides silence, normalises power to shares and compares them with the
 * previous record's shares to get flux. The analytic path merges coincident partials and derives
 * level, centroid and bass share from squared amplitudes.
 */
#include "vibe/features.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace ondaleum::vibe {

bool isNumber(double v) { return std::isfinite(v); }

double clampNumber(double v, double low, double high) {
  // A NaN or infinite input yields low rather than propagating.
  if (!std::isfinite(v)) return low;
  return std::min(high, std::max(low, v));
}

AudioFeatures measuredFeatures(std::span<const float> db, double binHz, std::optional<std::span<const float>> wave,
                               const AudioFeatures* previous) {
  const std::size_t n = db.size();
  AudioFeatures r;
  r.source = FeatureSource::Measured;
  r.hasPower = true;
  r.power.assign(n, 0.0);
  const bool usable = std::isfinite(binHz) && binHz > 0;

  // Spectrum pass: power p = 10^(dB/10), clamped to a sane range so one wild
  // bin cannot swamp the others; the zero-frequency bin never counts.
  double total = 0, weighted = 0, bass = 0;
  double maxDb = -std::numeric_limits<double>::infinity();
  std::size_t valid = 0;
  if (usable) {
    // Bin 0 and any non-finite bin are skipped and keep power 0.
    for (std::size_t k = 1; k < n; ++k) {
      const double d = db[k];
      if (!std::isfinite(d)) continue;
      // Clamping dB to −300..60 keeps p within 1e-30..1e6; −10 dB gives 0.1. With binHz 21.5, bin
      // 10 sits at 215 Hz and counts as bass.
      const double p = std::pow(10.0, std::min(60.0, std::max(-300.0, d)) / 10.0);
      const double f = static_cast<double>(k) * binHz;
      r.power[k] = p;
      total += p;
      weighted += p * f;
      if (f <= CALIBRATION.bassHz) bass += p;
      maxDb = std::max(maxDb, d);
      ++valid;
    }
  }

  // Level always comes from the waveform, never from the windowed spectrum.
  double squares = 0;
  std::size_t count = 0;
  if (wave) {
    for (const float s : *wave) {
      const double x = s;
      if (!std::isfinite(x) || std::fabs(x) > 1e6) continue;
      squares += x * x;
      ++count;
    }
  }
  r.levelMeasured = count > 0;
  if (r.levelMeasured) {
    const double rms = std::sqrt(squares / static_cast<double>(count));
    r.rms = rms;
    r.rmsDb = rms > 0 ? 20.0 * std::log10(rms) : -std::numeric_limits<double>::infinity();
  }
  r.available = r.levelMeasured || valid > 0;
  // Without a waveform, silence falls back to the loudest valid bin; with neither samples nor
  // valid bins, available is false and silent stays false.
  r.silent = r.available && (r.levelMeasured ? *r.rmsDb <= CALIBRATION.silenceDb : maxDb <= SPECTRAL_FLOOR_DB);

  r.centroidHz = total > 0 ? weighted / total : 0;
  r.bassPercent = total > 0 ? 100.0 * bass / total : 0;
  if (total > 0) {
    for (std::size_t k = 1; k < n; ++k) r.power[k] /= total;
  }

  // Both spectra sum to 1, so the positive part of the change already lies
  // in [0, 1]: how much power moved into bins that grew.
  double flux = 0;
  // Flux needs both records sounding, with equal bin count and bin width; otherwise it stays 0.
  // All power moving from bin 5 to bin 3 gives flux 1.
  const bool comparable = !r.silent && previous != nullptr && previous->hasPower && previous->power.size() == n &&
                          previous->binHz.has_value() && *previous->binHz == binHz && !previous->silent;
  if (comparable) {
    for (std::size_t k = 1; k < n; ++k) {
      const double prior = std::isfinite(previous->power[k]) ? previous->power[k] : 0.0;
      flux += std::max(0.0, r.power[k] - prior);
    }
  }
  r.flux = clampNumber(flux, 0, 1);

  if (r.silent) {
    r.centroidHz = 0;
    r.bassPercent = 0;
    r.flux = 0;
    std::fill(r.power.begin(), r.power.end(), 0.0);
  }
  r.silenceBasis = r.levelMeasured ? SilenceBasis::Waveform : SilenceBasis::SpectralFloor;
  r.binHz = usable ? binHz : 0.0;
  return r;
}

AudioFeatures analyticFeatures(std::span<const core::Peak> peaks, std::optional<double> gain) {
  double g = 0.12;
  // A NaN, infinite or negative gain keeps 0.12; larger gains are capped at 16.
  if (gain && std::isfinite(*gain) && *gain >= 0) g = std::min(16.0, *gain);

  std::vector<core::Peak> kept;
  kept.reserve(peaks.size());
  for (const core::Peak& p : peaks) {
    if (std::isfinite(p.f) && p.f > 0 && std::isfinite(p.a) && p.a > 0 && p.a <= 1e6) kept.push_back({p.f, p.a});
  }
  std::stable_sort(kept.begin(), kept.end(), [](const core::Peak& a, const core::Peak& b) { return a.f < b.f; });

  // Coincident partials add coherently, as the tone engine sums them.
  std::vector<core::Peak> merged;
  merged.reserve(kept.size());
  for (const core::Peak& p : kept) {
    // Each partial is compared with its cluster's first frequency, so 440 and 440.005 Hz at
    // amplitude 0.5 become one partial of amplitude 1 and energy 1, not 0.5.
    if (!merged.empty() && std::fabs(p.f - merged.back().f) < 0.01) {
      merged.back().a += p.a;
    } else {
      merged.push_back(p);
    }
  }

  double total = 0, weighted = 0, bass = 0;
  for (const core::Peak& p : merged) {
    const double e = p.a * p.a;
    total += e;
    weighted += p.f * e;
    if (p.f <= CALIBRATION.bassHz) bass += e;
  }

  AudioFeatures r;
  r.source = FeatureSource::Analytic;
  // A stationary sinusoid of amplitude a has mean square a²/2; distinct
  // frequencies' cross terms average out.
  const double rms = g * std::sqrt(total / 2.0);
  r.rms = rms;
  r.rmsDb = rms > 0 ? 20.0 * std::log10(rms) : -std::numeric_limits<double>::infinity();
  r.silent = *r.rmsDb <= CALIBRATION.silenceDb;
  const bool shaped = !r.silent && total > 0;
  r.centroidHz = shaped ? weighted / total : 0;
  r.bassPercent = shaped ? 100.0 * bass / total : 0;
  r.flux = 0;
  r.available = true;
  r.levelMeasured = false;
  r.silenceBasis = SilenceBasis::None;
  return r;
}

}  // namespace ondaleum::vibe
