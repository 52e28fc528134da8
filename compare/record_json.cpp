/*
 * Serialises a comparison as one JSON object, appending to a string with the core JSON helpers.
 * The two sides' report records are embedded as they stand, followed by the offset found and the
 * offset used. Then come the differences: loudness, peak, clipping with B's ranges mapped onto A's
 * timeline, integrity levels and flags, verdicts, harmony, and both section lists. d.changes and
 * d.matches are read by section index, so they must hold one entry per section of A and of B, in
 * order.
 */
#include <cmath>

#include "compare/comparison.hpp"
#include "compare/summary.hpp"
#include "core/json_text.hpp"
#include "track/result_json.hpp"

namespace ondaleum::compare {
namespace {

using core::jsonKey;
using core::jsonNumber;
using core::jsonString;

// Writes one side's clip ranges. Subtracting the offset, which is B's time minus A's, puts a time
// of B onto A's timeline. A is passed 0, so its OnA values equal its own times.
void clippingJson(std::string& o, const Side& s, double offset) {
  o += '{';
  jsonKey(o, "passages");
  jsonNumber(o, static_cast<double>(s.clipped.size()));
  jsonKey(o, "samples");
  jsonNumber(o, s.clippedSamples);
  jsonKey(o, "ranges");
  o += '[';
  for (std::size_t i = 0; i < s.clipped.size(); ++i) {
    const track::ClipRange& r = s.clipped[i];
    // A comma goes before every element but the first.
    if (i) o += ',';
    o += '{';
    track::clipRangeFields(o, r);
    jsonKey(o, "startOnA");
    jsonNumber(o, r.start - offset);
    jsonKey(o, "endOnA");
    jsonNumber(o, r.end - offset);
    o += '}';
  }
  o += "]}";
}

// The change is passed in rather than computed, so a NaN produced by differencesOf is written as
// given.
void pair(std::string& o, const char* key, double a, double b, double change) {
  jsonKey(o, key);
  o += '{';
  jsonKey(o, "a");
  jsonNumber(o, a);
  jsonKey(o, "b");
  jsonNumber(o, b);
  jsonKey(o, "change");
  jsonNumber(o, change);
  o += '}';
}

void verdictPills(std::string& o, const Side& s) {
  o += '{';
  jsonKey(o, "harmony");
  jsonString(o, s.verdictHarmony);
  jsonKey(o, "integrity");
  jsonString(o, s.verdictIntegrity);
  o += '}';
}

}  // namespace

std::string comparisonJson(const Side& a, const Side& b, const Comparison& c) {
  const Differences& d = c.differences;
  std::string o = "{";
  jsonKey(o, "version");
  jsonNumber(o, kComparisonVersion);
  jsonKey(o, "a");
  // record already holds JSON text from reportJson, so it is appended raw, not quoted.
  o += a.record;
  jsonKey(o, "b");
  o += b.record;

  jsonKey(o, "offset");
  o += '{';
  jsonKey(o, "found");
  o += c.found.found ? "true" : "false";
  jsonKey(o, "seconds");
  jsonNumber(o, c.found.seconds);
  jsonKey(o, "confidence");
  jsonNumber(o, c.found.confidence);
  jsonKey(o, "confidenceText");
  jsonString(o, confidenceWord(c.found));
  jsonKey(o, "step");
  jsonNumber(o, c.found.step);
  jsonKey(o, "alternative");
  // NaN marks "no alternative" and becomes JSON null.
  if (std::isnan(c.found.alternative)) {
    o += "null";
  } else {
    jsonNumber(o, c.found.alternative);
  }
  jsonKey(o, "used");
  // This is the offset every OnA value below is mapped with; it is written beside the found
  // seconds.
  jsonNumber(o, c.offset);
  jsonKey(o, "adjusted");
  o += c.adjusted ? "true" : "false";
  o += '}';

  jsonKey(o, "differences");
  o += '{';
  jsonKey(o, "loudnessDb");
  jsonNumber(o, d.loudnessDb);
  pair(o, "peakDb", a.peakDb, b.peakDb, d.peakDb);
  jsonKey(o, "clipping");
  o += '{';
  jsonKey(o, "a");
  clippingJson(o, a, 0);
  jsonKey(o, "b");
  clippingJson(o, b, c.offset);
  jsonKey(o, "words");
  jsonString(o, clippingWords(a, b));
  o += '}';
  jsonKey(o, "integrity");
  o += '{';
  jsonKey(o, "a");
  jsonString(o, a.level);
  jsonKey(o, "b");
  jsonString(o, b.level);
  jsonKey(o, "onlyA");
  core::jsonStrings(o, d.flagsOnlyA);
  jsonKey(o, "onlyB");
  core::jsonStrings(o, d.flagsOnlyB);
  o += '}';
  jsonKey(o, "verdict");
  o += '{';
  jsonKey(o, "a");
  verdictPills(o, a);
  jsonKey(o, "b");
  verdictPills(o, b);
  o += '}';
  pair(o, "harmony", a.harmony, b.harmony, d.harmony);
  jsonKey(o, "sections");
  o += '{';
  jsonKey(o, "a");
  o += '[';
  for (std::size_t i = 0; i < a.sections.size(); ++i) {
    const SideSection& s = a.sections[i];
    if (i) o += ',';
    o += '{';
    jsonKey(o, "letter");
    jsonString(o, s.letter);
    jsonKey(o, "start");
    jsonNumber(o, s.start);
    jsonKey(o, "end");
    jsonNumber(o, s.end);
    jsonKey(o, "harmony");
    jsonNumber(o, s.harmony);
    jsonKey(o, "aHarmony");
    // d.changes[i] belongs to A's section i, since sectionChanges emits one entry per section of A
    // in the same order.
    jsonNumber(o, d.changes[i].a);
    jsonKey(o, "bHarmony");
    jsonNumber(o, d.changes[i].b);
    jsonKey(o, "change");
    jsonNumber(o, d.changes[i].change);
    o += '}';
  }
  o += ']';
  jsonKey(o, "b");
  o += '[';
  for (std::size_t i = 0; i < b.sections.size(); ++i) {
    const SideSection& s = b.sections[i];
    if (i) o += ',';
    o += '{';
    jsonKey(o, "letter");
    // letter is the comparison's letter, which is A's letter or a fresh one; ownLetter is the
    // letter B's own scan gave.
    jsonString(o, d.matches[i].letter);
    jsonKey(o, "ownLetter");
    jsonString(o, s.letter);
    jsonKey(o, "start");
    jsonNumber(o, s.start);
    jsonKey(o, "end");
    jsonNumber(o, s.end);
    jsonKey(o, "harmony");
    jsonNumber(o, s.harmony);
    jsonKey(o, "matches");
    jsonString(o, d.matches[i].matches);
    jsonKey(o, "similarity");
    jsonNumber(o, d.matches[i].similarity);
    jsonKey(o, "startOnA");
    // With an offset of 2.5 s, a section of B starting at 10 s is written as starting at 7.5 s on
    // A.
    jsonNumber(o, s.start - c.offset);
    jsonKey(o, "endOnA");
    jsonNumber(o, s.end - c.offset);
    o += '}';
  }
  // Closes B's array, the sections object and the differences object.
  o += "]}}";
  jsonKey(o, "summary");
  jsonString(o, c.summary);
  o += '}';
  return o;
}

}  // namespace ondaleum::compare
