/*
 * Fills frame f's entries of a FrameProfile: its level with a floor, and its twelve pitch-class
 * energies as shares of their sum scaled to 0..255.
 */
#include "track/frame_profile.hpp"

#include <algorithm>
#include <cmath>

namespace ondaleum::track {

void profileFrame(FrameProfile& p, std::size_t f, double levelDb, const double (&chroma)[12]) {
  p.db[f] = std::isnan(levelDb) ? kProfileFloorDb : static_cast<float>(std::max<double>(kProfileFloorDb, levelDb));
  double sum = 0;
  for (const double c : chroma) sum += c;
  std::uint8_t* out = p.chroma.data() + 12 * f;
  // A zero, negative, NaN or infinite sum stores all twelve shares as 0, the form of an unscored
  // frame.
  if (!(sum > 0) || !std::isfinite(sum)) {
    std::fill(out, out + 12, std::uint8_t{0});
    return;
  }
  // E.g. energies 3 and 1 (sum 4) give lround(191.25) = 191 and lround(63.75) = 64.
  for (std::size_t c = 0; c < 12; ++c) out[c] = static_cast<std::uint8_t>(std::lround(255 * chroma[c] / sum));
}

}  // namespace ondaleum::track
