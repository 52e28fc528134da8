/*
 * Keeps band rows in a fixed ring whose times and levels sit in parallel arrays under the same
 * slot index, read oldest first through slot. push first resynchronises on the source key and on
 * time jumps. It then rejects unavailable snapshots, repeated positions, rows closer than ROW_GAP
 * and repeated revisions. Finally it evicts rows older than seconds, and the oldest row when full,
 * before copying.
 */
#include "views/measure/history.hpp"

#include <algorithm>
#include <cmath>

namespace ondaleum::views::measure::bands {
namespace {

int limit(double v, int lo, int hi, int fallback) noexcept {
  return std::isfinite(v) ? static_cast<int>(std::clamp(std::trunc(v), double(lo), double(hi))) : fallback;
}

}  // namespace

History::History(double count, double capacity, double seconds)
    : count_(limit(count, 4, 256, COUNT)),
      capacity_(limit(capacity, 2, 240, HISTORY_ROWS)),
      seconds_(std::isfinite(seconds) && seconds > 0 ? seconds : HISTORY_SECONDS),
      values_(static_cast<std::size_t>(count_) * capacity_, 0.0f),
      times_(static_cast<std::size_t>(capacity_), 0.0),
      levels_(static_cast<std::size_t>(capacity_), 0.0) {}

void History::reset() noexcept {
  start_ = 0;
  size_ = 0;
  lastSeen_ = NAN;
  lastSample_ = NAN;
  lastRevision_.reset();
}

void History::dropOldest() noexcept {
  start_ = (start_ + 1) % capacity_;
  --size_;
}

bool History::push(const Snapshot& snap, double audioTime, std::string_view key, double revision) {
  return push(snap.power, snap.available, snap.silent, snap.gain, audioTime, key, revision);
}

bool History::push(std::span<const float> power, bool available, bool silent, double gain, double audioTime,
                     std::string_view key, double revision) {
  if (static_cast<int>(power.size()) != count_ || !(std::isfinite(audioTime) && audioTime >= 0)) return false;
  // Synchronise first, so a new file that has not played yet never keeps
  // the old file's rows.
  const bool jumped = std::isfinite(lastSeen_) && (audioTime < lastSeen_ - 1e-6 || audioTime > lastSeen_ + SEEK_JUMP);
  if (!key_ || *key_ != key || jumped) {
    reset();
    key_ = std::string(key);
  }
  // This check follows the key sync, so an unavailable snapshot from a new source still empties
  // the history while adding nothing.
  if (!available) return false;
  // A paused source and repeated still frames hold one audio position.
  if (std::fabs(audioTime - lastSeen_) <= 1e-6) return false;
  // lastSeen_ advances even when the row is then rejected for gap or revision, so jump detection
  // tracks every new position.
  lastSeen_ = audioTime;
  // At 60 frames per second the frames are 1/60 s apart, so every fourth frame reaches 4/60 =
  // ROW_GAP; the 1e-6 tolerance lets that exact gap through.
  if (size_ > 0 && (audioTime - lastSample_ < ROW_GAP - 1e-6 || (lastRevision_ && *lastRevision_ == revision))) {
    return false;
  }
  while (size_ > 0 && times_[static_cast<std::size_t>(start_)] < audioTime - seconds_) dropOldest();
  if (size_ == capacity_) dropOldest();
  const int r = slot(size_);
  std::copy(power.begin(), power.end(), values_.begin() + static_cast<std::ptrdiff_t>(r) * count_);
  times_[static_cast<std::size_t>(r)] = audioTime;
  levels_[static_cast<std::size_t>(r)] = silent ? 0.0 : gain;
  ++size_;
  lastSample_ = audioTime;
  lastRevision_ = revision;
  return true;
}

const float* History::row(int i) const noexcept {
  return values_.data() + static_cast<std::ptrdiff_t>(slot(i)) * count_;
}

double History::rowTime(int i) const noexcept { return times_[static_cast<std::size_t>(slot(i))]; }

double History::rowLevel(int i) const noexcept { return levels_[static_cast<std::size_t>(slot(i))]; }

}  // namespace ondaleum::views::measure::bands
