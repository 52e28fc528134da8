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

#include <cstddef>
#include <functional>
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
  static constexpr std::size_t kChunk = std::size_t{1} << 18;

  // chunk: kChunk, or another whole number of the integrity's stretches.
  StreamScan(const ScanRequest& req, std::size_t channels, SpareThreads threads = {}, std::size_t chunk = kChunk);

  // Room for the next samples: one span per channel, all of one length.
  std::span<const std::span<float>> space();
  // The first n samples of each span of space() now hold the next samples.
  void wrote(std::size_t n);
  // The reading has come to the recording's end. After the first reading
  // the length is known; after the second the result is complete.
  void endReading();

  // 1 or 2 while reading, 3 when done.
  int reading() const { return reading_; }
  std::size_t length() const { return scan_.length(); }
  // Samples of the current reading handed over so far.
  std::size_t position() const { return base_ + filled_; }

  const std::string& error() const { return scan_.error(); }
  TrackResult& result() { return scan_.result(); }

 private:
  void measureFilled(bool last);
  void scanFilled();
  std::size_t parts(unsigned& borrowed);

  Scan scan_;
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
};

}  // namespace ondaleum::track
