#pragma once
// The 64 × 64 symmetry grid shared by the wave-model views, and the helpers
// that fill it from a view's own square grid.
//
// Every grid here is a flat row-major square: cell (x, y) of an n × n grid
// is at index y·n + x, row 0 at the top.

#include <array>
#include <cstdint>
#include <span>

namespace ondaleum::views {

inline constexpr int SYM_N = 64;
inline constexpr int SYM_CELLS = SYM_N * SYM_N;
// Ring indices run 0..89 on a 64 × 64 grid; one spare slot.
inline constexpr int RING_SLOTS = 91;

// Rings half a cell wide around the grid centre (31.5, 31.5): cell k lies on
// ring round(2·√((x − 31.5)² + (y − 31.5)²)), rounded half up. `n` counts
// the cells of each ring (ring 0 is empty: no cell centre is that close).
struct SymRings {
  std::array<std::uint8_t, SYM_CELLS> idx;
  std::array<std::int32_t, RING_SLOTS> n;
};

const SymRings& symRings() noexcept;

// Bilinear resampling of a G × G grid onto 64 × 64: output cell (i, j)
// samples the source at ((i + 0.5)(G − 1)/64, (j + 0.5)(G − 1)/64), so the
// output covers the whole source, centred, at half-cell offsets.
// Non-finite source cells count as 0. Returns false (and writes zeros) when
// G < 2 or src holds fewer than G·G values.
bool resampleSym(std::span<const float> src, int G, std::span<float, SYM_CELLS> out) noexcept;

// resampleSym followed by removing each ring's mean. The ring mean is what
// every rotation and mirror leaves unchanged; left in, a round central glow
// correlates with itself under every rotation and a round figure reads as a
// high order. Same failure rule as resampleSym.
bool chladniSymmetryGrid(std::span<const float> E, int G, std::span<float, SYM_CELLS> out) noexcept;

}  // namespace ondaleum::views
