/*
 * Writes the per-second CSV of two sides on A's time axis, walking whole seconds from the first
 * either covers to the last and leaving a cell empty where a side has none.
 */
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "compare/align.hpp"
#include "compare/comparison.hpp"
#include "track/insight.hpp"
#include "track/report.hpp"

namespace ondaleum::compare {
namespace {

std::string cell(double v, int decimals) {
  // NaN prints as an empty cell, so a difference with a missing side, which stays NaN, is blank
  // too.
  if (std::isnan(v)) return "";
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
  return buf;
}

// "m:ss", with a minus sign before A's start.
std::string clock(double t) { return t < 0 ? "-" + track::mmss(-t, track::Mmss::Round) : track::mmss(t); }

}  // namespace

std::string alignedCsv(const Side& a, const Side& b, double offset) {
  std::string o =
      "A time,B time,A harmony,B harmony,Harmony difference,A loudness (dBFS),B loudness (dBFS),"
      "Loudness difference (dB),A clipped samples,B clipped samples\n";
  const auto ta = static_cast<double>(a.secHarmony.size()), tb = static_cast<double>(b.secHarmony.size());
  // With offset 2.4, A 10 s and B 5 s: first is floor(-2.4) = -3 and last is max(10, ceil(2.6)) =
  // 10; s = -3 maps to B's second -1 and is skipped.
  const double first = std::floor(std::min(0.0, -offset));
  const double last = std::max(ta, std::ceil(tb - offset));
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  for (double s = first; s < last; s += 1) {
    const bool inA = s >= 0 && s < ta;
    const auto j = alignedSecond(s, offset, b.secHarmony.size());
    if (!inA && !j) continue;
    // Clamped to 0 so the index stays in range before A's start; it is only read when inA holds.
    const auto i = static_cast<std::size_t>(std::max(0.0, s));
    const double ha = inA ? a.secHarmony[i] : kNaN, hb = j ? b.secHarmony[*j] : kNaN;
    const double da = inA ? a.secDb[i] : kNaN, db = j ? b.secDb[*j] : kNaN;
    o += clock(s) + ',' + (j ? track::mmss(static_cast<double>(*j)) : "") + ',' + cell(ha, 1) + ',' + cell(hb, 1) +
         ',' + cell(hb - ha, 1) + ',' + cell(da, 1) + ',' + cell(db, 1) + ',' + cell(db - da, 1) + ',' +
         (inA ? std::to_string(a.secClip[i]) : "") + ',' + (j ? std::to_string(b.secClip[*j]) : "") + '\n';
  }
  return o;
}

}  // namespace ondaleum::compare
