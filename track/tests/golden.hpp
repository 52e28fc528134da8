/*
 * Runs a Scan to completion over the synthetic stereo samples and writes its result as two CSV
 * texts. goldenScan keeps the samples and the Scan alive together with a reference into the Scan's
 * result. secondsCsv and sectionsCsv each start with the tolerance line and a header row, then one
 * row per second or per section. Every number goes through num, so the text is fixed to the bit
 * and can be compared cell by cell.
 */
#pragma once
// The golden scan: 24 s of the synthetic stereo signal at 44.1 kHz, and its
// per-second and per-section values as CSV. The first line of each file is
// the tolerance the comparisons use.

#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "track/tests/scan_fixtures.hpp"

namespace ondaleum::track::testing {

inline constexpr double kGoldenRate = 44100;
inline constexpr double kGoldenSeconds = 24;
inline constexpr const char* kToleranceLine = "# tolerance: relative 1e-9";

// result refers into *scan; because the Scan sits behind a unique_ptr, its address stays the same
// when a GoldenScan is moved or returned, so the reference stays valid.
struct GoldenScan {
  std::vector<std::vector<float>> ch;
  std::unique_ptr<Scan> scan;
  TrackResult& result;
};

inline GoldenScan goldenScan() {
  std::vector<std::vector<float>> ch = syntheticStereo(kGoldenRate, kGoldenSeconds);
  auto scan = std::make_unique<Scan>(ScanRequest{.id = 1, .rate = kGoldenRate, .lossless = true}, spans(ch));
  drive(*scan);
  TrackResult& r = scan->result();
  // r was taken before the move; moving the unique_ptr does not move the Scan it points to, so r
  // still refers to the right object.
  return {std::move(ch), std::move(scan), r};
}

// "%.17g" gives 17 significant digits, enough to read back the same double; NaN is written as
// text, and the comparison then matches it by string.
inline std::string num(double v) {
  if (std::isnan(v)) return "NaN";
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.17g", v);
  return buf;
}

inline std::string secondsCsv(const TrackResult& r) {
  std::ostringstream o;
  o << kToleranceLine << "\n";
  o << "second,harmony,rough,rmsDb,pc0,pc1,pc2,pc3,pf0,pf1,pf2,pf3,pw0,pw1,pw2,pw3,rLo,rHi,rShare,clip,run\n";
  for (std::size_t s = 0; s < r.T; ++s) {
    o << s << ',' << num(r.sec.harmony[s]) << ',' << num(r.sec.rough[s]) << ',' << num(r.sec.rmsDb[s]);
    // The cast to int makes each pitch class print as a number, whatever its element type.
    for (std::size_t k = 0; k < 4; ++k) o << ',' << static_cast<int>(r.sec.pc[4 * s + k]);
    for (std::size_t k = 0; k < 4; ++k) o << ',' << num(r.sec.pf[4 * s + k]);
    for (std::size_t k = 0; k < 4; ++k) o << ',' << num(r.sec.pw[4 * s + k]);
    o << ',' << num(r.sec.rLo[s]) << ',' << num(r.sec.rHi[s]) << ',' << num(r.sec.rShare[s]) << ','
      << r.sec.clip[s] << ',' << r.sec.run[s] << "\n";
  }
  return o.str();
}

inline std::string sectionsCsv(const TrackResult& r) {
  std::ostringstream o;
  o << kToleranceLine << "\n";
  o << "start,end,harmony,pcs,peaks\n";
  for (const Section& s : r.sections) {
    o << s.start << ',' << num(s.end) << ',' << num(s.harmony) << ',';
    for (std::size_t i = 0; i < s.pcs.size(); ++i) o << (i ? " " : "") << s.pcs[i];
    // Only the number of a section's peak frequencies is written, not the frequencies themselves.
    o << ',' << s.f.size() << "\n";
  }
  // Whole-track values, one per line after the sections.
  o << "monoLoss," << num(r.monoLoss) << "\n";
  // A missing optional prints "null"; the score goes through std::to_string rather than num.
  o << "score," << (r.insight.score ? std::to_string(*r.insight.score) : "null") << "\n";
  o << "harmonyScore," << (r.insight.harmonyScore ? num(*r.insight.harmonyScore) : "null") << "\n";
  o << "hiU8," << r.spec.hiU8 << "\n";
  return o.str();
}

}  // namespace ondaleum::track::testing
