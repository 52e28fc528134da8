// The vibe subsystem's flat C ABI, as exported from core.wasm.
//
// Layouts crossing this boundary:
// - a feature record is 16 float64 (see Head) followed, for the measured
//   form, by its power array (a separate buffer of `powerLength` doubles);
// - a track accumulator is 14 float64 (see Acc);
// - a peak list is interleaved float64 [f0, a0, f1, a1, ...];
// - interpretation and summary records cross as JSON in one module-owned
//   buffer: a call returns its byte length and vf_text_ptr() its address,
//   valid until the next text-producing call. Non-finite numbers are the
//   strings "NaN", "Infinity" and "-Infinity".

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "binding/export.hpp"
#include "core/json_text.hpp"
#include "vibe/features.hpp"
#include "vibe/interpret.hpp"
#include "vibe/summary_json.hpp"

namespace {

using ondaleum::core::jsonKey;
using ondaleum::core::jsonNumber;
using ondaleum::core::jsonString;
using ondaleum::core::jsonStrings;

using namespace ondaleum;
using vibe::AudioFeatures;

std::string g_text;

enum Head : int {
  kRms, kHasRms, kRmsDb, kHasRmsDb, kCentroid, kBass, kFlux, kSilent, kAvailable, kLevelMeasured,
  kSilenceBasis,  // 0 none, 1 "waveform", 2 "spectral-floor"
  kSource,        // 0 "measured", 1 "analytic"
  kBinHz, kHasBinHz, kHasPower, kPowerLength, kHeadSize
};

enum Acc : int {
  kAnalyzed, kSounding, kUnavailable, kLevel, kBrightness, kChange, kSquare, kCentroidSum, kBassSum, kFluxSum,
  kLow, kBalanced, kHigh, kSilentBand, kAccSize
};

void writeHead(const AudioFeatures& f, double* h) {
  const double nan = std::nan("");
  h[kRms] = f.rms.value_or(nan);
  h[kHasRms] = f.rms.has_value();
  h[kRmsDb] = f.rmsDb.value_or(nan);
  h[kHasRmsDb] = f.rmsDb.has_value();
  h[kCentroid] = f.centroidHz;
  h[kBass] = f.bassPercent;
  h[kFlux] = f.flux;
  h[kSilent] = f.silent;
  h[kAvailable] = f.available;
  h[kLevelMeasured] = f.levelMeasured;
  h[kSilenceBasis] = f.silenceBasis == vibe::SilenceBasis::Waveform ? 1 : f.silenceBasis == vibe::SilenceBasis::SpectralFloor ? 2 : 0;
  h[kSource] = f.source == vibe::FeatureSource::Analytic ? 1 : 0;
  h[kBinHz] = f.binHz.value_or(nan);
  h[kHasBinHz] = f.binHz.has_value();
  h[kHasPower] = f.hasPower;
  h[kPowerLength] = static_cast<double>(f.power.size());
}

// A record from its head and optional power array (copied).
AudioFeatures readHead(const double* h, const double* power) {
  AudioFeatures f;
  if (h[kHasRms] != 0) f.rms = h[kRms];
  if (h[kHasRmsDb] != 0) f.rmsDb = h[kRmsDb];
  f.centroidHz = h[kCentroid];
  f.bassPercent = h[kBass];
  f.flux = h[kFlux];
  f.silent = h[kSilent] != 0;
  f.available = h[kAvailable] != 0;
  f.levelMeasured = h[kLevelMeasured] != 0;
  f.silenceBasis = h[kSilenceBasis] == 1   ? vibe::SilenceBasis::Waveform
                   : h[kSilenceBasis] == 2 ? vibe::SilenceBasis::SpectralFloor
                                           : vibe::SilenceBasis::None;
  f.source = h[kSource] == 1 ? vibe::FeatureSource::Analytic : vibe::FeatureSource::Measured;
  if (h[kHasBinHz] != 0) f.binHz = h[kBinHz];
  f.hasPower = h[kHasPower] != 0 && power != nullptr;
  if (f.hasPower) {
    const double n = h[kPowerLength];
    const std::size_t count = std::isfinite(n) && n > 0 ? static_cast<std::size_t>(n) : 0;
    f.power.assign(power, power + count);
  }
  return f;
}

int textResult(std::string s) {
  g_text = std::move(s);
  return static_cast<int>(g_text.size());
}

vibe::TrackAccumulator readAccumulator(const double* acc) {
  vibe::TrackAccumulator a;
  a.analyzedSeconds = acc[kAnalyzed];
  a.soundingSeconds = acc[kSounding];
  a.unavailableSeconds = acc[kUnavailable];
  a.level = acc[kLevel];
  a.brightness = acc[kBrightness];
  a.change = acc[kChange];
  a.square = acc[kSquare];
  a.centroid = acc[kCentroidSum];
  a.bass = acc[kBassSum];
  a.flux = acc[kFluxSum];
  a.bands.low = acc[kLow];
  a.bands.balanced = acc[kBalanced];
  a.bands.high = acc[kHigh];
  a.bands.silent = acc[kSilentBand];
  return a;
}

vibe::Harmony harmonyOf(double score, double roughness, double coverage) {
  vibe::Harmony h;
  h.score = score;
  h.roughness = roughness;
  h.coverage = coverage;
  return h;
}

}  // namespace

ONDALEUM_EXPORT const char* vf_text_ptr() { return g_text.c_str(); }

