#pragma once
// What differs between A and B once lined up: loudness over the moments
// both hold, peak, clipping, the integrity flags, the verdicts, track
// harmony, and the sections.

#include <string>
#include <vector>

#include "compare/sections.hpp"
#include "compare/side.hpp"

namespace ondaleum::compare {

struct Differences {
  double loudnessDb = 0;   // B − A, power means over the aligned seconds both sound in; NaN when none
  double peakDb = 0;       // B − A
  double harmony = 0;      // B − A track harmony, NaN unless both have one
  std::vector<std::string> flagsOnlyA, flagsOnlyB;
  std::vector<SectionMatch> matches;   // per section of B
  std::vector<SectionChange> changes;  // per section of A
};

Differences differencesOf(const Side& a, const Side& b, double offset);

}  // namespace ondaleum::compare
