#pragma once
// A scanned file as a record: the JSON Lines record `ondaleum analyze`
// prints and the track panel saves, and the per-second table as CSV. One
// schema for both, so a saved analysis and the command line's compare.

#include <string>
#include <string_view>

#include "track/scan.hpp"

namespace ondaleum::track {

struct FileFacts {
  std::string_view file;    // as given on the command line
  std::string_view format;  // "WAV", "FLAC", …
  std::string_view why;     // "" exact clip check, "lossy"
};

// The record's schema; raised whenever a field changes meaning or goes.
inline constexpr int kRecordVersion = 1;

// One line, without its newline:
// {version, file, format, duration, rate, channels, lossless, why, monoLoss,
//  integrity: {level, flags, peakDb, corr}, clipped: {truncated, ranges},
//  insight: the whole-track summary, texts: the insight block's texts,
//  verdict, sections: [{start, end, letter, harmony, band, notes, pcs, pf, f, a}],
//  seconds: {T, harmony, rough, rmsDb, pcs, pf, pw, rLo, rHi, rShare, clip, run}, ms}
// seconds.pcs/pf/pw hold one list per second; non-finite numbers are the
// strings "NaN", "Infinity", "-Infinity".
std::string reportJson(const FileFacts& facts, const TrackResult& r);

// {"file": …, "error": …}
std::string errorJson(std::string_view file, std::string_view error);

// The table's header line: file, the panel's six columns, and "Error".
std::string csvHeader();
// One row per second (each ending in a newline).
std::string reportCsv(std::string_view file, const TrackResult& r);
// One row naming the file and the error.
std::string errorCsv(std::string_view file, std::string_view error);

// The track panel's table as CSV: its six columns, one row per second,
// clipped counts as plain numbers.
std::string tableCsv(const TrackResult& r);

// A CSV field, quoted when it holds a comma, quote or line break.
std::string csvField(std::string_view s);

}  // namespace ondaleum::track
