// Turing growth, as exported from core.wasm. It seeds from the live plate
// that the sand view's exports also drive (plate_set_sound).
//
// Layouts: the image is G × G uint32 RGBA words (opaque, R in the low
// byte), u and v are G × G float32, row-major from the top; the symmetry
// grid is 64 × 64 float32.

#include <array>
#include <cmath>
#include <cstdint>

#include "binding/export.hpp"
#include "binding/wave_plate.hpp"
#include "views/wave/d1_grid.hpp"
#include "views/wave/turing.hpp"

namespace {

using namespace ondaleum::views;

TuringView& view() {
  static TuringView v(ondaleum::binding::livePlate());
  return v;
}

std::array<float, D1_SYM_CELLS>& symmetry() {
  static std::array<float, D1_SYM_CELLS> s{};
  return s;
}

}  // namespace

ONDALEUM_EXPORT void turing_frame(int tier, double t, double harmony, double version, int fileSource) {
  view().frame(tier, t, harmony, std::isfinite(version) ? static_cast<std::int64_t>(version) : -1, fileSource != 0);
}

ONDALEUM_EXPORT int turing_side() { return view().side(); }
ONDALEUM_EXPORT const std::uint32_t* turing_pixels() { return view().pixels().data(); }
ONDALEUM_EXPORT const float* turing_v() { return view().v().data(); }
ONDALEUM_EXPORT const float* turing_u() { return view().u().data(); }
ONDALEUM_EXPORT int turing_disc_count(int G) { return turingDiscCount(G); }

// [mix, F, k] of a harmony score (not a number: 50).
ONDALEUM_EXPORT void turing_params(double harmony, double* out) {
  const TuringParams p = turingParams(harmony);
  out[0] = p.mix;
  out[1] = p.F;
  out[2] = p.k;
}

// [seeded (0/1), version seeded, seed time, rescue time, discs (0/1), alive share]
ONDALEUM_EXPORT void turing_state(double* out) {
  const TuringSeedState& s = view().seedState();
  out[0] = s.seeded ? 1 : 0;
  out[1] = static_cast<double>(s.version);
  out[2] = s.seedTime;
  out[3] = s.rescueTime;
  out[4] = s.discs ? 1 : 0;
  out[5] = view().alive();
}

ONDALEUM_EXPORT const float* turing_symmetry_grid() {
  const int G = view().side();
  if (G < 2) {
    symmetry().fill(0.f);
  } else {
    d1Resample(view().v(), G, symmetry());
  }
  return symmetry().data();
}
