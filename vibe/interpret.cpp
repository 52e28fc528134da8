/*
 * Turns AudioFeatures into an energy score, a band, wording and possible emotions, and reduces
 * per-frame records to a whole-track summary. assess is the shared numeric step: it maps rms dB,
 * centroid and flux onto 0..1 level, brightness and change through the CALIBRATION anchors and
 * combines them into a score. interpret adds text for one record; accumulateTrack adds
 * duration-weighted ingredients to a TrackAccumulator, which trackSummary turns into means and
 * time shares before feeding a synthetic record back through interpret for its emotion words.
 * Callers create the accumulator, call accumulateTrack per frame, then trackSummary.
 */
#include "vibe/interpret.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/round.hpp"

namespace ondaleum::vibe {

// These numbers are written out by hand, not read from CALIBRATION, so a change to the anchors
// must be repeated here and in the reason strings below.
const char* const CALIBRATION_NOTE =
    "Energy = 100 × (0.70 level + 0.20 brightness + 0.10 change). Level: −60 to −12 dBFS; brightness: 150 to "
    "6000 Hz on a log scale; change: normalized positive spectral flux. Low < 35; high ≥ 65. Silence ≤ −70 dBFS.";

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

using core::roundHalfUp;

// Unavailable: no record or nothing measured; Silent: at or below the silence line; NoLevel: no
// finite rmsDb; Scored: all ingredients computed.
enum class State { Unavailable, Silent, NoLevel, Scored };

// The numeric half of an interpretation. The track accumulator needs only
// this, so a frame costs no text and no allocation.
struct Assessment {
  State state = State::Unavailable;
  int score = 0;
  Band band = Band::Low;
  double level = 0, brightness = 0, change = 0;
};

// A score of 34 is Low, 35 and 64 Balanced, 65 High.
Band bandOf(double score) {
  if (score < CALIBRATION.lowThreshold) return Band::Low;
  if (score >= CALIBRATION.highThreshold) return Band::High;
  return Band::Balanced;
}

// The weights sum to 1, so 0..1 ingredients give 0..100; level 0.5, brightness 0.5 and change 0
// give 0.35 + 0.10 = 0.45, rounded to 45.
int energyScore(double level, double brightness, double change) {
  const double e = CALIBRATION.levelWeight * level + CALIBRATION.brightnessWeight * brightness +
                   CALIBRATION.fluxWeight * change;
  return static_cast<int>(roundHalfUp(100.0 * e));
}

Assessment assess(const AudioFeatures* f) {
  Assessment a;
  if (f == nullptr || !f->available) return a;
  const bool hasDb = f->rmsDb.has_value();
  const double db = hasDb ? *f->rmsDb : std::numeric_limits<double>::quiet_NaN();
  // Silence is tested before finiteness, so a record flagged silent or at −∞ dB is Silent rather
  // than NoLevel.
  if (f->silent || (hasDb && db == -kInf) || (std::isfinite(db) && db <= CALIBRATION.silenceDb)) {
    a.state = State::Silent;
    return a;
  }
  if (!std::isfinite(db)) {
    a.state = State::NoLevel;
    return a;
  }
  a.state = State::Scored;
  // Linear in dB between −60 and −12: −36 dB gives 24 / 48 = 0.5; values outside clamp to 0 or 1.
  a.level = clampNumber((db - CALIBRATION.quietDb) / (CALIBRATION.loudDb - CALIBRATION.quietDb));
  // Logarithmic from 150 to 6000 Hz: the geometric middle, about 949 Hz, gives 0.5; a zero,
  // negative or non-finite centroid gives 0.
  a.brightness = std::isfinite(f->centroidHz) && f->centroidHz > 0
                     ? clampNumber(std::log2(f->centroidHz / CALIBRATION.darkHz) /
                               std::log2(CALIBRATION.brightHz / CALIBRATION.darkHz))
                     : 0.0;
  a.change = clampNumber(f->flux);
  a.score = energyScore(a.level, a.brightness, a.change);
  a.band = bandOf(a.score);
  return a;
}

enum class Mood { Tense, Settled, Neither };
enum class HarmonyKind { Roughness, Score, None };

struct Qualifier {
  Mood mood = Mood::Neither;
  HarmonyKind kind = HarmonyKind::None;
};

// Roughness, when given, takes precedence over the score; tense is tested
// before settled.
Qualifier qualify(const Harmony* h) {
  Qualifier q;
  if (h == nullptr) return q;
  // Roughness of 0.45 or more is tense and under 0.20 settled; for the score the sense flips,
  // under 40 tense and 70 or more settled.
  if (std::isfinite(h->roughness)) {
    const double r = clampNumber(h->roughness);
    q.kind = HarmonyKind::Roughness;
    q.mood = r >= 0.45 ? Mood::Tense : (r < 0.20 ? Mood::Settled : Mood::Neither);
  } else if (std::isfinite(h->score)) {
    q.kind = HarmonyKind::Score;
    q.mood = h->score < 40 ? Mood::Tense : (h->score >= 70 ? Mood::Settled : Mood::Neither);
  }
  return q;
}

const char* harmonicSentence(const Qualifier& q) {
  switch (q.kind) {
    case HarmonyKind::Roughness:
      switch (q.mood) {
        case Mood::Tense: return "Higher spectral roughness may suggest tension.";
        case Mood::Settled: return "Lower spectral roughness may suggest a settled feeling.";
        case Mood::Neither: return "Intermediate spectral roughness adds some tension.";
      }
      break;
    case HarmonyKind::Score:
      switch (q.mood) {
        case Mood::Tense: return "Lower harmonic agreement may suggest tension.";
        case Mood::Settled: return "Higher harmonic agreement may suggest a settled feeling.";
        case Mood::Neither: return "Mixed harmonic agreement leaves the mood open.";
      }
      break;
    case HarmonyKind::None: break;
  }
  return "Harmonic agreement is unavailable; mood associations are less specific.";
}

std::vector<std::string> emotionsOf(Band band, Mood mood) {
  static const char* const kWords[3][3][2] = {
      // tense, settled, neither
      {{"Reflective", "Uneasy"}, {"Calm", "Contemplative"}, {"Reflective", "Quiet"}},
      {{"Suspenseful", "Restless"}, {"Focused", "Settled"}, {"Engaged", "Reflective"}},
      {{"Intense", "Urgent"}, {"Energized", "Uplifting"}, {"Energized", "Alert"}},
  };
  // Rows are chosen by band's integer value and columns by mood's, so the row order must follow
  // Band's declaration and the columns Mood's Tense, Settled, Neither.
  const auto& w = kWords[static_cast<int>(band)][static_cast<int>(mood)];
  return {w[0], w[1]};
}

const char* arousalWord(Band band) {
  switch (band) {
    case Band::Low: return "lower";
    case Band::Balanced: return "moderate";
    case Band::High: return "higher";
  }
  return "moderate";
}

Interpretation base() {
  Interpretation v;
  v.label = "Awaiting audio";
  v.reason = "Play audio to measure acoustic energy.";
  v.calibration = CALIBRATION_NOTE;
  return v;
}

}  // namespace

