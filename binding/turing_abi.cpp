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
#include "binding/records.hpp"
#include "binding/wave_plate.hpp"
#include "views/wave/sym_grid.hpp"
#include "views/wave/turing.hpp"

namespace {

using namespace ondaleum::views;

TuringView& view() {
  static TuringView v(ondaleum::binding::livePlate());
  return v;
}

std::array<float, SYM_CELLS>& symmetry() {
  static std::array<float, SYM_CELLS> s{};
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

// The TuringParamsRec of a harmony score (not a number: 50).
ONDALEUM_EXPORT void turing_params(double harmony, double* out) {
  const TuringParams p = turingParams(harmony);
  ondaleum::binding::putRecord(out, ondaleum::binding::TuringParamsRec{p.mix, p.F, p.k});
}

// A TuringStateRec: seeded (0/1), version seeded, seed and rescue times,
// discs (0/1), alive share.
ONDALEUM_EXPORT void turing_state(double* out) {
  const TuringSeedState& s = view().seedState();
  ondaleum::binding::putRecord(out, ondaleum::binding::TuringStateRec{s.seeded ? 1.0 : 0.0, static_cast<double>(s.version),
                                                                      s.seedTime, s.rescueTime, s.discs ? 1.0 : 0.0,
                                                                      view().alive()});
}

ONDALEUM_EXPORT const float* turing_symmetry_grid() {
  const int G = view().side();
  if (G < 2) {
    symmetry().fill(0.f);
  } else {
    resampleSym(view().v(), G, symmetry());
  }
  return symmetry().data();
}
