#include "track/result_json.hpp"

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


void clipRangeJson(std::string& o, const ClipRange& c) {
  o += '{';
  jsonKey(o, "start");
  jsonNumber(o, c.start);
  jsonKey(o, "end");
  jsonNumber(o, c.end);
  jsonKey(o, "runs");
  jsonNumber(o, static_cast<double>(c.runs));
  jsonKey(o, "longest");
  jsonNumber(o, static_cast<double>(c.longest));
  o += '}';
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
  o += r.lossless ? "true" : "false";
  jsonKey(o, "channels");
  jsonNumber(o, static_cast<double>(r.channels));
  jsonKey(o, "monoLoss");
  jsonNumber(o, r.monoLoss);
  jsonKey(o, "integ");
  integrityJson(o, r.integ);
  jsonKey(o, "insight");
  vibe::trackSummaryJson(o, r.insight);
  jsonKey(o, "truncated");
  o += r.clips.truncated ? "true" : "false";
  jsonKey(o, "ranges");
  o += '[';
  for (std::size_t i = 0; i < r.clips.ranges.size(); ++i) {
    if (i) o += ',';
    clipRangeJson(o, r.clips.ranges[i]);
  }
  o += ']';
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

}  // namespace ondaleum::track
