#include "track/stream_scan.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/integrity.hpp"

namespace ondaleum::track {
namespace {

// What a window must hold besides a chunk of new samples: the samples the
// stages still need from before it, at most one outline bin, one second
// and one frame (with a hop of slack).
std::size_t windowSlack(std::size_t L, double rate, const ScanConstants& k) {
  const auto EB = static_cast<std::size_t>(std::max(1, k.envBins));
  const std::size_t bin = L / EB + 1;
  const auto second = static_cast<std::size_t>(std::ceil(rate)) + 1;
  return bin + second + 2 * static_cast<std::size_t>(std::max(0, k.N)) + 4096;
}

}  // namespace

StreamScan::StreamScan(const ScanRequest& req, std::size_t channels, SpareThreads threads, std::size_t chunk,
                       std::size_t knownLength)
    : req_(req),
      C_(channels),
      threads_(std::move(threads)),
      k_(req.k),
      chunk_(std::max(core::IntegrityScanner::kStretch, chunk - chunk % core::IntegrityScanner::kStretch)) {
  begin(knownLength);
}

void StreamScan::begin(std::size_t known) {
  // The window's size is only known once the length is; the scan's ring
  // of spectra is sized for the window of a day-long recording (longer
  // ones only wait for seconds to finish more often).
  scan_.emplace(req_, C_, chunk_ + windowSlack(static_cast<std::size_t>(std::max(0.0, req_.rate) * 86400), req_.rate, k_));
  reading_ = 1;
  base_ = 0;
  filled_ = 0;
  measured_ = 0;
  known_ = known;
  ahead_ = known > 0 && scan_->error().empty();
  capacity_ = chunk_;
  if (ahead_) {
    scan_->knownLength(known);
    scan_->setSpill(scratchFileSpill(scan_->spectrumBins()));
    capacity_ = chunk_ + windowSlack(known, req_.rate, k_);
  }
  buf_.assign(C_, std::vector<float>(capacity_));
}

std::span<const std::span<float>> StreamScan::space() {
  // Every window ends on a multiple of the chunk (or the recording's end).
  const std::size_t room = std::min(capacity_ - filled_, chunk_ - position() % chunk_);
  space_.clear();
  for (auto& b : buf_) space_.emplace_back(b.data() + filled_, room);
  return space_;
}

std::size_t StreamScan::parts(unsigned& borrowed) {
  borrowed = threads_.borrow ? threads_.borrow(~0u) : 0;
  return std::size_t{1} + borrowed;
}

void StreamScan::measureFilled(bool last) {
  std::vector<std::span<const float>> block;
  for (const auto& b : buf_) block.emplace_back(b.data(), filled_);
  unsigned borrowed = 0;
  const std::size_t p = parts(borrowed);
  scan_->measure(block, last, p, threads_.runAll);
  if (threads_.release) threads_.release(borrowed);
  base_ += filled_;
  filled_ = 0;
}

// Every channel keeps its samples from `keep` on; those that only channel
// 0 still needs (from `others` on, for the rest) are not moved in the others.
void StreamScan::dropBefore(std::size_t keep, std::size_t others) {
  const std::size_t drop = keep - base_;
  if (drop == 0) return;
  const std::size_t from = std::clamp(others, keep, base_ + filled_) - base_;
  for (std::size_t c = 0; c < buf_.size(); ++c) {
    const std::size_t at = c == 0 ? drop : from;
    float* b = buf_[c].data();
    std::memmove(b + (at - drop), b + at, (filled_ - at) * sizeof(float));
  }
  base_ = keep;
  filled_ -= drop;
}

void StreamScan::scanFilled() {
  std::vector<std::span<float>> window;
  for (auto& b : buf_) window.emplace_back(b.data(), filled_);
  unsigned borrowed = 0;
  const std::size_t p = parts(borrowed);
  scan_->scanWindow(window, base_, p, threads_.runAll);
  if (threads_.release) threads_.release(borrowed);
  // Drop what no stage needs any more.
  dropBefore(std::clamp(scan_->keepFrom(), base_, base_ + filled_), scan_->keepOthersFrom());
}

// First reading of a recording of known length: the new samples (whole
// stretches until the last) go through the integrity's first pass, then
// every stage but the run search goes as far as they allow, mixing over
// channel 0 only what the first pass has read.
void StreamScan::measureAndScan(bool last) {
  std::size_t n = base_ + filled_ - measured_;
  if (!last) n -= n % core::IntegrityScanner::kStretch;
  unsigned borrowed = 0;
  std::size_t p = parts(borrowed);
  if (n > 0 || last) {
    std::vector<std::span<const float>> block;
    for (const auto& b : buf_) block.emplace_back(b.data() + (measured_ - base_), n);
    scan_->measure(block, last, p, threads_.runAll);
    measured_ += n;
  }
  if (measured_ > base_) {
    std::vector<std::span<float>> window;
    for (auto& b : buf_) window.emplace_back(b.data(), measured_ - base_);
    scan_->scanWindow(window, base_, p, threads_.runAll);
    dropBefore(std::clamp(scan_->keepFrom(), base_, measured_), scan_->keepOthersFrom());
  }
  if (threads_.release) threads_.release(borrowed);
}

// Second reading of a recording of known length: the run search alone.
void StreamScan::runsFilled() {
  if (filled_ == 0) return;
  std::vector<std::span<float>> window;
  for (auto& b : buf_) window.emplace_back(b.data(), filled_);
  scan_->runWindow(window, base_);
  base_ += filled_;
  filled_ = 0;
}

std::size_t StreamScan::wanted() {
  constexpr std::size_t B = core::IntegrityScanner::kRunBlock;
  const std::size_t at = position();
  if (reading_ != 2 || !ahead_ || at % B != 0 || at >= known_) return at;
  // Up to the next block where a run may lie, but never past the last
  // block (reading it ends the runs still open), and less the block
  // before, which ends the runs open before the gap.
  std::size_t to = std::min(scan_->nextRunSample(at), (known_ - 1) / B * B);
  to = to >= at + B ? to - B : at;
  // A seek costs more than reading a few blocks.
  return to >= at + core::IntegrityScanner::kStretch ? to : at;
}

void StreamScan::skipTo(std::size_t at) {
  if (reading_ != 2 || !ahead_ || at <= position()) return;
  runsFilled();
  base_ = at;
}

void StreamScan::wrote(std::size_t n) {
  filled_ += std::min(n, capacity_ - filled_);
  if (position() % chunk_ != 0 && filled_ < capacity_) return;
  if (reading_ == 1) {
    if (ahead_) {
      measureAndScan(false);
    } else {
      measureFilled(false);
    }
  } else if (reading_ == 2) {
    if (ahead_) {
      runsFilled();
    } else {
      scanFilled();
    }
  }
  // A window the stages cannot move on from (never expected: its room
  // covers what they can hold back) grows rather than stalls.
  if (reading_ < 3 && filled_ == capacity_) {
    capacity_ += chunk_;
    for (auto& b : buf_) b.resize(capacity_);
  }
}

bool StreamScan::endReading() {
  if (reading_ == 1 && ahead_) {
    measureAndScan(true);
    if (!scan_->error().empty()) {
      reading_ = 3;
      return false;
    }
    // The header promised another length: the usual two readings instead.
    if (measured_ != known_) {
      begin(0);
      return true;
    }
    reading_ = 2;
    base_ = 0;
    filled_ = 0;
    capacity_ = chunk_;
    buf_.assign(C_, std::vector<float>(capacity_));
    // The runs were found in the first reading, or no sample comes near
    // full scale: nothing to read again.
    if (scan_->runsFound() || scan_->nextRunSample(0) >= known_) return endReading();
    return true;
  }
  if (reading_ == 1) {
    measureFilled(true);
    scan_->setSpill(scratchFileSpill(scan_->spectrumBins()));
    reading_ = 2;
    base_ = 0;
    filled_ = 0;
    capacity_ = chunk_ + windowSlack(scan_->length(), scan_->result().rate, k_);
    buf_.assign(C_, std::vector<float>(capacity_));
    if (!scan_->error().empty()) reading_ = 3;
    return reading_ == 2;
  }
  if (reading_ == 2) {
    if (ahead_) {
      runsFilled();
    } else if (filled_ > 0) {
      scanFilled();
    }
    scan_->finishWindows();
    reading_ = 3;
    buf_.clear();
  }
  return false;
}

}  // namespace ondaleum::track
