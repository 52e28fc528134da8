#pragma once
// The Spectral Terrain's memory: a ring of at most `capacity` band rows
// spanning at most `seconds` of audio time, recorded only at new audio
// positions. It never fills gaps and never invents rows: a pause adds
// nothing, and a seek, a backward step, a forward jump of more than 0.75 s
// or a change of source key empties it.
//
// values: capacity rows of `count` floats, ring row r at offset r·count.

#include <cmath>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "views/measure/bands.hpp"

namespace ondaleum::views::measure::bands {

inline constexpr int HISTORY_ROWS = 120;
inline constexpr double HISTORY_SECONDS = 8;
inline constexpr double ROW_GAP = 1.0 / 15;  // s between rows at least
inline constexpr double SEEK_JUMP = 0.75;        // s, a larger forward step is a seek

class History {
 public:
  // count limited to 4..256, capacity to 2..240; seconds must be finite
  // and positive, else 8.
  explicit History(double count = COUNT, double capacity = HISTORY_ROWS, double seconds = HISTORY_SECONDS);

  void reset() noexcept;

  // Offers a snapshot observed at audioTime under `key`; true when a row
  // was added. revision tells a new feature capture from a repeated one.
  bool push(const Snapshot& snap, double audioTime, std::string_view key, double revision);
  // The same from a snapshot's parts (power: its band shares); copies one
  // row and allocates nothing.
  bool push(std::span<const float> power, bool available, bool silent, double gain, double audioTime,
            std::string_view key, double revision);

  int count() const noexcept { return count_; }
  int capacity() const noexcept { return capacity_; }
  double seconds() const noexcept { return seconds_; }
  int size() const noexcept { return size_; }
  int start() const noexcept { return start_; }
  const std::optional<std::string>& key() const noexcept { return key_; }
  double lastSeenTime() const noexcept { return lastSeen_; }
  double lastSampleTime() const noexcept { return lastSample_; }

  // Row i counted from the oldest (0 ≤ i < size()).
  const float* row(int i) const noexcept;
  double rowTime(int i) const noexcept;
  double rowLevel(int i) const noexcept;

 private:
  int slot(int i) const noexcept { return (start_ + i) % capacity_; }
  void dropOldest() noexcept;

  int count_, capacity_;
  double seconds_;
  std::vector<float> values_;
  std::vector<double> times_, levels_;
  int start_ = 0, size_ = 0;
  std::optional<std::string> key_;
  double lastSeen_ = NAN;
  double lastSample_ = NAN;
  std::optional<double> lastRevision_;
};

}  // namespace ondaleum::views::measure::bands
