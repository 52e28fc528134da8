/*
 * Serialises one TrackSummary as a single JSON object appended to the caller's string. The fields
 * are written in a fixed order, with nested objects for the time shares and the feature means. The
 * core helpers write the keys, numbers, strings and optionals, while this function writes the
 * braces and the boolean itself.
 */
#include "vibe/summary_json.hpp"

#include <utility>

#include "core/json_text.hpp"

namespace ondaleum::vibe {

using core::jsonKey;
using core::jsonNumber;
using core::jsonOptional;
using core::jsonString;
using core::jsonStrings;

void trackSummaryJson(std::string& o, const vibe::TrackSummary& s) {
  o += '{';
  jsonKey(o, "score");
  // An empty score, as in a summary with no usable frames, is written as JSON null instead of a
  // number.
  if (s.score) {
    jsonNumber(o, *s.score);
  } else {
    o += "null";
  }
  jsonKey(o, "label");
  jsonString(o, s.label);
  jsonKey(o, "arousal");
  jsonString(o, s.arousal);
  jsonKey(o, "emotions");
  jsonStrings(o, s.emotions);
  jsonKey(o, "reason");
  jsonString(o, s.reason);
  jsonKey(o, "silent");
  o += s.silent ? "true" : "false";
  jsonKey(o, "soundingSeconds");
  jsonNumber(o, s.soundingSeconds);
  jsonKey(o, "harmonyScore");
  jsonOptional(o, s.harmonyScore);
  jsonKey(o, "harmonyCoverage");
  jsonNumber(o, s.harmonyCoverage);
  jsonKey(o, "timeShares");
  o += '{';
  // A small table of name and value pairs keeps the five share keys in the fixed order low,
  // balanced, high, silent, unavailable.
  const std::pair<const char*, double> shares[] = {{"low", s.timeShares.low},
                                                   {"balanced", s.timeShares.balanced},
                                                   {"high", s.timeShares.high},
                                                   {"silent", s.timeShares.silent},
                                                   {"unavailable", s.timeShares.unavailable}};
  for (const auto& [name, v] : shares) {
    jsonKey(o, name);
    jsonNumber(o, v);
  }
  o += '}';
  jsonKey(o, "features");
  o += '{';
  jsonKey(o, "rmsDb");
  jsonOptional(o, s.features.rmsDb);
  jsonKey(o, "centroidHz");
  jsonNumber(o, s.features.centroidHz);
  jsonKey(o, "bassPercent");
  jsonNumber(o, s.features.bassPercent);
  jsonKey(o, "flux");
  jsonNumber(o, s.features.flux);
  // The first brace closes the features object and the second closes the outer summary object.
  o += "}}";
}

}  // namespace ondaleum::vibe
