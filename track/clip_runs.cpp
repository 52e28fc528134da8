/*
 * Gathers clipped runs for the timeline: `add` writes each run into the shared per-second record
 * at once and, per channel, keeps up to MAXRUN ticks and grows an open group. `finish`, called
 * after the last `add`, closes each channel's group, joins the kept runs channel by channel under
 * one overall MAXRUN cap, sets `truncated`, and merges the groups of all channels, sorted by
 * start, into passages.
 */
#include "track/clip_runs.hpp"

#include <algorithm>
#include <cmath>

#include "track/scan.hpp"

namespace ondaleum::track {

// `seconds` is held by reference, so it must outlive this object; one Channel per channel index.
ClipRuns::ClipRuns(std::size_t channels, double rate, SecondRecord& seconds)
    : rate_(rate), sec_(seconds), channels_(channels) {}

// A group with no runs is dropped; sample positions become seconds here. `open` is cleared in
// every case.
void ClipRuns::close(Channel& c) {
  if (c.open && c.group.runs > 0) {
    c.groups.push_back({static_cast<double>(c.group.first) / rate_, static_cast<double>(c.group.end) / rate_,
                        c.group.runs, c.group.longest});
  }
  c.open = false;
}

void ClipRuns::add(std::size_t channel, std::size_t s0, std::size_t len) {
  const std::size_t T = sec_.clip.size();
  // The run is counted into the second it starts in, clamped to the last one: at rate 48000, s0 =
  // 100000 gives 2.08, so second 2. `sec_.clip` must not be empty.
  const auto s = std::min(T - 1, static_cast<std::size_t>(std::floor(static_cast<double>(s0) / rate_)));
  sec_.clip[s] += static_cast<std::uint32_t>(len);
  // The per-second longest run is capped at 65535 to fit its 16-bit slot.
  sec_.run[s] = std::max(sec_.run[s], static_cast<std::uint16_t>(std::min<std::size_t>(65535, len)));
  Channel& c = channels_[channel];
  // No channel can have more than MAXRUN of the runs kept.
  if (c.at.size() < MAXRUN) {
    c.at.push_back(static_cast<double>(s0) / rate_);
    c.len.push_back(static_cast<std::uint32_t>(len));
  }
  // Counts every run, kept or not, so `finish` can tell whether any were dropped.
  c.runs += 1;
  // The gap is from the group's end to this run's start, in samples: at 48000 Hz, end 10000 and
  // start 34000 give 24000, exactly half a second, which starts a new group.
  if (c.open && static_cast<double>(s0) - static_cast<double>(c.group.end) >= 0.5 * rate_) close(c);
  if (!c.open) {
    c.group = Group{s0, s0, 0, 0};
    c.open = true;
  }
  c.group.end = s0 + len;
  c.group.runs += 1;
  c.group.longest = std::max(c.group.longest, len);
}

void ClipRuns::finish(std::vector<double>& at, std::vector<std::uint32_t>& len, std::vector<std::uint8_t>& ch,
                      bool& truncated, std::vector<ClipRange>& ranges) {
  std::vector<ClipRange> groups;
  for (std::size_t c = 0; c < channels_.size(); ++c) {
    Channel& k = channels_[c];
    close(k);
    // The overall cap fills in channel order, so a later channel may keep none of its runs.
    for (std::size_t i = 0; i < k.at.size() && at.size() < MAXRUN; ++i) {
      at.push_back(k.at[i]);
      len.push_back(k.len[i]);
      ch.push_back(static_cast<std::uint8_t>(c));
    }
    groups.insert(groups.end(), k.groups.begin(), k.groups.end());
  }
  std::size_t total = 0;
  for (const Channel& k : channels_) total += k.runs;
  // True whenever any run was dropped, by either cap.
  truncated = total > at.size();

  // Passages across channels: a group starting less than 0.5 s after the
  // current passage's end joins it.
  std::stable_sort(groups.begin(), groups.end(),
                   [](const ClipRange& a, const ClipRange& b) { return a.start < b.start; });
  for (const ClipRange& g : groups) {
    // Joined when the gap to the passage so far is under 0.5 s, measured from the passage's
    // furthest end.
    if (!ranges.empty() && g.start - ranges.back().end < 0.5) {
      ClipRange& p = ranges.back();
      p.end = std::max(p.end, g.end);
      p.runs += g.runs;
      p.longest = std::max(p.longest, g.longest);
    } else {
      ranges.push_back(g);
    }
  }
}

}  // namespace ondaleum::track
