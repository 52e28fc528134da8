#pragma once
// Sections of A and B side by side: B's sections matched to A's by what
// they hold (their strongest pitch classes), and each of A's sections with
// B's harmony over the same moments.

#include <string>
#include <vector>

#include "compare/side.hpp"

namespace ondaleum::compare {

// Weighted by rank (4, 3, 2, 1 for the strongest first), as a cosine.
double pitchSimilarity(const std::vector<int>& a, const std::vector<int>& b);

// From here up, two sections hold the same music.
inline constexpr double kSameMusic = 0.8;

struct SectionMatch {
  std::string matches;  // the letter of A's section it holds the music of, "" for none
  double similarity = 0;
  // Its letter in the comparison: A's letter where the music matches, else
  // the next letter after A's (the first such section of B gets the letter
  // after A's last, and so on).
  std::string letter;
};

// One per section of B.
std::vector<SectionMatch> matchSections(const Side& a, const Side& b);

struct SectionChange {
  double a = 0, b = 0;  // mean harmony of the section's seconds in A and of the same moments in B, NaN when none
  double change = 0;    // b − a, NaN unless both are known
};

// One per section of A.
std::vector<SectionChange> sectionChanges(const Side& a, const Side& b, double offset);

}  // namespace ondaleum::compare
