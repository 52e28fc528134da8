#pragma once
// The whole-track scan of a recording that is read rather than held: the
// reader decodes it twice, block by block, into the space this driver
// offers. The first reading gives the integrity's whole-file figures (the
// peak that decides what counts as clipped, the DC offset, the channels'
// correlation); the second feeds the scan's stages a window at a time
// (flat runs, mix and loudness, frames, per-second records), and the close
// makes the sections from the per-second arrays. Memory stays bounded by
// the window, whatever the length; the result is, to the bit, the one
// Scan gives for the same samples held whole.
//
// When the length is known before the first reading (an uncompressed or
// lossless file whose header counts its frames), the stages go along with
// the first reading, and the second is left only the run search, which
// needs the first reading's peak: a reader that can seek then reads just
// the blocks that reach it (wanted(), skipTo()), and none at all when no
// sample comes near full scale. Should the reading not give that many
// samples, the scan starts over the usual way.

#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "track/scan.hpp"

namespace ondaleum::track {

// Threads a scan may borrow: borrow(most) lends up to `most` (perhaps none),
// release(n) gives them back, runAll runs tasks together.
struct SpareThreads {
  std::function<unsigned(unsigned)> borrow;
  std::function<void(unsigned)> release;
  Scan::RunAll runAll;
};

class StreamScan {
 public:
  // Samples each reading hands over at a time (a whole number of the
  // integrity's stretches).
  static constexpr std::size_t kChunk = std::size_t{1} << 16;

  // chunk: kChunk, or another whole number of the integrity's stretches.
  // knownLength: the samples per channel the header promises, 0 if unknown.
  StreamScan(const ScanRequest& req, std::size_t channels, SpareThreads threads = {}, std::size_t chunk = kChunk,
             std::size_t knownLength = 0);

  // Room for the next samples: one span per channel, all of one length.
  std::span<const std::span<float>> space();
  // The first n samples of each span of space() now hold the next samples.
  void wrote(std::size_t n);
  // The reading has come to the recording's end. Returns whether another
  // reading, from the start, is wanted; when not, the result is complete.
  bool endReading();

  // The first sample of the current reading still needed, position() or
  // later: a reader that can seek exactly may move there, and say so with
  // skipTo().
  std::size_t wanted();
  // The reader has moved on to sample `at` (≤ wanted()) without handing over
  // the samples before it.
  void skipTo(std::size_t at);

  // 1 or 2 while reading, 3 when done.
  int reading() const { return reading_; }
  // Whether the stages go along with the first reading (knownLength).
  bool scansFirstReading() const { return ahead_; }
  std::size_t length() const { return scan_->length(); }
  // Samples of the current reading handed over so far.
  std::size_t position() const { return base_ + filled_; }

  const std::string& error() const { return scan_->error(); }
  TrackResult& result() { return scan_->result(); }

 private:
  void measureFilled(bool last);
  void scanFilled();
  void measureAndScan(bool last);
  void runsFilled();
  void dropBefore(std::size_t keep, std::size_t others);
  void begin(std::size_t known);
  std::size_t parts(unsigned& borrowed);

  ScanRequest req_;
  std::optional<Scan> scan_;
  std::size_t C_;
  SpareThreads threads_;
  ScanConstants k_;
  std::size_t chunk_;
  int reading_ = 1;
  std::size_t capacity_;
  std::vector<std::vector<float>> buf_;
  std::vector<std::span<float>> space_;
  std::size_t base_ = 0;    // sample of the file at buf_[c][0]
  std::size_t filled_ = 0;  // samples in buf_[c]
  bool ahead_ = false;      // the stages go along with the first reading
  std::size_t known_ = 0;   // the length promised, when ahead_
  std::size_t measured_ = 0;  // first reading: samples through measure() so far
};

}  // namespace ondaleum::track
