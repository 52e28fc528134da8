// The vibe subsystem's flat C ABI, as exported from core.wasm.
//
// Layouts crossing this boundary (binding/records.hpp):
// - a feature record is a FeaturesRec and, for the measured form, its power
//   array (a separate buffer of `powerLength` doubles);
// - a track accumulator is an AccumulatorRec;
// - a peak list is a row of PeakRec;
// - interpretation and summary records cross as JSON through
//   binding/text_out.hpp. Non-finite numbers are the strings "NaN",
//   "Infinity" and "-Infinity".

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "binding/export.hpp"
#include "binding/records.hpp"
#include "binding/text_out.hpp"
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
using binding::AccumulatorRec;
using binding::codeOf;
using binding::FeaturesRec;
using binding::getRecord;
using binding::kFeatureSource;
using binding::kSilenceBasis;
using binding::putRecord;
using binding::textOut;
using vibe::AudioFeatures;

// Flattens features into a FeaturesRec at out: each optional field goes out as NaN with a 0/1 flag
// beside it, so an absent value stays apart from a measured NaN, and enums go out as their integer
// codes. Only the power array's length is written here; the caller copies the values.
void writeHead(const AudioFeatures& f, double* out) {
  const double nan = std::nan("");
  // Value-initialised, so any field not set below is zero.
  FeaturesRec h{};
  h.rms = f.rms.value_or(nan);
  h.hasRms = f.rms.has_value();
  h.rmsDb = f.rmsDb.value_or(nan);
  h.hasRmsDb = f.rmsDb.has_value();
  h.centroid = f.centroidHz;
  h.bass = f.bassPercent;
  h.flux = f.flux;
  h.silent = f.silent;
  h.available = f.available;
  h.levelMeasured = f.levelMeasured;
  h.silenceBasis = static_cast<double>(static_cast<int>(f.silenceBasis));
  h.source = static_cast<double>(static_cast<int>(f.source));
  h.binHz = f.binHz.value_or(nan);
  h.hasBinHz = f.binHz.has_value();
  h.hasPower = f.hasPower;
  h.powerLength = static_cast<double>(f.power.size());
  putRecord(out, h);
}

// A record from its head and optional power array (copied).
AudioFeatures readHead(const double* in, const double* power) {
  // Mirrors writeHead: an optional field is set only when its flag is nonzero, so a NaN under a
  // zero flag stays absent.
  const FeaturesRec h = getRecord<FeaturesRec>(in);
  AudioFeatures f;
  if (h.hasRms != 0) f.rms = h.rms;
  if (h.hasRmsDb != 0) f.rmsDb = h.rmsDb;
  f.centroidHz = h.centroid;
  f.bassPercent = h.bass;
  f.flux = h.flux;
  f.silent = h.silent != 0;
  f.available = h.available != 0;
  f.levelMeasured = h.levelMeasured != 0;
  // An unknown code falls back to the default named here, None for the basis and Measured for the
  // source.
  f.silenceBasis = codeOf(static_cast<int>(h.silenceBasis), kSilenceBasis, vibe::SilenceBasis::None);
  f.source = codeOf(static_cast<int>(h.source), kFeatureSource, vibe::FeatureSource::Measured);
  if (h.hasBinHz != 0) f.binHz = h.binHz;
  // Power is read only when the flag is set and a buffer is given; vf_interpret and
  // vf_track_accumulate pass null, so they never copy it.
  f.hasPower = h.hasPower != 0 && power != nullptr;
  if (f.hasPower) {
    const double n = h.powerLength;
    // A NaN, infinite, zero or negative length gives an empty array; a length of 3.7 truncates to
    // 3 values.
    const std::size_t count = std::isfinite(n) && n > 0 ? static_cast<std::size_t>(n) : 0;
    f.power.assign(power, power + count);
  }
  return f;
}

// Field-for-field copy; vf_track_accumulate writes the record back in the same order, so both must
// change together with AccumulatorRec.
vibe::TrackAccumulator readAccumulator(const double* in) {
  const AccumulatorRec r = getRecord<AccumulatorRec>(in);
  vibe::TrackAccumulator a;
  a.analyzedSeconds = r.analyzedSeconds;
  a.soundingSeconds = r.soundingSeconds;
  a.unavailableSeconds = r.unavailableSeconds;
  a.level = r.level;
  a.brightness = r.brightness;
  a.change = r.change;
  a.square = r.square;
  a.centroid = r.centroid;
  a.bass = r.bass;
  a.flux = r.flux;
  a.bands.low = r.low;
  a.bands.balanced = r.balanced;
  a.bands.high = r.high;
  a.bands.silent = r.silent;
  return a;
}

// vf_interpret passes NaN as coverage, having none to give.
vibe::Harmony harmonyOf(double score, double roughness, double coverage) {
  vibe::Harmony h;
  h.score = score;
  h.roughness = roughness;
  h.coverage = coverage;
  return h;
}

}  // namespace

ONDALEUM_EXPORT int vf_number(double v) { return vibe::isNumber(v) ? 1 : 0; }
ONDALEUM_EXPORT double vf_clamp(double v, double low, double high) { return vibe::clampNumber(v, low, high); }

