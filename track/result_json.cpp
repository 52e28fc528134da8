/*
 * Serialises the scan result, and the texts built from it, as JSON appended to one string. Object
 * writers put braces around jsonKey, jsonNumber and jsonString calls. clipRangeFields and
 * sectionFields write bare keys into an object their caller opened, so resultJson and reportJson
 * can share them. resultJson carries the numbers and records; wordsJson carries the strings the
 * panel shows, built by describe, insightTexts, verdict, tableRow and the formatting helpers.
 */
#include "track/result_json.hpp"

#include <cmath>
#include <initializer_list>
#include <iterator>
#include <utility>

#include "vibe/summary_json.hpp"

namespace ondaleum::track {

using core::jsonKey;
using core::jsonNumber;
using core::jsonString;
using core::jsonStrings;

void integrityJson(std::string& o, const core::Integrity& r) {
  o += '{';
  jsonKey(o, "level");
  // Level and severity are written as their text names from core, not as numbers.
  jsonString(o, core::levelText(r.level));
  jsonKey(o, "flags");
  o += '[';
  for (std::size_t i = 0; i < r.flags.size(); ++i) {
    if (i) o += ',';
    o += "{\"sev\":";
    jsonString(o, core::severityText(r.flags[i].sev));
    o += ",\"text\":";
    jsonString(o, r.flags[i].text);
    o += '}';
  }
  o += ']';
  jsonKey(o, "peakDb");
  jsonNumber(o, r.peakDb);
  jsonKey(o, "corr");
  jsonNumber(o, r.corr);
  o += '}';
}


void clipRangeFields(std::string& o, const ClipRange& c) {
  jsonKey(o, "start");
  jsonNumber(o, c.start);
  jsonKey(o, "end");
  jsonNumber(o, c.end);
  jsonKey(o, "runs");
  // Counts are cast to double for jsonNumber, as every count in this file is.
  jsonNumber(o, static_cast<double>(c.runs));
  jsonKey(o, "longest");
  jsonNumber(o, static_cast<double>(c.longest));
}

void clipRangesJson(std::string& o, const std::vector<ClipRange>& ranges) {
  o += '[';
  for (std::size_t i = 0; i < ranges.size(); ++i) {
    if (i) o += ',';
    o += '{';
    clipRangeFields(o, ranges[i]);
    o += '}';
  }
  o += ']';
}

void sectionFields(std::string& o, const Section& s) {
  jsonKey(o, "start");
  jsonNumber(o, s.start);
  jsonKey(o, "end");
  jsonNumber(o, s.end);
  jsonKey(o, "harmony");
  jsonNumber(o, s.harmony);
  jsonKey(o, "pcs");
  jsonArray(o, s.pcs);
  jsonKey(o, "pf");
  jsonArray(o, s.pf);
  jsonKey(o, "f");
  jsonArray(o, s.f);
  jsonKey(o, "a");
  jsonArray(o, s.a);
}

std::string resultJson(const TrackResult& r) {
  std::string o = "{";
  jsonKey(o, "rate");
  jsonNumber(o, r.rate);
  jsonKey(o, "hop");
  jsonNumber(o, r.hop);
  jsonKey(o, "N");
  jsonNumber(o, r.N);
  jsonKey(o, "frames");
  jsonNumber(o, static_cast<double>(r.frames));
  jsonKey(o, "duration");
  jsonNumber(o, r.duration);
  jsonKey(o, "T");
  jsonNumber(o, static_cast<double>(r.T));
  jsonKey(o, "a4");
  jsonNumber(o, r.a4);
  jsonKey(o, "lossless");
  // Booleans are written as JSON literals, not through jsonNumber.
  o += r.lossless ? "true" : "false";
  jsonKey(o, "channels");
  jsonNumber(o, static_cast<double>(r.channels));
  jsonKey(o, "monoLoss");
  jsonNumber(o, r.monoLoss);
  jsonKey(o, "integ");
  integrityJson(o, r.integ);
  jsonKey(o, "insight");
  vibe::trackSummaryJson(o, r.insight);
  // Here the clip passages sit at the top level as truncated and ranges, while reportJson nests
  // them in a clipped object.
  jsonKey(o, "truncated");
  o += r.clips.truncated ? "true" : "false";
  jsonKey(o, "ranges");
  clipRangesJson(o, r.clips.ranges);
  jsonKey(o, "sections");
  o += '[';
  for (std::size_t i = 0; i < r.sections.size(); ++i) {
    if (i) o += ',';
    o += '{';
    sectionFields(o, r.sections[i]);
    o += '}';
  }
  o += ']';
  jsonKey(o, "spec");
  o += '{';
  jsonKey(o, "rows");
  jsonNumber(o, r.spec.rows);
  jsonKey(o, "cols");
  jsonNumber(o, static_cast<double>(r.spec.cols));
  jsonKey(o, "fpc");
  jsonNumber(o, static_cast<double>(r.spec.fpc));
  jsonKey(o, "fmin");
  jsonNumber(o, r.spec.fmin);
  jsonKey(o, "fmax");
  jsonNumber(o, r.spec.fmax);
  jsonKey(o, "hiU8");
  jsonNumber(o, r.spec.hiU8);
  jsonKey(o, "span");
  jsonNumber(o, r.spec.span);
  o += '}';
  jsonKey(o, "ms");
  jsonNumber(o, r.ms);
  o += '}';
  return o;
}

void insightTextsJson(std::string& o, const InsightTexts& t) {
  // The order of this table is the key order of the object; an InsightTexts member without a row
  // here is left out of the JSON.
  const std::pair<const char*, const std::string*> fields[] = {
      {"status", &t.status},
      {"scope", &t.scope},
      {"harmonyScore", &t.harmonyScore},
      {"harmonyLabel", &t.harmonyLabel},
      {"energyScore", &t.energyScore},
      {"energyLabel", &t.energyLabel},
      {"integrityLabel", &t.integrityLabel},
      {"integrityNote", &t.integrityNote},
      {"responseLabel", &t.responseLabel},
      {"feelings", &t.feelings},
      {"responseReason", &t.responseReason},
      {"rms", &t.rms},
      {"centroid", &t.centroid},
      {"bass", &t.bass},
      {"flux", &t.flux},
      {"shares", &t.shares},
      {"coverage", &t.coverage},
      {"caution", &t.caution},
  };
  o += '{';
  for (const auto& [key, value] : fields) {
    jsonKey(o, key);
    jsonString(o, *value);
  }
  o += '}';
}

namespace {

void pillJson(std::string& o, const Pill& p) {
  o += '{';
  jsonKey(o, "icon");
  jsonString(o, p.icon);
  jsonKey(o, "label");
  jsonString(o, p.label);
  jsonKey(o, "tone");
  jsonString(o, p.tone);
  o += '}';
}

void chipsJson(std::string& o, const std::vector<Chip>& chips) {
  o += '[';
  for (std::size_t i = 0; i < chips.size(); ++i) {
    if (i) o += ',';
    o += '{';
    jsonKey(o, "text");
    jsonString(o, chips[i].text);
    jsonKey(o, "label");
    jsonString(o, chips[i].label);
    jsonKey(o, "at");
    jsonNumber(o, chips[i].at);
    o += '}';
  }
  o += ']';
}

}  // namespace

// Fields follow Verdict's declaration order; mean is NaN when no second is scored, so it comes out
// as the string "NaN".
void verdictJson(std::string& o, const Verdict& v) {
  o += '{';
  jsonKey(o, "harmony");
  pillJson(o, v.harmony);
  jsonKey(o, "integrity");
  pillJson(o, v.integrity);
  jsonKey(o, "mean");
  jsonNumber(o, v.mean);
  jsonKey(o, "scored");
  jsonNumber(o, static_cast<double>(v.scored));
  jsonKey(o, "hero");
  jsonString(o, v.hero);
  jsonKey(o, "heroText");
  jsonString(o, v.heroText);
  jsonKey(o, "sharesNote");
  jsonString(o, v.sharesNote);
  jsonKey(o, "momentsNote");
  jsonString(o, v.momentsNote);
  jsonKey(o, "tensest");
  chipsJson(o, v.tensest);
  jsonKey(o, "calmest");
  chipsJson(o, v.calmest);
  jsonKey(o, "integrityNotes");
  jsonStrings(o, v.integrityNotes);
  jsonKey(o, "exactness");
  jsonString(o, v.exactness);
  jsonKey(o, "clipped");
  chipsJson(o, v.clipped);
  jsonKey(o, "moreClipped");
  jsonString(o, v.moreClipped);
  jsonKey(o, "cancellation");
  jsonString(o, v.cancellation);
  jsonKey(o, "method");
  jsonString(o, v.method);
  o += '}';
}

namespace {

// Same loop as insightTextsJson, with the pairs given inline at each call; the pointed-to strings
// are the caller's locals, which live until the call returns.
void stringFields(std::string& o, std::initializer_list<std::pair<const char*, const std::string*>> fields) {
  o += '{';
  for (const auto& [key, value] : fields) {
    jsonKey(o, key);
    jsonString(o, *value);
  }
  o += '}';
}

}  // namespace

std::string wordsJson(const TrackResult& r, std::string_view label, std::string_view why, std::string_view where) {
  // Seconds and table rows both have one entry per harmony value.
  const std::size_t T = r.sec.harmony.size();
  std::string o = "{\"seconds\":[";
  for (std::size_t k = 0; k < T; ++k) {
    const SecondText d = describe(r, k);
    // Second k floored to m:ss: k = 83 gives "1:23".
    const std::string time = mmss(static_cast<double>(k));
    // A second that describe did not mark ok shows an en dash instead of its harmony.
    const std::string harmony = d.ok ? num(d.h) : "–";
    // The share is printed only when there is a pair: 0.42 reads "42 %" with a no-break space, and
    // an empty pair gives an empty share.
    const std::string share = d.pair.empty() ? "" : pct(d.share);
    // group rounds and separates thousands, so 12345 clipped samples read "12 345".
    const std::string clipped = group(d.clip);
    if (k) o += ',';
    stringFields(o, {{"time", &time}, {"harmony", &harmony}, {"band", &d.band}, {"iv", &d.iv}, {"pair", &d.pair},
                     {"share", &share}, {"clipped", &clipped}});
  }
  o += "],\"sections\":[";
  for (std::size_t i = 0; i < r.sections.size(); ++i) {
    const Section& s = r.sections[i];
    const std::string L = letter(i), start = mmss(s.start), notes = sectionNotes(s, r.a4), band = sectionBand(s);
    // A section without harmony (NaN) shows an en dash.
    const std::string harmony = std::isnan(s.harmony) ? "–" : num(s.harmony);
    if (i) o += ',';
    stringFields(o, {{"letter", &L}, {"start", &start}, {"notes", &notes}, {"band", &band}, {"harmony", &harmony}});
  }
  o += "],\"report\":{";
  jsonKey(o, "insight");
  // Both wordings are sent, insight for playback still under way and insightFinished for playback
  // finished.
  insightTextsJson(o, insightTexts(r, label, false));
  jsonKey(o, "insightFinished");
  insightTextsJson(o, insightTexts(r, label, true));
  jsonKey(o, "announcement");
  jsonString(o, finishedAnnouncement(r));
  jsonKey(o, "verdict");
  verdictJson(o, verdict(r, why));
  jsonKey(o, "closing");
  // The method sentence and the Scanned-in note are joined by one space.
  jsonString(o, std::string(VERDICT_METHOD) + " " + scannedNote(r.ms, where));
  jsonKey(o, "columns");
  o += '[';
  for (std::size_t c = 0; c < std::size(TABLE_COLUMNS); ++c) {
    if (c) o += ',';
    jsonString(o, TABLE_COLUMNS[c]);
  }
  o += ']';
  jsonKey(o, "rows");
  o += '[';
  for (std::size_t k = 0; k < T; ++k) {
    // Rows keep tableRow's grouped numbers; only the CSV writers pass plainNumbers.
    const TableRow row = tableRow(r, k);
    if (k) o += ',';
    o += '[';
    const std::string* cells[] = {&row.time, &row.harmony, &row.band, &row.pitches, &row.pair, &row.clipped};
    for (std::size_t c = 0; c < std::size(cells); ++c) {
      if (c) o += ',';
      jsonString(o, *cells[c]);
    }
    o += ']';
  }
  // Closes the rows array, the report object and the outer object.
  o += "]}}";
  return o;
}

}  // namespace ondaleum::track