Interpretation interpret(const AudioFeatures* features, const Harmony* harmony) {
  Interpretation v = base();
  const Assessment a = assess(features);
  switch (a.state) {
    case State::Unavailable: return v;
    case State::Silent:
      v.label = "Silence";
      v.available = true;
      v.silent = true;
      // features is non-null here, since assess returns Unavailable for a null record.
      v.reason = features->silenceBasis == SilenceBasis::SpectralFloor
                     ? "Spectrum is below the −90 dB fallback floor; waveform level is unavailable. Emotional "
                       "associations are withheld."
                     : "No signal above the −70 dBFS waveform threshold. Emotional associations are withheld.";
      return v;
    case State::NoLevel:
      v.label = "Awaiting level";
      v.reason = "Waveform level is unavailable. Spectral shape alone cannot establish acoustic energy.";
      return v;
    case State::Scored: break;
  }
  const Qualifier q = qualify(harmony);
  // Level under 0.35 reads quiet and 0.75 or more louder; brightness under 0.30 darker and 0.65 or
  // more bright; change of 0.20 or more counts as changing.
  const char* levelWord = a.level < 0.35 ? "Quiet level" : (a.level >= 0.75 ? "Louder level" : "Moderate level");
  const char* brightWord = a.brightness < 0.30 ? "a darker spectrum"
                                               : (a.brightness >= 0.65 ? "a bright spectrum"
                                                                       : "moderate spectral brightness");
  const char* changeWord = a.change >= 0.20 ? "changing spectral power" : "little spectral change";
  v.score = a.score;
  v.label = a.band == Band::Low ? "Low vibe" : (a.band == Band::High ? "High vibe" : "Balanced vibe");
  v.emotions = emotionsOf(a.band, q.mood);
  v.reason = std::string(levelWord) + ", " + brightWord + ", and " + changeWord + " suggest " + arousalWord(a.band) +
             " arousal. " + harmonicSentence(q);
  v.available = true;
  v.level = a.level;
  v.brightness = a.brightness;
  v.change = a.change;
  return v;
}

