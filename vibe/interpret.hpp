#pragma once
// Acoustic energy and possible feelings: the interpretation of one feature
// record, and the constant-memory accumulator that turns a whole file's
// frames into one summary.
//
// Energy = 100·(0.70·level + 0.20·brightness + 0.10·change), each ingredient
// calibrated to 0..1 by the fixed anchors of CALIBRATION. Harmony and
// roughness never enter the score; they only choose between the words.

#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "vibe/features.hpp"

namespace ondaleum::vibe {

// The text shown beside every energy score.
extern const char* const CALIBRATION_NOTE;

// Optional harmony context. A bare harmony number is {score}; a record may
// carry `score` (0..100), `roughness` (1.0 = the reference minor second) and,
// for whole tracks, `coverage` (0..1). NaN means absent.
struct Harmony {
  double score = std::numeric_limits<double>::quiet_NaN();
  double roughness = std::numeric_limits<double>::quiet_NaN();
  double coverage = std::numeric_limits<double>::quiet_NaN();
};

enum class Band { Low, Balanced, High };

struct Interpretation {
  int score = 0;  // 0..100
  std::string label;
  std::vector<std::string> emotions;  // two words, or none
  std::string reason;
  std::string calibration;
  bool available = false;
  bool silent = false;
  double level = 0, brightness = 0, change = 0;  // 0..1
};

Interpretation interpret(const AudioFeatures* features, const Harmony* harmony = nullptr);

// Σ duration × value over one file's frames; durations in seconds.
struct TrackAccumulator {
  double analyzedSeconds = 0;     // frames with a usable level
  double soundingSeconds = 0;
  double unavailableSeconds = 0;  // frames without a usable level
  double level = 0, brightness = 0, change = 0;  // over sounding frames
  double square = 0;                             // rms² over sounding frames
  double centroid = 0, bass = 0, flux = 0;       // over sounding frames
  struct {
    double low = 0, balanced = 0, high = 0, silent = 0;
  } bands;
};

TrackAccumulator trackAccumulator();

// Adds one frame; ignored without an accumulator or for a duration that is
// not finite and positive. Costs one interpretation and allocates nothing.
TrackAccumulator* accumulateTrack(TrackAccumulator* acc, const AudioFeatures* features, double seconds);

struct TrackSummaryOptions {
  std::optional<double> duration;  // the file's duration, s
  std::optional<double> rmsDb;     // exact whole-file mono level; −∞ allowed
};

struct TimeShares {
  double low = 0, balanced = 0, high = 0, silent = 0, unavailable = 0;
};

struct TrackFeatureMeans {
  std::optional<double> rmsDb;  // −∞ allowed; empty when unknown
  double centroidHz = 0, bassPercent = 0, flux = 0;
};

struct TrackSummary {
  std::optional<int> score;
  std::string label;
  std::string arousal;
  std::vector<std::string> emotions;
  std::string reason;
  bool silent = false;
  double soundingSeconds = 0;
  std::optional<double> harmonyScore;
  double harmonyCoverage = 0;
  TimeShares timeShares;
  TrackFeatureMeans features;
};

// acc: nullptr counts as a new accumulator.
TrackSummary trackSummary(const TrackAccumulator* acc, const Harmony* harmony, const TrackSummaryOptions& options);

}  // namespace ondaleum::vibe
