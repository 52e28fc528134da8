/*
 * Checks the circle-of-fifths sentences and labels for zero to three sounding classes. Also checks
 * pcWeights' clamping, silence threshold, wrapping and handling of repeated classes.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "overlays/clock.hpp"

namespace ondaleum::overlays {
namespace {

TEST(PitchClock, Notes) {
  struct Case {
    std::vector<int> pcs;
    const char* note;
  };
  const Case cases[] = {
      {{}, "No clear pitch yet. Sounding notes light up here."},
      {{0}, "Only C sounds (unison or octave), so a single point lights up."},
      {{0, 7}, "C and G are neighbours on the circle of fifths (1 step)."},
      {{0, 6}, "C and F♯ sit opposite each other on the circle of fifths (6 steps), as far apart as two notes get."},
      {{0, 1}, "C and C♯ are 5 steps apart on the circle of fifths: neighbours on the keyboard, nearly opposite in harmony."},
      {{0, 4}, "C and E are 4 steps apart on the circle of fifths."},
      {{0, 4, 7}, "C, E and G sound together, within 4 steps of the circle of fifths."},
  };
  for (const Case& c : cases) EXPECT_EQ(clockNote(c.pcs), c.note);
  EXPECT_EQ(clockLabel(std::vector<int>{0, 7}), "Circle of fifths: C, G sounding");
  EXPECT_EQ(clockLabel(std::vector<int>{}), "Circle of fifths: nothing sounding");
}

TEST(PitchClock, Weights) {
  // 4 is silent at 0.04. 21 wraps to 9, and the NaN class is skipped. −1 becomes 11 with its
  // weight of 2 clamped to 1. The later 9s keep weight 1 and first place, giving {9, 11}.
  const std::vector<PitchClassWeight> pcs{{9, 1}, {4, 0.04}, {21, 0.5}, {std::nan(""), 1}, {-1, 2}, {9, 0.3}};
  const PcWeights w = pcWeights(pcs);
  EXPECT_EQ(w.sounding, (std::vector<int>{9, 11}));
  EXPECT_EQ(w.weight[9], 1);   // the larger of a repeated class
  EXPECT_EQ(w.weight[4], 0);   // below 0.05: silent
  EXPECT_EQ(w.weight[11], 1);  // −1 wraps to B; weight limited to 1
}

}  // namespace
}  // namespace ondaleum::overlays
