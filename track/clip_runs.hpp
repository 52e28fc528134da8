#pragma once
// Clipped runs as the timeline and the record show them: each run counted
// into its second, the first MAXRUN kept one by one for the ticks, and runs
// less than half a second apart gathered into passages, first within a
// channel and then across channels.
//
// Runs may arrive channel by channel (a recording held whole) or with the
// channels interleaved (a recording read in blocks); each channel's own
// runs must come in sample order. The result is the same either way: it is
// made channel by channel at the end.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "track/frames.hpp"

namespace ondaleum::track {

struct ClipRange;

class ClipRuns {
 public:
  ClipRuns(std::size_t channels, double rate, SecondRecord& seconds);

  void add(std::size_t channel, std::size_t start, std::size_t length);

  // The runs kept (at, len, ch; truncated) and the passages.
  void finish(std::vector<double>& at, std::vector<std::uint32_t>& len, std::vector<std::uint8_t>& ch,
              bool& truncated, std::vector<ClipRange>& ranges);

 private:
  struct Group {
    std::size_t first = 0, end = 0;
    std::size_t runs = 0, longest = 0;
  };
  struct Channel {
    std::vector<double> at;
    std::vector<std::uint32_t> len;
    std::size_t runs = 0;
    bool open = false;
    Group group;
    std::vector<ClipRange> groups;
  };
  void close(Channel& c);

  double rate_;
  SecondRecord& sec_;
  std::vector<Channel> channels_;
};

}  // namespace ondaleum::track
