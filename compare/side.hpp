#pragma once
// One recording as a comparison sees it: the record `ondaleum analyze`
// prints for it, the figures the differences are taken from, and its frame
// profile for lining it up. The page scans each recording on a worker and
// compares later in its own module, so a side also travels as text
// (encodeSide / decodeSide) that reads back to the same bits.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "track/frame_profile.hpp"
#include "track/report.hpp"
#include "track/scan.hpp"

namespace ondaleum::compare {

struct SideSection {
  double start = 0, end = 0;  // s
  double harmony = 0;         // NaN when the section has no scored frame
  std::string letter;         // as the side's own record letters it
  std::vector<int> pcs;       // up to four pitch classes, strongest first
};

struct Side {
  std::string record;  // the record `ondaleum analyze` prints, one line
  std::string file;
  double duration = 0;  // s
  double peakDb = -180;
  std::string level;                 // "Clean", "Minor issues", "Distorted"
  std::vector<std::string> flags;    // the integrity flags' texts
  std::vector<track::ClipRange> clipped;
  bool clipTruncated = false;
  double clippedSamples = 0;
  std::string verdictHarmony, verdictIntegrity;  // the verdict's two pill labels
  double harmony = 0;  // loudness-weighted track harmony, NaN when none
  std::vector<SideSection> sections;
  std::vector<float> secHarmony, secDb;  // per second
  std::vector<std::uint32_t> secClip;
  track::FrameProfile profile;
};

Side sideOf(const track::TrackResult& r, const track::FileFacts& facts);

std::string encodeSide(const Side& s);
// Empty for text that encodeSide did not write.
std::optional<Side> decodeSide(std::string_view text);

}  // namespace ondaleum::compare
