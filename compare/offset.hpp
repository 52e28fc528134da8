#pragma once
// Where B's content lies against A's. Both frame profiles are pooled onto
// one grid (the coarser of the two hops), and every lag that leaves the two
// overlapping by at least kMinOverlapSeconds and half the shorter recording
// (or all of it, when that is shorter) is scored by two Pearson
// correlations over the overlap: of the frames' levels in dB, and of their
// pitch-class shares (twelve columns taken together). The score is their
// mean, or the one that changes when the other holds still over the
// overlap; the best lag is refined between its neighbours by a parabola. Correlating with the overlap's own means
// makes a quieter copy, or one with a different frequency balance, score
// as high as the original; a different recording scores near zero (below
// 0.2 for made tunes of the same notes, against 0.99 for copies).

#include <limits>
#include <string>

#include "track/frame_profile.hpp"

namespace ondaleum::compare {

inline constexpr double kMinOverlapSeconds = 4;
// Below this score the two do not line up well enough to be trusted.
inline constexpr double kLowConfidence = 0.6;
inline constexpr double kHighConfidence = 0.8;
// Another lag further than kApartSeconds away that scores within
// kAlmostAsWell of the best makes the offset ambiguous (the music repeats).
inline constexpr double kApartSeconds = 1;
inline constexpr double kAlmostAsWell = 0.05;

struct Offset {
  bool found = false;     // false when either recording has too few frames
  double seconds = 0;     // B's time of a moment minus A's time of it
  double confidence = 0;  // the best lag's score, 0..1
  double step = 0;        // s, the grid it was found on
  // Where B lines up almost as well, when the music repeats; NaN otherwise.
  double alternative = std::numeric_limits<double>::quiet_NaN();
};

Offset findOffset(const track::FrameProfile& a, const track::FrameProfile& b);

// "high", "moderate" or "low"; "ambiguous" when the music repeats.
std::string confidenceWord(const Offset& found);

}  // namespace ondaleum::compare
