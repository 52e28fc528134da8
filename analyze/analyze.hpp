#pragma once
// One file through `ondaleum analyze`: decode, scan, and the text to print.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "analyze/decode.hpp"
#include "analyze/threads.hpp"
#include "track/scan.hpp"

namespace ondaleum::analyze {

struct ScanOutcome {
  std::optional<track::TrackResult> result;
  std::string error;  // when the scan refused the request
};

// The whole-track scan the page runs, driven to its end in one go. The
// audio's channels are given up (the scan writes the mono mix into the
// first). Spare threads of `budget`, if any, share its stages.
ScanOutcome scanAudio(Decoded& audio, double a4, ThreadBudget* budget = nullptr);

struct FileReport {
  bool ok = false;
  std::string problem;  // the line for standard error when !ok, without newline
  std::string text;     // JSON line or CSV rows, ending in a newline
};

// A file name as messages show it: in double quotes, with quotes,
// backslashes, control bytes and bytes that are not UTF-8 escaped, so that a
// name holding a newline cannot split the message into two lines.
std::string quotedName(std::string_view name);

// "Could not decode "NAME": reason", or the ten-minute message.
std::string problemLine(const std::string& name, const DecodeResult& decoded);

// Told the fraction of a file done, now and then, from the thread reading it.
using Progress = std::function<void(double)>;

// The file read twice in blocks into the same scan (any length, in bounded
// memory); `decoded` says whether the file could be read, and `audio` in it
// has everything but the channels.
ScanOutcome streamAndScan(const std::string& path, double a4, ThreadBudget* budget, DecodeResult& decoded,
                          const Progress& progress = {});

FileReport analyzeFile(const std::string& path, double a4, bool csv, ThreadBudget* budget = nullptr,
                       const Progress& progress = {});

}  // namespace ondaleum::analyze
