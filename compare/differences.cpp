/*
 * Builds the Differences record for two sides at a given offset. Loudness is compared as the ratio
 * of power means over the aligned seconds that are loud enough in both sides. Peak and track
 * harmony are plain B − A differences. The record also holds the flags each side has that the
 * other lacks, plus matchSections' per-section matches and sectionChanges' per-section harmony
 * changes.
 */
#include "compare/differences.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "compare/align.hpp"

namespace ondaleum::compare {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// A second quieter than this is silence, which has no loudness to compare.
constexpr double kSilentDb = -90;

std::vector<std::string> onlyIn(const std::vector<std::string>& x, const std::vector<std::string>& y) {
  std::vector<std::string> out;
  for (const std::string& f : x) {
    // A linear search per flag. A flag repeated in x is kept as often as it appears.
    if (std::find(y.begin(), y.end(), f) == y.end()) out.push_back(f);
  }
  return out;
}

}  // namespace

Differences differencesOf(const Side& a, const Side& b, double offset) {
  Differences d;
  double pa = 0, pb = 0, n = 0;
  for (std::size_t s = 0; s < a.secDb.size(); ++s) {
    const auto j = alignedSecond(static_cast<double>(s), offset, b.secDb.size());
    if (!j) continue;
    const double da = a.secDb[s], db = b.secDb[*j];
    // The negated tests also skip NaN levels. Both seconds must be above −90 dB to count.
    if (!(da > kSilentDb) || !(db > kSilentDb)) continue;
    // dB is turned into power before averaging. Both sums cover the same n seconds, so n cancels
    // in pb/pa. For example, A at −20 dB and B at −10 dB give 0.01 and 0.1, a ratio of 10, which
    // is +10 dB.
    pa += std::pow(10.0, da / 10);
    pb += std::pow(10.0, db / 10);
    n += 1;
  }
  d.loudnessDb = n > 0 ? 10 * std::log10(pb / pa) : kNaN;
  d.peakDb = b.peakDb - a.peakDb;
  d.harmony = std::isnan(a.harmony) || std::isnan(b.harmony) ? kNaN : b.harmony - a.harmony;
  d.flagsOnlyA = onlyIn(a.flags, b.flags);
  d.flagsOnlyB = onlyIn(b.flags, a.flags);
  d.matches = matchSections(a, b);
  d.changes = sectionChanges(a, b, offset);
  return d;
}

}  // namespace ondaleum::compare
