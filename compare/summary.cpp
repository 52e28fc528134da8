/*
 * Turns a finished comparison into the sentences the page shows. alignmentWords says how B was
 * lined up with A and how far to trust that. differenceWords says how B's loudness, clipping and
 * harmony differ from A's, and takes its clipping clause from clippingWords. The helpers above
 * format numbers and counts for those sentences.
 */
#include "compare/summary.hpp"

#include <cmath>
#include <cstdio>

#include "track/insight.hpp"

namespace ondaleum::compare {
namespace {

// Rounds to `decimals` places the way printf's "%.*f" does, so 3.746 with 2 decimals reads "3.75".
std::string fixed(double v, int decimals) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
  return buf;
}

std::string passages(std::size_t n) { return std::to_string(n) + (n == 1 ? " passage" : " passages"); }

// Only the rounded magnitude is printed, so the caller must add "higher" or "lower". For example,
// −5.6 gives "6 points".
std::string points(double v) {
  const long n = std::lround(std::fabs(v));
  return std::to_string(n) + (n == 1 ? " point" : " points");
}

}  // namespace

// `found` is the search result and `used` is the offset actually applied. With no offset found and
// none set by hand, the recordings are compared from their starts.
std::string alignmentWords(const Offset& found, double used, bool adjusted) {
  if (!found.found && !adjusted) return "The recordings are too short to line up; they are compared from their starts.";
  std::string out;
  // Offsets under 0.05 s in size read as none, so 0.04 gives "lines up … from the start".
  const double shown = std::fabs(used) < 0.05 ? 0.0 : used;
  if (shown == 0) {
    out = "B lines up with A from the start";
  } else {
    out = "B’s music comes " + fixed(std::fabs(shown), 2) + " s " + (shown > 0 ? "later" : "earlier") + " than A’s";
  }
  // A hand-set offset leaves out the confidence, the repeat note and the low-confidence warning.
  if (adjusted) return out + " (set by hand).";
  out += " (" + confidenceWord(found) + " confidence, " + fixed(found.confidence, 2) + ").";
  if (!std::isnan(found.alternative)) {
    out += " The music repeats: B lines up almost as well at " + fixed(found.alternative, 2) +
           " s, so check the offset by ear.";
  }
  if (found.confidence < kLowConfidence) {
    out += " The two do not line up well: B may be a different recording, so the moments compared below need not "
           "hold the same music.";
  }
  return out;
}

// Compares only the counts of clipped passages, not their lengths. The checks run in order:
// neither clips, then B is clean, then A is clean, then the counts are compared.
std::string clippingWords(const Side& a, const Side& b) {
  const std::size_t na = a.clipped.size(), nb = b.clipped.size();
  if (na == 0 && nb == 0) return "";
  if (nb == 0) return "no longer clips";
  if (na == 0) return "clips in " + passages(nb) + " where A does not";
  if (nb > na) return "clips in more passages (" + std::to_string(nb) + " against " + std::to_string(na) + ")";
  if (nb < na) return "clips in fewer passages (" + std::to_string(nb) + " against " + std::to_string(na) + ")";
  return "clips in as many passages (" + std::to_string(nb) + ")";
}

std::string differenceWords(const Side& a, const Side& b, const Differences& d) {
  std::string out;
  if (std::isnan(d.loudnessDb)) {
    out = "B and A share no sounding moment to compare loudness";
  } else if (std::fabs(d.loudnessDb) < 0.5) {
    out = "B is as loud as A (within 0.5 dB)";
  } else {
    out = "B is " + fixed(std::fabs(d.loudnessDb), 1) + " dB " + (d.loudnessDb > 0 ? "louder" : "quieter");
  }
  const std::string clip = clippingWords(a, b);
  if (!clip.empty()) out += " and " + clip;

  // The section whose harmony moved most, when that is worth a mention.
  std::size_t most = d.changes.size();
  // Skips NaN changes. A later section replaces the current one only with a strictly larger
  // magnitude, so ties keep the earlier section.
  for (std::size_t i = 0; i < d.changes.size(); ++i) {
    if (std::isnan(d.changes[i].change)) continue;
    if (most == d.changes.size() || std::fabs(d.changes[i].change) > std::fabs(d.changes[most].change)) most = i;
  }
  // A change of at least 3 points is named by section, but only when A has more than one section.
  // The change's position indexes A's sections, so −6.4 reads "6 points lower in section …".
  // Otherwise the sentence falls back to the whole-track harmony.
  if (most < d.changes.size() && std::fabs(d.changes[most].change) >= 3 && a.sections.size() > 1) {
    const SideSection& s = a.sections[most];
    out += "; its harmony is " + points(d.changes[most].change) + (d.changes[most].change > 0 ? " higher" : " lower") +
           " in section " + s.letter + " at " + track::mmss(s.start) + "–" + track::mmss(s.end, track::Mmss::Round);
  } else if (std::isnan(d.harmony)) {
    out += "; harmony cannot be compared (one of them has no scored moment)";
  } else if (std::fabs(d.harmony) < 1) {
    out += "; its harmony is the same within a point";
  } else {
    out += "; its track harmony is " + points(d.harmony) + (d.harmony > 0 ? " higher" : " lower");
  }
  return out + ".";
}

}  // namespace ondaleum::compare