ONDALEUM_EXPORT int vf_number(double v) { return vibe::vfNumber(v) ? 1 : 0; }
ONDALEUM_EXPORT double vf_clamp(double v, double low, double high) { return vibe::vfClamp(v, low, high); }

ONDALEUM_EXPORT int vf_calibration_json() {
  const vibe::Calibration& c = vibe::VF_CALIBRATION;
  std::string o = "{";
  const std::pair<const char*, double> keys[] = {
      {"silenceDb", c.silenceDb}, {"bassHz", c.bassHz},       {"quietDb", c.quietDb},
      {"loudDb", c.loudDb},       {"darkHz", c.darkHz},       {"brightHz", c.brightHz},
      {"levelWeight", c.levelWeight}, {"brightnessWeight", c.brightnessWeight}, {"fluxWeight", c.fluxWeight},
      {"lowThreshold", c.lowThreshold}, {"highThreshold", c.highThreshold}};
  for (const auto& [name, v] : keys) {
    jsonKey(o, name);
    jsonNumber(o, v);
  }
  jsonKey(o, "note");
  jsonString(o, vibe::VF_CALIBRATION_NOTE);
  o += '}';
  return textResult(std::move(o));
}

// outPower must hold n doubles. wave: null for none. prevHead: null for none.
ONDALEUM_EXPORT void vf_spectrum(const float* db, int n, double binHz, const float* wave, int waveN,
                                 const double* prevHead, const double* prevPower, double* outHead,
                                 double* outPower) {
  const std::span<const float> spectrum(db, n > 0 ? static_cast<std::size_t>(n) : 0);
  std::optional<std::span<const float>> w;
  if (wave != nullptr && waveN >= 0) w = std::span<const float>(wave, static_cast<std::size_t>(waveN));
  std::optional<AudioFeatures> previous;
  if (prevHead != nullptr) previous = readHead(prevHead, prevPower);
  const AudioFeatures f = vibe::vfSpectrum(spectrum, binHz, w, previous ? &*previous : nullptr);
  writeHead(f, outHead);
  for (std::size_t k = 0; k < f.power.size(); ++k) outPower[k] = f.power[k];
}

ONDALEUM_EXPORT void vf_from_peaks(const double* peaks, int n, double gain, int hasGain, double* outHead) {
  std::vector<core::Peak> list;
  for (int i = 0; i < n; ++i) list.push_back({peaks[2 * i], peaks[2 * i + 1]});
  const AudioFeatures f = vibe::vfFromPeaks(list, hasGain != 0 ? std::optional<double>(gain) : std::nullopt);
  writeHead(f, outHead);
}

// head: null for no record. hasHarmony 0: no harmony argument.
ONDALEUM_EXPORT int vf_interpret(const double* head, int hasHarmony, double score, double roughness) {
  std::optional<AudioFeatures> f;
  if (head != nullptr) f = readHead(head, nullptr);
  const vibe::Harmony h = harmonyOf(score, roughness, std::nan(""));
  const vibe::Interpretation v = vibe::vfInterpret(f ? &*f : nullptr, hasHarmony != 0 ? &h : nullptr);
  std::string o = "{";
  jsonKey(o, "score");
  jsonNumber(o, v.score);
  jsonKey(o, "label");
  jsonString(o, v.label);
  jsonKey(o, "emotions");
  jsonStrings(o, v.emotions);
  jsonKey(o, "reason");
  jsonString(o, v.reason);
  jsonKey(o, "calibration");
  jsonString(o, v.calibration);
  jsonKey(o, "available");
  o += v.available ? "true" : "false";
  jsonKey(o, "silent");
  o += v.silent ? "true" : "false";
  jsonKey(o, "level");
  jsonNumber(o, v.level);
  jsonKey(o, "brightness");
  jsonNumber(o, v.brightness);
  jsonKey(o, "change");
  jsonNumber(o, v.change);
  o += '}';
  return textResult(std::move(o));
}

ONDALEUM_EXPORT void vf_track_accumulate(double* acc, const double* head, double seconds) {
  vibe::TrackAccumulator a = readAccumulator(acc);
  std::optional<AudioFeatures> f;
  if (head != nullptr) f = readHead(head, nullptr);
  vibe::vfTrackAccumulate(&a, f ? &*f : nullptr, seconds);
  const double out[kAccSize] = {a.analyzedSeconds, a.soundingSeconds, a.unavailableSeconds, a.level, a.brightness,
                                a.change, a.square, a.centroid, a.bass, a.flux, a.bands.low, a.bands.balanced,
                                a.bands.high, a.bands.silent};
  for (int i = 0; i < kAccSize; ++i) acc[i] = out[i];
}

ONDALEUM_EXPORT int vf_track_summary(const double* acc, int hasHarmony, double score, double roughness,
                                     double coverage, int hasDuration, double duration, int hasRmsDb, double rmsDb) {
  const vibe::TrackAccumulator a = acc != nullptr ? readAccumulator(acc) : vibe::TrackAccumulator{};
  const vibe::Harmony h = harmonyOf(score, roughness, coverage);
  vibe::TrackSummaryOptions opt;
  if (hasDuration != 0) opt.duration = duration;
  if (hasRmsDb != 0) opt.rmsDb = rmsDb;
  const vibe::TrackSummary s = vibe::vfTrackSummary(acc != nullptr ? &a : nullptr, hasHarmony != 0 ? &h : nullptr, opt);
  std::string o;
  vibe::trackSummaryJson(o, s);
  return textResult(std::move(o));
}
