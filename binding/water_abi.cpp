// Water, as exported from core.wasm.
//
// Layouts: peak lists are interleaved float64 [f0, a0, f1, a1, ...]; the
// surface image is G × G uint32 RGBA words (R in the low byte; 0 outside
// the dish), the heights G × G float32, both row-major from the top; the
// symmetry grid is 64 × 64 float32.

#include <array>
#include <cmath>
#include <cstdint>

#include "binding/export.hpp"
#include "binding/records.hpp"
#include "binding/wave_plate.hpp"
#include "views/wave/sym_grid.hpp"
#include "views/wave/water.hpp"

namespace {

using namespace ondaleum::views;

WaterView& view() {
  static WaterView v;
  return v;
}

std::array<float, SYM_CELLS>& symmetry() {
  static std::array<float, SYM_CELLS> s{};
  return s;
}

}  // namespace

ONDALEUM_EXPORT void water_sync(const double* peaks, int n, double version, int tier) {
  const auto list = ondaleum::binding::peaksAt(peaks, n);
  view().sync(list, std::isfinite(version) ? static_cast<std::int64_t>(version) : -1, tier);
}

ONDALEUM_EXPORT void water_frame(double t) { view().frame(t); }
ONDALEUM_EXPORT int water_side() { return view().side(); }
ONDALEUM_EXPORT const std::uint32_t* water_pixels() { return view().pixels().data(); }
ONDALEUM_EXPORT const float* water_heights() { return view().heights().data(); }
ONDALEUM_EXPORT double water_wave_k(double f) { return waterWaveK(f); }
ONDALEUM_EXPORT double water_geometry_scale() { return view().geometryScale(); }

// A WaterRec: active partials, dominant f (Hz) and k (rad/m), crest spacing (m), crawl (0/1).
ONDALEUM_EXPORT void water_summary(double* out) {
  const WaterSummary& s = view().summary();
  ondaleum::binding::putRecord(out, ondaleum::binding::WaterRec{static_cast<double>(s.active), s.dominantF, s.dominantK,
                                                                s.crest, s.crawl ? 1.0 : 0.0});
}

// A WaterPartialRec per active partial (ν in Hz, height weight); returns the count.
ONDALEUM_EXPORT int water_partials(double* out) {
  using ondaleum::binding::WaterPartialRec;
  const auto nu = view().nu();
  const auto w = view().weight();
  for (std::size_t p = 0; p < nu.size(); ++p) {
    ondaleum::binding::putRecord(out + p * (sizeof(WaterPartialRec) / sizeof(double)), WaterPartialRec{nu[p], w[p]});
  }
  return static_cast<int>(nu.size());
}

ONDALEUM_EXPORT const float* water_symmetry_grid() {
  const int G = view().side();
  if (G < 2) {
    symmetry().fill(0.f);
  } else {
    resampleSym(view().symmetryField(), G, symmetry());
  }
  return symmetry().data();
}
