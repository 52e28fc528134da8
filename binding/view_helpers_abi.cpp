// The wave-model views' shared helpers, as exported from core.wasm.
//
// Layouts: grids are float32 row-major squares (cell (x, y) at y·n + x); a
// generator's state is one uint32 word in module memory owned by the caller;
// the ring tables are module-owned and constant after the first call.

#include <cstddef>
#include <cstdint>
#include <span>

#include "binding/export.hpp"
#include "views/wave/sym_grid.hpp"
#include "views/wave/rng.hpp"

namespace {

using namespace ondaleum::views;

std::span<const float> squareAt(const float* p, int G) {
  if (!p || G < 2) return {};
  return {p, static_cast<std::size_t>(G) * static_cast<std::size_t>(G)};
}

}  // namespace

ONDALEUM_EXPORT double d1_rng_next(std::uint32_t* state) { return Rng::step(*state); }

// Both return 1 on success, 0 (with `out` zeroed) when G < 2.
ONDALEUM_EXPORT int d1_resample(const float* src, int G, float* out) {
  return resampleSym(squareAt(src, G), G, std::span<float, SYM_CELLS>(out, SYM_CELLS)) ? 1 : 0;
}

ONDALEUM_EXPORT int d1_chladni_symmetry_grid(const float* E, int G, float* out) {
  return chladniSymmetryGrid(squareAt(E, G), G, std::span<float, SYM_CELLS>(out, SYM_CELLS)) ? 1 : 0;
}

ONDALEUM_EXPORT const std::uint8_t* d1_ring_idx() { return symRings().idx.data(); }
ONDALEUM_EXPORT const std::int32_t* d1_ring_n() { return symRings().n.data(); }