TrackAccumulator trackAccumulator() { return {}; }

TrackAccumulator* accumulateTrack(TrackAccumulator* acc, const AudioFeatures* features, double seconds) {
  // A null accumulator or a non-finite or non-positive duration leaves everything unchanged.
  if (acc == nullptr || !std::isfinite(seconds) || seconds <= 0) return acc;
  const Assessment a = assess(features);
  // Frames without a usable level count only as unavailable time and stay out of every average.
  if (a.state == State::Unavailable || a.state == State::NoLevel) {
    acc->unavailableSeconds += seconds;
    return acc;
  }
  acc->analyzedSeconds += seconds;
  // Silent frames count in analyzedSeconds, so they dilute the level, brightness and change means,
  // but not the raw feature means taken over sounding time.
  if (a.state == State::Silent) {
    acc->bands.silent += seconds;
    return acc;
  }
  acc->soundingSeconds += seconds;
  switch (a.band) {
    case Band::Low: acc->bands.low += seconds; break;
    case Band::Balanced: acc->bands.balanced += seconds; break;
    case Band::High: acc->bands.high += seconds; break;
  }
  // Calibrated ingredients are averaged, not raw decibels or centroids: the
  // anchors clamp, so the two orders would disagree.
  acc->level += seconds * a.level;
  acc->brightness += seconds * a.brightness;
  acc->change += seconds * a.change;
  // Mean square is kept in linear power for the track's overall level: rmsDb −20 gives 0.01, the
  // same as rms 0.1 squared. The rmsDb branch only sees a finite value, since Scored requires one.
  double square;
  if (features->rms && std::isfinite(*features->rms)) {
    const double rms = std::min(1e6, std::max(0.0, *features->rms));
    square = rms * rms;
  } else {
    square = std::pow(10.0, std::min(120.0, std::max(-600.0, *features->rmsDb)) / 10.0);
  }
  acc->square += seconds * square;
  const double c = features->centroidHz;
  acc->centroid += seconds * (std::isfinite(c) ? std::max(0.0, c) : 0.0);
  acc->bass += seconds * clampNumber(features->bassPercent, 0, 100);
  acc->flux += seconds * clampNumber(features->flux, 0, 1);
  return acc;
}