// The fixed calibration as one JSON object: the numbers in table order, then the note.
ONDALEUM_EXPORT int vf_calibration_json() {
  const vibe::Calibration& c = vibe::CALIBRATION;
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
  jsonString(o, vibe::CALIBRATION_NOTE);
  o += '}';
  return textOut(std::move(o));
}

// outPower must hold n doubles. wave: null for none. prevHead: null for none.
ONDALEUM_EXPORT void vf_spectrum(const float* db, int n, double binHz, const float* wave, int waveN,
                                 const double* prevHead, const double* prevPower, double* outHead,
                                 double* outPower) {
  // A zero or negative n becomes an empty span instead of a huge unsigned size.
  const std::span<const float> spectrum(db, n > 0 ? static_cast<std::size_t>(n) : 0);
  std::optional<std::span<const float>> w;
  // A negative waveN counts as no waveform, like a null pointer.
  if (wave != nullptr && waveN >= 0) w = std::span<const float>(wave, static_cast<std::size_t>(waveN));
  std::optional<AudioFeatures> previous;
  // The previous frame's record is read with its power when prevPower is given, and passed to
  // measuredFeatures by pointer.
  if (prevHead != nullptr) previous = readHead(prevHead, prevPower);
  const AudioFeatures f = vibe::measuredFeatures(spectrum, binHz, w, previous ? &*previous : nullptr);
  writeHead(f, outHead);
  // Copies f.power.size() values, the same count written as powerLength into outHead, so the page
  // can read back exactly as many.
  for (std::size_t k = 0; k < f.power.size(); ++k) outPower[k] = f.power[k];
}

ONDALEUM_EXPORT void vf_from_peaks(const double* peaks, int n, double gain, int hasGain, double* outHead) {
  std::vector<core::Peak> list;
  // Reads n PeakRec records; an n of zero or less gives an empty list.
  for (int i = 0; i < n; ++i) {
    const auto r = ondaleum::binding::recordAt<ondaleum::binding::PeakRec>(peaks, static_cast<std::size_t>(i));
    list.push_back({r.f, r.a});
  }
  // With hasGain 0 the gain argument is ignored and no gain reaches analyticFeatures.
  const AudioFeatures f = vibe::analyticFeatures(list, hasGain != 0 ? std::optional<double>(gain) : std::nullopt);
  writeHead(f, outHead);
}

// head: null for no record. hasHarmony 0: no harmony argument.
ONDALEUM_EXPORT int vf_interpret(const double* head, int hasHarmony, double score, double roughness) {
  std::optional<AudioFeatures> f;
  // No power buffer is passed, so interpret sees the head only.
  if (head != nullptr) f = readHead(head, nullptr);
  const vibe::Harmony h = harmonyOf(score, roughness, std::nan(""));
  // Null pointers stand for an absent record and absent harmony.
  const vibe::Interpretation v = vibe::interpret(f ? &*f : nullptr, hasHarmony != 0 ? &h : nullptr);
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
  return textOut(std::move(o));
}

// Updates the accumulator in place: it reads acc, folds in this record (or none when head is null)
// over the given seconds, then overwrites acc, so the page keeps the buffer between calls.
ONDALEUM_EXPORT void vf_track_accumulate(double* acc, const double* head, double seconds) {
  vibe::TrackAccumulator a = readAccumulator(acc);
  std::optional<AudioFeatures> f;
  if (head != nullptr) f = readHead(head, nullptr);
  vibe::accumulateTrack(&a, f ? &*f : nullptr, seconds);
  putRecord(acc, AccumulatorRec{a.analyzedSeconds, a.soundingSeconds, a.unavailableSeconds, a.level, a.brightness,
                                a.change, a.square, a.centroid, a.bass, a.flux, a.bands.low, a.bands.balanced,
                                a.bands.high, a.bands.silent});
}

ONDALEUM_EXPORT int vf_track_summary(const double* acc, int hasHarmony, double score, double roughness,
                                     double coverage, int hasDuration, double duration, int hasRmsDb, double rmsDb) {
  // A null acc fills the local with a default accumulator only so it can be initialised;
  // trackSummary still receives null.
  const vibe::TrackAccumulator a = acc != nullptr ? readAccumulator(acc) : vibe::TrackAccumulator{};
  const vibe::Harmony h = harmonyOf(score, roughness, coverage);
  vibe::TrackSummaryOptions opt;
  // Duration and rmsDb are set only when their flags are nonzero; otherwise opt keeps its
  // defaults.
  if (hasDuration != 0) opt.duration = duration;
  if (hasRmsDb != 0) opt.rmsDb = rmsDb;
  const vibe::TrackSummary s = vibe::trackSummary(acc != nullptr ? &a : nullptr, hasHarmony != 0 ? &h : nullptr, opt);
  std::string o;
  // trackSummaryJson appends the record to the empty string, which then leaves through textOut.
  vibe::trackSummaryJson(o, s);
  return textOut(std::move(o));
}
