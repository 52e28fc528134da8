/*
 * Compares the sections of two sides. pitchSimilarity scores two sections' top four pitch classes
 * as a rank-weighted cosine. matchSections gives each section of B the letter of its most similar
 * A section, or a fresh letter when none is similar enough. sectionChanges averages per-second
 * harmony over each A section and over the aligned seconds of B.
 */
#include "compare/sections.hpp"

#include <cmath>
#include <limits>

#include "compare/align.hpp"
#include "track/insight.hpp"

namespace ondaleum::compare {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// A mean that ignores NaN values and is NaN when nothing was added.
struct Mean {
  double sum = 0;
  double n = 0;
  void add(double v) {
    if (std::isnan(v)) return;
    sum += v;
    n += 1;
  }
  double value() const { return n > 0 ? sum / n : kNaN; }
};

}  // namespace

double pitchSimilarity(const std::vector<int>& a, const std::vector<int>& b) {
  double va[12] = {}, vb[12] = {};
  for (std::size_t i = 0; i < a.size() && i < 4; ++i) {
    // Ranks 0..3 get weights 4..1, and classes outside 0..11 are ignored. A repeated class keeps
    // the later, lower weight. For example, a = {0, 7} and b = {7, 0} give dot 24 and norms 25, so
    // 0.96.
    if (a[i] >= 0 && a[i] < 12) va[a[i]] = 4.0 - static_cast<double>(i);
  }
  for (std::size_t i = 0; i < b.size() && i < 4; ++i) {
    if (b[i] >= 0 && b[i] < 12) vb[b[i]] = 4.0 - static_cast<double>(i);
  }
  double dot = 0, na = 0, nb = 0;
  for (std::size_t c = 0; c < 12; ++c) {
    dot += va[c] * vb[c];
    na += va[c] * va[c];
    nb += vb[c] * vb[c];
  }
  // An empty or all-invalid list scores 0.
  return na > 0 && nb > 0 ? dot / std::sqrt(na * nb) : 0.0;
}

std::vector<SectionMatch> matchSections(const Side& a, const Side& b) {
  std::vector<SectionMatch> out;
  std::size_t fresh = a.sections.size();
  for (const SideSection& sb : b.sections) {
    SectionMatch m;
    for (const SideSection& sa : a.sections) {
      const double sim = pitchSimilarity(sa.pcs, sb.pcs);
      // The strict test keeps the earlier A section on a tie. Because similarity starts at 0, a
      // zero score never records a match.
      if (sim > m.similarity) {
        m.similarity = sim;
        m.matches = sim >= kSameMusic ? sa.letter : "";
      }
    }
    // fresh starts at A's section count, so the first unmatched B section takes the letter after
    // A's last, and each later one takes the next.
    m.letter = m.matches.empty() ? track::letter(fresh++) : m.matches;
    out.push_back(m);
  }
  return out;
}

std::vector<SectionChange> sectionChanges(const Side& a, const Side& b, double offset) {
  std::vector<SectionChange> out;
  for (const SideSection& sa : a.sections) {
    Mean ma, mb;
    // Steps one second at a time from the section start. The index truncates s and stops at the
    // end of A's per-second array.
    for (double s = sa.start; s < sa.end && s < static_cast<double>(a.secHarmony.size()); s += 1) {
      const auto j = alignedSecond(s, offset, b.secHarmony.size());
      // Only the moments both recordings hold are compared.
      if (!j) continue;
      const double ha = a.secHarmony[static_cast<std::size_t>(s)], hb = b.secHarmony[*j];
      // Both sides skip the same seconds, so the two means cover the same moments.
      if (std::isnan(ha) || std::isnan(hb)) continue;
      ma.add(ha);
      mb.add(hb);
    }
    SectionChange c{ma.value(), mb.value(), kNaN};
    if (!std::isnan(c.a) && !std::isnan(c.b)) c.change = c.b - c.a;
    out.push_back(c);
  }
  return out;
}

}  // namespace ondaleum::compare
