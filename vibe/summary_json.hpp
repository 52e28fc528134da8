#pragma once
// The whole-track summary as JSON: the same record whether it comes from the
// scan's result or from the accumulator the page feeds itself.
#include <string>

#include "vibe/interpret.hpp"

namespace ondaleum::vibe {

void trackSummaryJson(std::string& out, const vibe::TrackSummary& summary);

}  // namespace ondaleum::vibe
