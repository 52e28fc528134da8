#pragma once
// Choosing the partials a wave-model view responds to: the strongest valid
// entries of a peak list.

#include <span>
#include <vector>

#include "core/interval.hpp"

namespace ondaleum::views {

// The entries whose f and a are finite and > 0, largest a first (equal
// amplitudes keep their input order, which is by frequency), cut to the
// first n. The input is never reordered.
std::vector<core::Peak> strongestPeaks(std::span<const core::Peak> peaks, int n);

}  // namespace ondaleum::views
