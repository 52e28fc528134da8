/*
 * Turns weighted, possibly fractional pitch-class readings into one weight per class and a
 * sounding list, then writes the circle-of-fifths sentence and label for that list. pcWeights
 * produces the sounding order that clockNote and clockLabel take; names come from core::NOTE, so
 * classes must be 0..11.
 */
#include "overlays/clock.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/interval.hpp"
#include "core/round.hpp"

namespace ondaleum::overlays {

PcWeights pcWeights(std::span<const PitchClassWeight> pcs) {
  PcWeights out;
  for (const PitchClassWeight& e : pcs) {
    if (!std::isfinite(e.pc)) continue;
    const double v = std::isfinite(e.w) ? std::clamp(e.w, 0.0, 1.0) : 0.0;
    // The test runs after clamping, so a weight of 2 counts as 1 and sounds.
    if (v < 0.05) continue;
    // The double modulo wraps negatives: −1 gives −1 % 12 = −1, then +12 gives 11 (B). A class of
    // 21 gives 9.
    const int pc = static_cast<int>(((static_cast<long long>(core::roundHalfUp(e.pc)) % 12) + 12) % 12);
    // A repeated class keeps the position of its first appearance but takes the larger weight.
    if (std::find(out.sounding.begin(), out.sounding.end(), pc) == out.sounding.end()) out.sounding.push_back(pc);
    out.weight[pc] = std::max(out.weight[pc], v);
  }
  return out;
}

namespace {

std::string nameOf(int pc) { return std::string(core::NOTE[static_cast<std::size_t>(pc)]); }

}  // namespace

std::string clockNote(std::span<const int> sounding) {
  const std::size_t k = sounding.size();
  if (k == 0) return "No clear pitch yet. Sounding notes light up here.";
  const std::string A = nameOf(sounding[0]);
  if (k == 1) return "Only " + A + " sounds (unison or octave), so a single point lights up.";
  if (k == 2) {
    const std::string B = nameOf(sounding[1]);
    // The short way around the circle: C (slot 0) and C♯ (slot 7) give d 7, so steps is 5.
    const int d = std::abs(fifthsSlot(sounding[0]) - fifthsSlot(sounding[1]));
    const int steps = std::min(d, 12 - d);
    if (steps == 1) return A + " and " + B + " are neighbours on the circle of fifths (1 step).";
    if (steps == 6) {
      return A + " and " + B + " sit opposite each other on the circle of fifths (6 steps), as far apart as two notes get.";
    }
    return A + " and " + B + " are " + std::to_string(steps) + " steps apart on the circle of fifths" +
           (steps == 5 ? ": neighbours on the keyboard, nearly opposite in harmony" : "") + ".";
  }
  // The smallest arc holding them all: the circle less its largest gap.
  std::vector<int> slots;
  for (int pc : sounding) slots.push_back(fifthsSlot(pc));
  std::sort(slots.begin(), slots.end());
  // The wraparound gap is counted first. For C, E and G the slots sort to 0, 1, 4, so the wrap gap
  // is 12 − 4 + 0 = 8 and the arc is 4.
  int gap = 12 - slots.back() + slots.front();
  for (std::size_t i = 1; i < slots.size(); ++i) gap = std::max(gap, slots[i] - slots[i - 1]);
  std::string names;
  for (std::size_t i = 0; i + 1 < k; ++i) names += (i ? ", " : "") + nameOf(sounding[i]);
  return names + " and " + nameOf(sounding[k - 1]) + " sound together, within " + std::to_string(12 - gap) +
         " steps of the circle of fifths.";
}

std::string clockLabel(std::span<const int> sounding) {
  if (sounding.empty()) return "Circle of fifths: nothing sounding";
  std::string s = "Circle of fifths: ";
  for (std::size_t i = 0; i < sounding.size(); ++i) s += (i ? ", " : "") + nameOf(sounding[i]);
  return s + " sounding";
}

}  // namespace ondaleum::overlays
