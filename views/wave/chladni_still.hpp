#pragma once
// The two layers of a section's predicted still in the track report: the
// settled sand of the plate driven by the section's mean spectrum. E is the
// plate's raw time-averaged energy (chladniStillField), G × G row-major,
// y downward, cell (x, y) at index y·G + x. Layers are uint32 RGBA words
// (R in the low byte), row-major from the top.
//
//   heat  G × G: brass at opacity round(150·min(1, E_i/(2.5·Ē))^0.6), Ē the
//         mean of E: the live sand view's glow, unquantised.
//   sand  half × half: up to 2500 grains thrown in at most 200 000 tries,
//         each try drawing x, y and u from Rng(seed) in that order. The
//         grain stays when u < 1 − e/q, e = E bilinear at (x·(G−1), y·(G−1))
//         (lower cell capped at G − 2) and q the 12th percentile of E (the
//         sorted value at ⌊0.12·(G² − 1)⌋); when q is 0, only where e is 0.
//         So sand gathers where the plate barely moves, densest where it is
//         stillest. A grain adds opacity 96 to its pixel, saturating at 255.

#include <cstdint>
#include <span>
#include <vector>

namespace ondaleum::views {

struct StillLayers {
  bool blank = true;  // E has no positive value: nothing drawn
  std::vector<std::uint32_t> heat;  // G × G, empty when blank
  std::vector<std::uint32_t> sand;  // half × half, empty when blank
};

// E must hold G × G values (G ≥ 2) and half be at least 1; otherwise blank.
StillLayers chladniStillLayers(std::span<const float> E, int G, int half, std::uint32_t seed);

}  // namespace ondaleum::views
