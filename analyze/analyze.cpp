/*
 * Turns one audio file into the text `ondaleum analyze` prints. streamAndScan hands streamFile a
 * callback that builds a StreamingSink once the decoder knows the audio's facts. The sink lets the
 * decoder write each block straight into a track::StreamScan and reports progress. analyzeFile
 * then picks the record, or an error record, as JSON or CSV, along with a line for standard error.
 * scanAudio is the whole-buffer path: it drives a track::Scan stage by stage, lending it threads
 * borrowed from a ThreadBudget.
 */
#include "analyze/analyze.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>

#include "core/json_text.hpp"
#include "track/report.hpp"
#include "track/insight.hpp"
#include "track/stream_scan.hpp"

namespace ondaleum::analyze {

namespace {

// A finished scan's result, timed from `start`, or why it stopped. The whole
// and the streaming scans answer the same way.
template <class AnyScan>
ScanOutcome outcomeOf(AnyScan& scan, std::chrono::steady_clock::time_point start) {
  ScanOutcome out;
  // An error wins: the result is never read and stays empty.
  if (!scan.error().empty()) {
    out.error = scan.error();
    return out;
  }
  out.result = std::move(scan.result());
  // Measured only now, so the time covers everything since `start`. In streamAndScan that includes
  // the decoding, since `start` is taken before streamFile runs.
  out.result->ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  return out;
}

}  // namespace

ScanOutcome scanAudio(Decoded& audio, double a4, ThreadBudget* budget) {
  const auto start = std::chrono::steady_clock::now();
  track::ScanRequest req;
  req.rate = audio.rate;
  req.a4 = a4;
  req.lossless = audio.lossless;
  req.step = audio.step;
  // Spans over the channels' own storage, so the scan works in place on `audio.channels` rather
  // than on a copy.
  std::vector<std::span<float>> chans;
  for (auto& c : audio.channels) chans.emplace_back(c);
  track::Scan scan(req, std::move(chans));
  // The integrity pass, the mix and the frames split into independent
  // pieces, each stage with the threads spare when it starts.
  auto shareStage = [&] {
    if (!budget) return;
    // Asking for ~0u takes every spare thread. With 3 spare, extra is 3 and the stage runs in 4
    // pieces, the calling thread being the fourth. The threads go back as soon as that stage ends.
    if (const unsigned extra = budget->borrow(~0u)) {
      scan.runStageInPieces(extra + 1, runTogether);
      budget->release(extra);
    }
  };
  // The first stage gets its share before advance is first called.
  shareStage();
  while (const auto point = scan.advance()) {
    // Each point marked forced lends the spare threads out again, with whatever is spare by then.
    if (point->forced) shareStage();
  }
  return outcomeOf(scan, start);
}

namespace {

// Why a file was not analysed, without its name.
std::string whyNot(const DecodeResult& decoded) {
  if (decoded.status == DecodeResult::Status::TooLong) {
    // Rounded up, so that a track just over the limit never reads as 10:00.
    return "This track is " + track::mmss(decoded.duration, track::Mmss::Ceil) +
           " long. Whole-track analysis covers up to 10 minutes.";
  }
  // Any other status carries its reason from the decoder.
  return decoded.reason;
}

}  // namespace

std::string quotedName(std::string_view name) {
  std::string out = "\"";
  for (std::size_t i = 0; i < name.size(); ++i) {
    const auto u = static_cast<unsigned char>(name[i]);
    char buf[8];
    // The common escapes get their short forms before the generic \xNN below.
    switch (name[i]) {
      case '"': out += "\\\""; continue;
      case '\\': out += "\\\\"; continue;
      case '\n': out += "\\n"; continue;
      case '\r': out += "\\r"; continue;
      case '\t': out += "\\t"; continue;
      default: break;
    }
    // The remaining control bytes and DEL become \xNN: byte 0x1b prints as \x1b. buf's 8 bytes
    // hold those four characters and the terminator.
    if (u < 0x20 || u == 0x7f) {
      std::snprintf(buf, sizeof buf, "\\x%02x", u);
      out += buf;
      continue;
    }
    // Well-formed UTF-8 as it is; any other byte as \xNN.
    const std::size_t n = core::utf8Length(name, i);
    // A count of 0 marks a byte that does not start a well-formed sequence, so only that byte is
    // escaped and the next byte is tried afresh.
    if (n == 0) {
      std::snprintf(buf, sizeof buf, "\\x%02x", u);
      out += buf;
      continue;
    }
    out.append(name.substr(i, n));
    // Minus one because the loop adds one. A two-byte character at i = 3 copies bytes 3 and 4, and
    // the next pass starts at 5.
    i += n - 1;
  }
  return out + "\"";
}

std::string problemLine(const std::string& name, const DecodeResult& decoded) {
  // The too-long message stands without the "Could not decode" prefix.
  if (decoded.status == DecodeResult::Status::TooLong) return quotedName(name) + ": " + whyNot(decoded);
  return "Could not decode " + quotedName(name) + ": " + decoded.reason;
}

namespace {

// The scan of a file read twice in blocks, fed as the decoder reads.
class StreamingSink : public SampleSink {
 public:
  // The frame count reaches the scan only for lossless audio; lossy audio passes 0.
  StreamingSink(const AudioFacts& facts, double a4, ThreadBudget* budget, const Progress& progress)
      : scan_(request(facts, a4), facts.channels, threads(budget), track::StreamScan::kChunk,
              facts.lossless ? facts.frames : 0),
        frames_(facts.frames),
        progress_(progress) {}

