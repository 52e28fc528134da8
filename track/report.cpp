/*
 * Writes a scanned file as one JSON Lines record or as CSV rows. reportJson reuses result_json's
 * writers for integrity, clip ranges and sections, and insight's builders for the texts, verdict
 * and section words. Every CSV writer goes through tableRow with plain numbers and quotes each
 * cell with csvField. reportCsv and errorCsv rows have csvHeader's eight fields: file, the six
 * table cells and Error.
 */
#include "track/report.hpp"

#include <iterator>

#include "core/json_text.hpp"
#include "track/insight.hpp"
#include "track/result_json.hpp"
#include "vibe/summary_json.hpp"

namespace ondaleum::track {

using core::jsonKey;
using core::jsonNumber;
using core::jsonString;

namespace {

// Second s's entries of a 4-per-second list, up to the first −1 class.
template <typename T>
void perSecondLists(std::string& o, const TrackResult& r, const std::vector<T>& v) {
  o += '[';
  // The number of seconds is taken from the harmony array, not from r.T.
  const std::size_t T_ = r.sec.harmony.size();
  for (std::size_t s = 0; s < T_; ++s) {
    if (s) o += ',';
    o += '[';
    // Second s owns the four slots from 4·s; the loop stops at the first slot whose class in
    // r.sec.pc is negative or past its end, so a second's pf and pw lists match its pcs list in
    // length. Example: classes {7, 0, −1, −1} give two entries.
    for (std::size_t j = 0; j < 4 && 4 * s + j < r.sec.pc.size() && r.sec.pc[4 * s + j] >= 0; ++j) {
      if (j) o += ',';
      jsonNumber(o, static_cast<double>(v[4 * s + j]));
    }
    o += ']';
  }
  o += ']';
}

}  // namespace

std::string reportJson(const FileFacts& facts, const TrackResult& r) {
  std::string o = "{";
  jsonKey(o, "version");
  jsonNumber(o, kRecordVersion);
  jsonKey(o, "file");
  jsonString(o, facts.file);
  jsonKey(o, "format");
  jsonString(o, facts.format);
  jsonKey(o, "duration");
  jsonNumber(o, r.duration);
  jsonKey(o, "rate");
  jsonNumber(o, r.rate);
  jsonKey(o, "channels");
  jsonNumber(o, static_cast<double>(r.channels));
  jsonKey(o, "lossless");
  o += r.lossless ? "true" : "false";
  jsonKey(o, "why");
  jsonString(o, facts.why);
  jsonKey(o, "a4");
  jsonNumber(o, r.a4);
  jsonKey(o, "monoLoss");
  jsonNumber(o, r.monoLoss);
  jsonKey(o, "integrity");
  integrityJson(o, r.integ);
  jsonKey(o, "clipped");
  o += '{';
  jsonKey(o, "truncated");
  o += r.clips.truncated ? "true" : "false";
  jsonKey(o, "ranges");
  clipRangesJson(o, r.clips.ranges);
  o += '}';
  jsonKey(o, "insight");
  vibe::trackSummaryJson(o, r.insight);
  jsonKey(o, "texts");
  // The texts use facts.file as the track label and the wording for playback not finished.
  insightTextsJson(o, insightTexts(r, facts.file));
  jsonKey(o, "verdict");
  verdictJson(o, verdict(r, facts.why));
  jsonKey(o, "sections");
  o += '[';
  for (std::size_t i = 0; i < r.sections.size(); ++i) {
    const Section& s = r.sections[i];
    if (i) o += ',';
    o += '{';
    // sectionFields leaves the object open, so letter, band and notes follow its keys.
    sectionFields(o, s);
    jsonKey(o, "letter");
    jsonString(o, letter(i));
    jsonKey(o, "band");
    jsonString(o, sectionBand(s));
    jsonKey(o, "notes");
    jsonString(o, sectionNotes(s, r.a4));
    o += '}';
  }
  o += ']';
  jsonKey(o, "seconds");
  o += '{';
  jsonKey(o, "T");
  jsonNumber(o, static_cast<double>(r.T));
  jsonKey(o, "harmony");
  jsonArray(o, r.sec.harmony);
  jsonKey(o, "rough");
  jsonArray(o, r.sec.rough);
  jsonKey(o, "rmsDb");
  jsonArray(o, r.sec.rmsDb);
  jsonKey(o, "pcs");
  perSecondLists(o, r, r.sec.pc);
  jsonKey(o, "pf");
  perSecondLists(o, r, r.sec.pf);
  jsonKey(o, "pw");
  perSecondLists(o, r, r.sec.pw);
  jsonKey(o, "rLo");
  jsonArray(o, r.sec.rLo);
  jsonKey(o, "rHi");
  jsonArray(o, r.sec.rHi);
  jsonKey(o, "rShare");
  jsonArray(o, r.sec.rShare);
  jsonKey(o, "clip");
  jsonArray(o, r.sec.clip);
  jsonKey(o, "run");
  jsonArray(o, r.sec.run);
  o += '}';
  jsonKey(o, "ms");
  jsonNumber(o, r.ms);
  o += '}';
  return o;
}

std::string errorJson(std::string_view file, std::string_view error) {
  std::string o = "{";
  jsonKey(o, "file");
  jsonString(o, file);
  jsonKey(o, "error");
  jsonString(o, error);
  o += '}';
  return o;
}

std::string csvField(std::string_view s) {
  // Only a comma, double quote, CR or LF forces quoting; anything else, leading spaces included,
  // is copied as is.
  if (s.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(s);
  std::string out = "\"";
  for (const char c : s) {
    // A quote is doubled inside the quoted field: a"b becomes "a""b".
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

std::string csvHeader() {
  std::string h = "file";
  for (const std::string_view c : TABLE_COLUMNS) h += "," + csvField(c);
  return h + ",Error\n";
}

std::string reportCsv(std::string_view file, const TrackResult& r) {
  std::string out;
  const std::string name = csvField(file);
  for (std::size_t k = 0; k < r.sec.harmony.size(); ++k) {
    const TableRow row = tableRow(r, k, true);
    out += name;
    for (const std::string* cell : {&row.time, &row.harmony, &row.band, &row.pitches, &row.pair, &row.clipped}) {
      out += ',';
      out += csvField(*cell);
    }
    // The trailing comma leaves the Error cell empty, so the row has all eight header fields.
    out += ",\n";
  }
  return out;
}

// The panel's own table, so it has neither a file column nor an Error column; the header and each
// row list the cells in TABLE_COLUMNS order.
std::string tableCsv(const TrackResult& r) {
  std::string out;
  for (std::size_t c = 0; c < std::size(TABLE_COLUMNS); ++c) {
    if (c) out += ',';
    out += csvField(TABLE_COLUMNS[c]);
  }
  out += '\n';
  for (std::size_t k = 0; k < r.sec.harmony.size(); ++k) {
    const TableRow row = tableRow(r, k, true);
    bool first = true;
    for (const std::string* cell : {&row.time, &row.harmony, &row.band, &row.pitches, &row.pair, &row.clipped}) {
      if (!first) out += ',';
      first = false;
      out += csvField(*cell);
    }
    out += '\n';
  }
  return out;
}

std::string errorCsv(std::string_view file, std::string_view error) {
  // Seven commas leave the six table cells empty, so the error lands in the eighth field, under
  // Error.
  return csvField(file) + ",,,,,,," + csvField(error) + "\n";
}

}  // namespace ondaleum::track