TrackSummary trackSummary(const TrackAccumulator* accIn, const Harmony* harmony, const TrackSummaryOptions& options) {
  const TrackAccumulator acc = accIn != nullptr ? *accIn : TrackAccumulator{};
  const double analyzed = std::max(0.0, acc.analyzedSeconds);
  const double sounding = std::max(0.0, acc.soundingSeconds);
  const double measured = analyzed + std::max(0.0, acc.unavailableSeconds);
  double duration = measured;
  // A supplied duration may not fall below the measured time less 1e-9, so shares of measured time
  // cannot pass 1 beyond rounding.
  if (options.duration && std::isfinite(*options.duration) && *options.duration >= 0) {
    duration = std::max(*options.duration, measured - 1e-9);
  }
  const bool available = analyzed > 0;
  const bool silent = available && !(sounding > 0);

  double level = 0, brightness = 0, change = 0;
  if (available) {
    // Silent frames stay in the denominator, so silence lowers the energy.
    level = clampNumber(acc.level / analyzed);
    brightness = clampNumber(acc.brightness / analyzed);
    change = clampNumber(acc.change / analyzed);
  }

  TrackSummary s;
  Band band = Band::Low;
  if (available) {
    const int score = energyScore(level, brightness, change);
    s.score = score;
    band = bandOf(score);
  }

  double hs = std::numeric_limits<double>::quiet_NaN();
  if (harmony != nullptr) hs = harmony->score;
  // The harmony score is clamped to 0..100 and dropped for a silent track.
  if (std::isfinite(hs) && !silent) s.harmonyScore = std::min(100.0, std::max(0.0, hs));

  // The words reuse the association rules through a synthetic record whose
  // level, centroid and flux reproduce the mean ingredients; these anchors
  // are not presented as measurements.
  Interpretation words;
  if (!available) {
    words = interpret(nullptr, harmony);
  } else if (silent) {
    AudioFeatures quiet;
    quiet.available = true;
    quiet.silent = true;
    quiet.silenceBasis = SilenceBasis::Waveform;
    words = interpret(&quiet, harmony);
  } else {
    AudioFeatures mean;
    mean.available = true;
    mean.levelMeasured = true;
    mean.silenceBasis = SilenceBasis::Waveform;
    // These invert assess's mappings, so the record scores back to the same ingredients: level 0.5
    // gives −36 dBFS, brightness 0.5 a centroid near 949 Hz. Even level 0 maps to −60 dBFS, above
    // the −70 silence line, so this record is always Scored.
    mean.rmsDb = CALIBRATION.quietDb + (CALIBRATION.loudDb - CALIBRATION.quietDb) * level;
    mean.centroidHz = CALIBRATION.darkHz * std::pow(CALIBRATION.brightHz / CALIBRATION.darkHz, brightness);
    mean.flux = change;
    words = interpret(&mean, harmony);
  }

  // Time not analyzed, including any the given duration adds beyond what was measured, counts as
  // unavailable: 10 s analyzed of 12 s gives a share of 2 / 12.
  const double unavailable = std::max(0.0, duration - analyzed);
  if (duration > 0) {
    s.timeShares.low = clampNumber(acc.bands.low / duration);
    s.timeShares.balanced = clampNumber(acc.bands.balanced / duration);
    s.timeShares.high = clampNumber(acc.bands.high / duration);
    s.timeShares.silent = clampNumber(acc.bands.silent / duration);
    s.timeShares.unavailable = clampNumber(unavailable / duration);
  }

  // A caller's rmsDb, finite or −∞, replaces the accumulated one; NaN and +∞ are ignored.
  if (options.rmsDb && (std::isfinite(*options.rmsDb) || *options.rmsDb == -kInf)) {
    s.features.rmsDb = *options.rmsDb;
  } else if (available) {
    // Silent frames add zero to the mean square: a sum of 0.1 over 10 s gives 0.01, that is −20
    // dBFS; no energy at all gives −∞.
    s.features.rmsDb = acc.square > 0 ? 10.0 * std::log10(acc.square / analyzed) : -kInf;
  }

  if (!available) {
    s.reason = "No usable waveform frames are available; possible feelings are withheld.";
  } else if (silent) {
    s.reason = "The analyzed mono signal remains at or below −70 dBFS; possible feelings are withheld.";
  } else {
    s.reason = std::string("The duration-weighted whole-track acoustic energy suggests ") + arousalWord(band) +
               " possible arousal. " + harmonicSentence(qualify(harmony)) +
               " Listening volume, hearing, attention, memory, and context can change the response; this does "
               "not measure the nervous system.";
  }
  if (available && unavailable > 1e-6) {
    s.reason += " Some waveform frames were unavailable and are excluded from the score.";
  }

  if (!available) {
    s.label = "Unavailable";
    s.arousal = "No arousal estimate";
  } else if (silent) {
    s.label = "Silence";
    s.arousal = "No arousal estimate";
  } else {
    s.label = band == Band::Low ? "Low energy" : (band == Band::High ? "High energy" : "Moderate energy");
    s.arousal = band == Band::Low ? "Lower possible arousal"
                                  : (band == Band::High ? "Higher possible arousal" : "Moderate possible arousal");
    s.emotions = words.emotions;
  }
  s.silent = silent;
  s.soundingSeconds = sounding;
  if (harmony != nullptr && std::isfinite(harmony->coverage)) s.harmonyCoverage = clampNumber(harmony->coverage);
  // Raw feature means divide by sounding time only, unlike the calibrated ingredients, so silence
  // does not pull centroid or bass share toward zero.
  if (sounding > 0) {
    s.features.centroidHz = acc.centroid / sounding;
    s.features.bassPercent = clampNumber(acc.bass / sounding, 0, 100);
    s.features.flux = clampNumber(acc.flux / sounding, 0, 1);
  }
  return s;
}

}  // namespace ondaleum::vibe
