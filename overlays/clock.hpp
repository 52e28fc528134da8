#pragma once
// The pitch clock's reading of the sounding pitch classes: their weights and
// order (shared with the geometry overlays), where they sit on the circle of
// fifths (slot = 7·pc mod 12, C at the top, clockwise), and the sentence and
// accessible name that say how far apart they lie.

#include <array>
#include <span>
#include <string>
#include <vector>

namespace ondaleum::overlays {

struct PitchClassWeight {
  double pc = 0;  // may be fractional or out of range: rounded and wrapped
  double w = 0;
};

struct PcWeights {
  std::array<double, 12> weight{};  // 0 for a silent class
  std::vector<int> sounding;        // in the order of the input, each class once
};

// Weights limited to [0, 1]; a class below 0.05 (or not a number) is silent;
// a repeated class keeps its larger weight and its first place.
PcWeights pcWeights(std::span<const PitchClassWeight> pcs);

inline int fifthsSlot(int pc) { return (7 * pc) % 12; }

// "C and G are neighbours on the circle of fifths (1 step)." and the like.
std::string clockNote(std::span<const int> sounding);

// "Circle of fifths: C, G sounding", or "Circle of fifths: nothing sounding".
std::string clockLabel(std::span<const int> sounding);

}  // namespace ondaleum::overlays
