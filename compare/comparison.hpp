#pragma once
// Two recordings compared: the offset found between them, the one used
// (found, or set by hand), and what differs once they are lined up.

#include <optional>
#include <string>

#include "compare/differences.hpp"
#include "compare/offset.hpp"
#include "compare/side.hpp"

namespace ondaleum::compare {

struct Comparison {
  Offset found;
  double offset = 0;  // s, the one the differences use
  bool adjusted = false;
  Differences differences;
  std::string summary;
};

// offset: one set by hand, in place of the one found.
Comparison compareSides(const Side& a, const Side& b, std::optional<double> offset = std::nullopt);

// The comparison record, one line:
// {version, a: A's record, b: B's record,
//  offset: {found, seconds, confidence, confidenceText, step, alternative (null unless the
//    music repeats), used, adjusted},
//  differences: {loudnessDb, peakDb: {a, b, change}, clipping: {a, b, words},
//    integrity: {a, b, onlyA, onlyB}, verdict: {a, b}, harmony: {a, b, change},
//    sections: {a: [{letter, start, end, harmony, aHarmony, bHarmony, change}],
//               b: [{letter, ownLetter, start, end, harmony, matches, similarity, startOnA, endOnA}]}},
//  summary}
// where aHarmony and bHarmony are the means of the seconds both hold; a
// section of B has A's letter where it holds the same music (matches), else
// a letter after A's, beside the letter in its own record (ownLetter); and
// clipping's a and b are {passages, samples, ranges: [{start, end, runs, longest, startOnA, endOnA}]}.
std::string comparisonJson(const Side& a, const Side& b, const Comparison& c);

// The seconds of both on A's time axis, one row per second from the first
// either holds to the last: "A time", "B time", each one's harmony,
// loudness (dBFS) and clipped samples, and the differences.
std::string alignedCsv(const Side& a, const Side& b, double offset);

inline constexpr int kComparisonVersion = 1;

}  // namespace ondaleum::compare
