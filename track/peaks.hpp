#pragma once
// The peaks of a power spectrum, as core::pickPeaks finds them in decibels
// (a local maximum above a threshold, its frequency and amplitude refined
// by a parabola through it and its two neighbours), worked out from the
// powers. The threshold is the larger of the noise floor (the upper median
// of the band's decibels, + 6 dB) and the loudest bin − 60 dB. Decibels
// never decrease as the power grows (NaN gives what 0 gives), so the
// loudest bin and the median are found on powers, a bin below the
// threshold's power or not above its right neighbour cannot be a peak, and
// only the few candidates and their neighbours get a logarithm.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "core/interval.hpp"

namespace ondaleum::track {

// Scratch of peaksOfPower: candidate bins, and the powers and decibels
// of each candidate and its two neighbours.
struct PeakScratch {
  std::vector<std::uint32_t> bin;
  std::vector<double> p;
  std::vector<float> db;
};

// core::pickPeaks of the decibels toDecibels gives power·scale, worked out
// from the powers: the decibels never decrease as the power grows (NaN
// gives what 0 gives), so the loudest bin and the noise floor's median are
// found on powers, and only bins that can be peaks get a logarithm.
std::vector<core::Peak> peaksOfPower(std::span<const double> power, double scale, double binHz, int maxPeaks,
                                       PeakScratch& scratch);

// The largest of p[a..b), NaN skipped; 0 for none.
double largestPower(const double* p, std::size_t a, std::size_t b);

}  // namespace ondaleum::track