  // The decoder writes each block straight into the scan's own buffers, with no copy in between.
  std::span<const std::span<float>> space() override { return scan_.space(); }
  void wrote(std::size_t n) override {
    scan_.wrote(n);
    if (!progress_) return;
    // The stages go along with the first reading; the second, when there
    // is one, reads only where runs may lie.
    if (scan_.scansFirstReading()) {
      if (scan_.reading() == 1) {
        // A first reading at position 5000 of 10000 frames reports 0.5. In this mode a second
        // reading reports nothing.
        progress_(std::min(1.0, static_cast<double>(scan_.position()) / static_cast<double>(frames_)));
      }
      return;
    }
    // Half the work is each reading.
    if (scan_.reading() == 1 && frames_ > 0) {
      // Position 5000 of 10000 reports 0.25 here, as the first half of the work.
      progress_(0.5 * std::min(1.0, static_cast<double>(scan_.position()) / static_cast<double>(frames_)));
    } else if (scan_.reading() == 2 && scan_.length() > 0) {
      // Position 300 of a length of 1200 reports 0.5 + 0.125 = 0.625.
      progress_(0.5 + 0.5 * static_cast<double>(scan_.position()) / static_cast<double>(scan_.length()));
    }
  }
  bool endReading() override { return scan_.endReading(); }
  // A skip is offered only for the scan's current position. Any other position comes back
  // unchanged, and readInto seeks only when the answer is past where it stands.
  std::size_t wanted(std::size_t at) override { return at == scan_.position() ? scan_.wanted() : at; }
  void skipTo(std::size_t at) override { scan_.skipTo(at); }
  track::StreamScan& scan() { return scan_; }

 private:
  static track::ScanRequest request(const AudioFacts& facts, double a4) {
    track::ScanRequest req;
    req.rate = facts.rate;
    req.a4 = a4;
    req.lossless = facts.lossless;
    req.step = facts.step;
    return req;
  }
  static track::SpareThreads threads(ThreadBudget* budget) {
    if (!budget) return {};
    // The lambdas hold the raw pointer, so the budget must outlive the scan.
    return {[budget](unsigned most) { return budget->borrow(most); }, [budget](unsigned n) { budget->release(n); },
            runTogether};
  }

  track::StreamScan scan_;
  std::size_t frames_;
  Progress progress_;
};

}  // namespace

ScanOutcome streamAndScan(const std::string& path, double a4, ThreadBudget* budget, DecodeResult& decoded,
                          const Progress& progress) {
  const auto start = std::chrono::steady_clock::now();
  std::unique_ptr<StreamingSink> sink;
  decoded = streamFile(path, [&](const AudioFacts& facts) -> SampleSink* {
    // A null sink makes streamOpen report "no audio channels".
    if (facts.channels == 0) return nullptr;
    sink = std::make_unique<StreamingSink>(facts, a4, budget, progress);
    return sink.get();
  });
  // Both the result and the error are empty here; callers read `decoded` first.
  if (decoded.status != DecodeResult::Status::Ok) return {};
  // streamOpen reaches Ok only after the callback returned a sink, so `sink` is set.
  return outcomeOf(sink->scan(), start);
}

FileReport analyzeFile(const std::string& path, double a4, bool csv, ThreadBudget* budget, const Progress& progress) {
  FileReport out;
  DecodeResult decoded;
  ScanOutcome scanned = streamAndScan(path, a4, budget, decoded, progress);
  std::string error;
  if (decoded.status != DecodeResult::Status::Ok) {
    out.problem = problemLine(path, decoded);
    error = whyNot(decoded);
  } else {
    const std::string format = decoded.audio.format;
    const bool lossless = decoded.audio.lossless;
    if (scanned.result) {
      out.ok = true;
      // A lossless file gets an empty label.
      const track::FileFacts facts{path, format, lossless ? "" : "lossy"};
      out.text = csv ? track::reportCsv(path, *scanned.result) : track::reportJson(facts, *scanned.result) + "\n";
      return out;
    }
    out.problem = "Could not analyse " + quotedName(path) + ": " + scanned.error;
    error = scanned.error;
  }
  // Failed files still print a record in the chosen format, so every input has output.
  out.text = csv ? track::errorCsv(path, error) : track::errorJson(path, error) + "\n";
  return out;
}

}  // namespace ondaleum::analyze
