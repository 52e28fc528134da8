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

StreamScan::StreamScan(const ScanRequest& req, std::size_t channels, SpareThreads threads, std::size_t chunk)
    // The window's size is only known once the length is; the scan's ring
    // of spectra is sized for the window of a day-long recording (longer
    // ones only wait for seconds to finish more often).
    : scan_(req, channels, chunk + windowSlack(static_cast<std::size_t>(std::max(0.0, req.rate) * 86400), req.rate, req.k)),
      C_(channels),
      threads_(std::move(threads)),
      k_(req.k),
      chunk_(std::max(core::IntegrityScanner::kStretch, chunk - chunk % core::IntegrityScanner::kStretch)),
      capacity_(chunk_),
      buf_(channels, std::vector<float>(chunk_)) {}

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
  scan_.measure(block, last, p, threads_.runAll);
  if (threads_.release) threads_.release(borrowed);
  base_ += filled_;
  filled_ = 0;
}

void StreamScan::scanFilled() {
  std::vector<std::span<float>> window;
  for (auto& b : buf_) window.emplace_back(b.data(), filled_);
  unsigned borrowed = 0;
  const std::size_t p = parts(borrowed);
  scan_.scanWindow(window, base_, p, threads_.runAll);
  if (threads_.release) threads_.release(borrowed);
  // Drop what no stage needs any more.
  const std::size_t keep = std::clamp(scan_.keepFrom(), base_, base_ + filled_);
  const std::size_t drop = keep - base_;
  if (drop > 0) {
    for (auto& b : buf_) std::memmove(b.data(), b.data() + drop, (filled_ - drop) * sizeof(float));
    base_ = keep;
    filled_ -= drop;
  }
}

void StreamScan::wrote(std::size_t n) {
  filled_ += std::min(n, capacity_ - filled_);
  if (position() % chunk_ != 0 && filled_ < capacity_) return;
  if (reading_ == 1) {
    measureFilled(false);
  } else if (reading_ == 2) {
    scanFilled();
    // A window the stages cannot move on from (never expected: its room
    // covers what they can hold back) grows rather than stalls.
    if (filled_ == capacity_) {
      capacity_ += chunk_;
      for (auto& b : buf_) b.resize(capacity_);
    }
  }
}

void StreamScan::endReading() {
  if (reading_ == 1) {
    measureFilled(true);
    scan_.setSpill(scratchFileSpill(scan_.spectrumBins()));
    reading_ = 2;
    base_ = 0;
    filled_ = 0;
    capacity_ = chunk_ + windowSlack(scan_.length(), scan_.result().rate, k_);
    for (auto& b : buf_) b.assign(capacity_, 0.0f);
    if (!scan_.error().empty()) reading_ = 3;
  } else if (reading_ == 2) {
    if (filled_ > 0) scanFilled();
    scan_.finishWindows();
    reading_ = 3;
    buf_.clear();
  }
}

}  // namespace ondaleum::track
