// Chladni sand, as exported from core.wasm: the live plate (shared with
// Turing growth), the view's frame and layers, the caption's numbers and
// the still field of the stills gallery.
//
// Layouts: peak lists are interleaved float64 [f0, a0, f1, a1, ...]; the
// heat layer is G × G and the sand layer sandW × sandH uint32 RGBA words
// (R in the low byte), row-major from the top; energy grids are G × G
// float32 row-major; the symmetry grid is 64 × 64 float32. Versions cross
// as float64 holding whole numbers.

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "binding/export.hpp"
#include "binding/records.hpp"
#include "binding/wave_plate.hpp"
#include "views/wave/chladni.hpp"
#include "views/wave/chladni_still.hpp"
#include "views/wave/sym_grid.hpp"

namespace ondaleum::binding {

views::ChladniPlate& livePlate() {
  static views::ChladniPlate plate;
  return plate;
}

std::vector<core::Peak> peaksAt(const double* p, int n) {
  std::vector<core::Peak> out;
  if (!p || n <= 0) return out;
  out.reserve(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    const auto r = recordAt<PeakRec>(p, static_cast<std::size_t>(i));
    out.push_back({r.f, r.a});
  }
  return out;
}

}  // namespace ondaleum::binding

namespace {

using namespace ondaleum::views;
using ondaleum::binding::livePlate;
using ondaleum::binding::peaksAt;

ChladniView& view() {
  static ChladniView v(livePlate());
  return v;
}

std::array<float, SYM_CELLS>& symmetry() {
  static std::array<float, SYM_CELLS> s{};
  return s;
}

std::vector<float>& still() {
  static std::vector<float> s;
  return s;
}

StillLayers& stillLayers() {
  static StillLayers s;
  return s;
}

std::int64_t versionOf(double v) { return std::isfinite(v) ? static_cast<std::int64_t>(v) : -1; }

}  // namespace

// A sound and its version; the records rebuild when they are next asked for.
ONDALEUM_EXPORT void plate_set_sound(const double* peaks, int n, double version) {
  livePlate().setSound(peaksAt(peaks, n), versionOf(version));
}

ONDALEUM_EXPORT void chladni_frame(int tier, double t, int sandW, int sandH) { view().frame(tier, t, sandW, sandH); }
ONDALEUM_EXPORT int chladni_side() { return view().side(); }
ONDALEUM_EXPORT const std::uint32_t* chladni_heat() { return view().heat().data(); }
ONDALEUM_EXPORT const std::uint32_t* chladni_sand() { return view().sand().data(); }
ONDALEUM_EXPORT int chladni_grain_count() { return view().grains().count(); }
ONDALEUM_EXPORT const float* chladni_grains_x() { return view().grains().x().data(); }
ONDALEUM_EXPORT const float* chladni_grains_y() { return view().grains().y().data(); }
ONDALEUM_EXPORT int chladni_grid_side(int tier) { return chladniGridSide(tier); }
ONDALEUM_EXPORT int chladni_tier_grains(int tier) { return chladniGrainCount(tier); }

// The normalised energy of the live plate at side G and loop time t (the record's own array).
ONDALEUM_EXPORT const float* chladni_energy_grid(int G, double t) {
  return livePlate().energyGrid(G < 2 ? 2 : G, t).data();
}

ONDALEUM_EXPORT const float* chladni_symmetry_grid(int tier) {
  const auto E = view().symmetryEnergy(tier);
  chladniSymmetryGrid(E, chladniGridSide(tier), symmetry());
  return symmetry().data();
}

// The caption's numbers for the record of this tier's grid, as a CaptionRec.
ONDALEUM_EXPORT void chladni_caption_info(int tier, double* out) {
  ChladniPlate& plate = livePlate();
  const PlateField& F = plate.field(chladniGridSide(tier));
  const auto strong = chladniStrong(plate.top(), 2);
  ondaleum::binding::CaptionRec rec{};
  rec.usable = static_cast<double>(plate.top().size());
  rec.modeCount = static_cast<double>(strong.size());
  for (std::size_t k = 0; k < rec.modes.size() && k < strong.size(); ++k) {
    rec.modes[k] = {static_cast<double>(strong[k].m), static_cast<double>(strong[k].n), strong[k].f};
  }
  const PartialPair* p = F.deepest();
  rec.hasBeat = p ? 1 : 0;
  rec.df = p ? p->df : 0;
  rec.depth = p ? p->depth : 0;
  ondaleum::binding::putRecord(out, rec);
}

// The raw time-averaged energy of any peak list on a G × G grid; returns
// its side. The grid stays valid until the next call.
ONDALEUM_EXPORT int chladni_still_field(const double* peaks, int n, double G) {
  still() = chladniStillField(peaksAt(peaks, n), G);
  return static_cast<int>(std::lround(std::sqrt(static_cast<double>(still().size()))));
}

ONDALEUM_EXPORT const float* chladni_still_data() { return still().data(); }

// The layers of a predicted still of E (G × G float32) with a sand layer of
// half × half pixels, grains seeded with `seed`: 1 when drawn, 0 for a plate
// without energy. The layers stay valid until the next call.
ONDALEUM_EXPORT int chladni_still_layers(const float* E, int G, int half, std::uint32_t seed) {
  const std::size_t cells = E != nullptr && G >= 2 ? static_cast<std::size_t>(G) * static_cast<std::size_t>(G) : 0;
  stillLayers() = chladniStillLayers(std::span<const float>(E, cells), G, half, seed);
  return stillLayers().blank ? 0 : 1;
}
ONDALEUM_EXPORT const std::uint32_t* chladni_still_heat() { return stillLayers().heat.data(); }
ONDALEUM_EXPORT const std::uint32_t* chladni_still_sand() { return stillLayers().sand.data(); }
