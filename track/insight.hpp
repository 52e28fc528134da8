#pragma once
// The track result in words: the text builders the
// track panel shares between its charts, verdict, gallery and table, the
// overall sound insight, and the verdict. Pure functions of the result, so
// the panel (through core.wasm) and `ondaleum analyze` word a track alike.
// Texts are UTF-8; "–" is an en dash, "−" U+2212, group() and pct() put a
// no-break space (U+00A0) where the page does.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/interval.hpp"
#include "track/scan.hpp"

namespace ondaleum::track {

enum class Mmss { Floor, Round, Ceil };

// "m:ss" of max(0, ⌊t + 1e-6⌋), round(t + 1e-6) or ⌈t − 1e-6⌉.
std::string mmss(double t, Mmss how = Mmss::Floor);
// round(n) with thousands separated by a no-break space.
std::string group(double n);
// round(100·v), a no-break space, "%".
std::string pct(double v);
// round(v), a negative value with U+2212.
std::string num(double v);
// rate/1000 with one decimal, a trailing ".0" dropped.
std::string khz(double rate);
// The i-th capital letter from "A".
std::string letter(std::size_t i);
// The note name with octave nearest to f for the reference a4.
std::string noteOf(double f, double a4);
// The interval of INTERVALS with that semitone count, if any.
const core::Interval* ivOf(int semis);

struct PitchEntry {
  int pc;
  double f;  // 0 = none found
};
// (pitch class, frequency) ordered by frequency, lowest first; an entry
// without a frequency compares equal to every other (stable order).
std::vector<PitchEntry> byPitch(const std::vector<int>& pcs, const std::vector<double>& pf);
// "C E G", or for two classes "C–G (P5 3:2)".
std::string ivText(const std::vector<int>& pcs, const std::vector<double>& pf);
// "A4 (4.8 Hz apart)", "C♯4–D4 minor 2nd", or "" unless 0 < lo < hi.
std::string pairText(double lo, double hi, double a4);

// The description of one second of a result.
struct SecondText {
  double h = 0;  // harmony, NaN when not scored
  bool ok = false;
  std::string band;  // harmony band label when ok
  std::vector<int> pcs;
  std::vector<double> pf;
  std::string iv;    // ivText(pcs, pf)
  std::string pair;  // roughest pair when ok and its share > 0, else ""
  double share = 0;
  std::uint32_t clip = 0;
};
SecondText describe(const TrackResult& r, std::size_t k);

// "C4 · G4 · P5": a section's notes.
std::string sectionNotes(const Section& s, double a4);

// The cells of the track table's row for second k: Time, Harmony, Band,
// Pitches / interval, Roughest pair (share), Clipped samples. With
// plainNumbers the clipped count has no thousands separator (for CSV).
struct TableRow {
  std::string time, harmony, band, pitches, pair, clipped;
};
inline constexpr std::string_view TABLE_COLUMNS[6] = {"Time", "Harmony", "Band", "Pitches / interval",
                                                      "Roughest pair (share)", "Clipped samples"};
TableRow tableRow(const TrackResult& r, std::size_t k, bool plainNumbers = false);

// The harmony band label of a section, or "Silent" when it has no harmony.
std::string sectionBand(const Section& s);

// Mono cancellation: more than one channel and monoLoss < 0.1.
bool monoCancellation(const TrackResult& r);

// The overall sound insight block.
struct InsightTexts {
  std::string status, scope;
  std::string harmonyScore, harmonyLabel;
  std::string energyScore, energyLabel;
  std::string integrityLabel, integrityNote;
  std::string responseLabel, feelings, responseReason;
  std::string rms, centroid, bass, flux, shares, coverage;
  std::string caution;
};
// label: the track's name ("" for "Your track"); finished: playback finished.
InsightTexts insightTexts(const TrackResult& r, std::string_view label, bool finished = false);

struct Pill {
  std::string icon, label, tone;
};
struct Chip {
  std::string text, label;
  double at = 0;  // s, where playing starts
};

extern const char* const VERDICT_LOSSY;
extern const char* const VERDICT_RESAMPLED;
extern const char* const VERDICT_METHOD;

// The verdict that heads the report, without the closing "Scanned in…"
// sentence (see scannedNote). why: "", "lossy" or "resampled".
struct Verdict {
  Pill harmony, integrity;
  double mean = 0;    // loudness-weighted track harmony, NaN when none
  std::size_t scored = 0;  // seconds with a harmony value
  std::string hero;   // round(mean) or "–"
  std::string heroText;  // "/ 100 track harmony · range 27–90"
  std::string sharesNote;  // "" when no second is scored
  std::string momentsNote;  // the "within 5 points" note, else ""
  std::vector<Chip> tensest, calmest;
  std::vector<std::string> integrityNotes;  // flags, or the all-clear
  std::string exactness;  // LOSSY or RESAMPLED when the check was not exact
  std::vector<Chip> clipped;  // the first six passages
  std::string moreClipped;  // "…and N more clipped passages…" or ""
  std::string cancellation;  // the mono-cancellation note or ""
  std::string method;  // VERDICT_METHOD
};
Verdict verdict(const TrackResult& r, std::string_view why);

// What is announced when playback of the track reached its natural end and
// the insight block opens.
std::string finishedAnnouncement(const TrackResult& r);

// The gallery card of section i: its title, caption and accessible label.
// What the still showed is known only once it is drawn: plate is "" before
// that, "blank" for a plate with no energy, else the symmetry label ("D4").
struct CardText {
  std::string title, caption, label;
};
CardText cardText(const Section& s, std::size_t i, std::string_view plate);

// VERDICT_METHOD's closing "Scanned in 1.2 s, <where>." (the page says
// "in your browser").
std::string scannedNote(double ms, std::string_view where);

}  // namespace ondaleum::track
