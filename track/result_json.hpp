#pragma once
// The scan's records as JSON, written once for every reader: core.wasm's
// binding hands them to the page, and `ondaleum analyze` prints them.
// Numbers follow core/json_text.hpp: non-finite values are the strings
// "NaN", "Infinity" and "-Infinity".
#include <string>
#include <vector>

#include "core/integrity.hpp"
#include "core/json_text.hpp"
#include "track/insight.hpp"
#include "track/scan.hpp"

namespace ondaleum::track {

template <typename T>
void jsonArray(std::string& out, const std::vector<T>& v) {
  out += '[';
  for (std::size_t i = 0; i < v.size(); ++i) {
    if (i) out += ',';
    core::jsonNumber(out, static_cast<double>(v[i]));
  }
  out += ']';
}

// {level, flags: [{sev, text}], peakDb, corr}
void integrityJson(std::string& out, const core::Integrity& r);

// [{start, end, runs, longest}, …]
void clipRangesJson(std::string& out, const std::vector<ClipRange>& ranges);

// A clipped passage's own fields (start, end, runs, longest), written into
// an object the caller opens, so a caller can add its own after them.
void clipRangeFields(std::string& out, const ClipRange& c);

// The keys start, end, harmony, pcs, pf, f, a of a section, written into an
// object the caller has opened (so a caller may add keys of its own).
void sectionFields(std::string& out, const Section& s);

// The result's scalars and records (everything but the arrays the binding
// hands over by id): rate, hop, N, frames, duration, T, a4, lossless,
// channels, monoLoss, integ, insight, truncated, ranges, sections, spec
// (without u8), ms.
std::string resultJson(const TrackResult& r);

// The insight block's texts, keyed by their element names without the
// "track" prefix: {status, scope, harmonyScore, …, caution}.
void insightTextsJson(std::string& out, const InsightTexts& t);

// {harmony: pill, integrity: pill, mean, scored, hero, heroText, sharesNote,
// momentsNote, tensest: [chip], calmest: [chip], integrityNotes, exactness,
// clipped: [chip], moreClipped, cancellation, method}; a pill is
// {icon, label, tone}, a chip {text, label, at}.
void verdictJson(std::string& out, const Verdict& v);

// The words of a finished scan, everything the track panel shows as text:
// {seconds: [{time, harmony, band, iv, pair, share, clipped}],
//  sections: [{letter, start, notes, band, harmony}],
//  report: {insight, insightFinished (insightTextsJson), announcement,
//           verdict (verdictJson), closing (the method note
//           and where and how fast the scan ran), columns, rows: [[6 cells]]}}.
// label: the track's name; why: "", "lossy" or "resampled"; where: the
// place named in the "Scanned in" note.
std::string wordsJson(const TrackResult& r, std::string_view label, std::string_view why, std::string_view where);

}  // namespace ondaleum::track
