#pragma once
// Dividing a track into sections, and the whole-track summary.

#include <cstddef>
#include <span>
#include <vector>

#include "track/frames.hpp"
#include "vibe/interpret.hpp"

namespace ondaleum::track {

// Section boundaries [0, b1, …, T] in whole seconds, at most 12 sections.
// chroma: 12·T pitch-class energies; loud: T per-second levels in dBFS.
//
// Novelty at second s compares the w seconds before s with the w seconds
// from s on: the cosine distance of their (per-second normalised) chroma
// plus ½ per 12 dB of change in mean loudness, capped at ½. Peaks above a
// robust threshold (median + ½·1.4826·MAD) become boundaries, strongest
// first, at least `gap` seconds from the ends and from each other. Without
// one the track is cut into equal parts of about 30 s.
// The novelty curve behind the sections: nov[s] for s = 0..T (0 outside
// w..T−w), its threshold and the window w in seconds. Empty nov when the
// track is too short for two windows (T < 2w + 1).
struct Novelty {
  std::vector<double> nov;
  double thr = 0;
  long long w = 2;
};

Novelty noveltyCurve(std::span<const float> chroma, std::span<const float> loud, std::size_t T);

std::vector<int> sectionBounds(std::span<const float> chroma, std::span<const float> loud, std::size_t T);

// Whole-track summary: the energy accumulator plus the loudness-weighted
// per-second harmony and roughness. rmsDb: the whole-file mono level (−∞
// allowed), or empty when unknown.
vibe::TrackSummary trackInsight(const vibe::TrackAccumulator& acc, const SecondRecord& sec, double duration,
                             std::optional<double> rmsDb);

}  // namespace ondaleum::track
