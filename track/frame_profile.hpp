#pragma once
// A compact picture of a recording frame by frame, kept beside the scan's
// per-second record so that two recordings can be lined up to within one
// frame: each frame's level and the share of its peaks' energy in each
// pitch class.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace ondaleum::track {

struct FrameProfile {
  double step = 0;  // s between frames (the scan's hop); frame f is centred at (f + 0.5)·step
  std::vector<float> db;  // level of each frame, dBFS, floor kProfileFloorDb
  // 12 per frame: the share of the frame's peak energy in each pitch class,
  // ×255 and rounded; all 0 for a frame that was not scored.
  std::vector<std::uint8_t> chroma;

  std::size_t frames() const { return db.size(); }
};

inline constexpr float kProfileFloorDb = -120;

// The profile's entries of one frame from its level (none: no samples) and
// its pitch-class energies.
void profileFrame(FrameProfile& p, std::size_t f, double levelDb, const double (&chroma)[12]);

}  // namespace ondaleum::track
