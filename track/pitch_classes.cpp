/*
 * Maps a frequency to the pitch class of its nearest equal-tempered note, and picks up to four
 * strongest classes from one twelve-slot chroma slice, each weighted against the first pick.
 */
#include "track/pitch_classes.hpp"

#include <cmath>
#include <cstdlib>

#include "core/round.hpp"

namespace ondaleum::track {

using core::roundHalfUp;

int pitchClass(double f, double a4) {
  // Example: f = 261.63, a4 = 440 gives 69 + 12·log2(0.5946) ≈ 60.0, so m = 60, class 0 (C).
  const double m = roundHalfUp(69 + 12 * std::log2(f / a4));
  // Any non-finite m reads as class 0.
  if (!std::isfinite(m)) return 0;
  // m is a whole number; in int range the remainder needs no fmod.
  if (std::abs(m) < 1e9) {
    // % keeps the sign of m, so m = −3 gives −3 and the next line lifts it to 9.
    const int r = static_cast<int>(m) % 12;
    return r < 0 ? r + 12 : r;
  }
  const double r = std::fmod(m, 12.0);
  return static_cast<int>(std::fmod(r + 12.0, 12.0));
}

TopPcs topPitchClasses(std::span<const float> ch, std::size_t o) {
  TopPcs out;
  bool taken[12] = {};
  double top = 0;
  for (int pass = 0; pass < 4; ++pass) {
    int best = -1;
    double value = 0;
    for (int pc = 0; pc < 12; ++pc) {
      if (taken[pc]) continue;
      const double v = ch[o + static_cast<std::size_t>(pc)];
      if (best < 0 || v > value) {  // on equal values the lower class wins
        best = pc;
        value = v;
      }
    }
    if (pass == 0) top = value;
    // Pass 0 sets the reference, so a chroma whose top is 0, negative or NaN yields no classes;
    // picks come in falling order, so the first one under 15 % ends the list.
    if (!(top > 0) || value < 0.15 * top) break;
    taken[best] = true;
    out.pc[static_cast<std::size_t>(out.count)] = best;
    out.w[static_cast<std::size_t>(out.count)] = value / top;
    ++out.count;
  }
  return out;
}

}  // namespace ondaleum::track
