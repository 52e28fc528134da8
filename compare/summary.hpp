#pragma once
// The comparison in a few plain sentences, in the insight card's voice:
// how B lines up with A, then what a listener would notice first.

#include <string>

#include "compare/differences.hpp"
#include "compare/offset.hpp"
#include "compare/side.hpp"

namespace ondaleum::compare {

// "B starts 3.7 s later than A (high confidence, 0.93)." or the warning
// that the two do not line up.
std::string alignmentWords(const Offset& found, double used, bool adjusted);

// "B is 2.8 dB louder and no longer clips; its harmony is 6 points lower in
// section B at 1:10–1:40."
std::string differenceWords(const Side& a, const Side& b, const Differences& d);

// How B's clipping stands against A's: "no longer clips", "clips in 3
// passages where A does not", …; "" when neither clips.
std::string clippingWords(const Side& a, const Side& b);

}  // namespace ondaleum::compare
