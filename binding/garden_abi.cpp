// The Resonance Garden, as exported from core.wasm.
//
// Layouts: peak lists are interleaved float64 [f0, a0, f1, a1, ...]; the
// image is m × m uint32 RGBA words (m = garden_image_side(), twice the grid
// side; R in the low byte), row-major from the top; the energy and symmetry grids are float32 row-major squares; the
// model record is a GardenModelRec followed by a GardenWaveRec per wave
// (p = q = 0 when the wave has no ratio); see binding/records.hpp.

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "binding/export.hpp"
#include "binding/records.hpp"
#include "views/wave/garden.hpp"

namespace {

using namespace ondaleum::views::garden;

Path2D& garden() {
  static Path2D g;
  return g;
}

// The model behind the reference evaluations (nr_field_at, nr_field_grid).
Model& reference() {
  static Model m;
  return m;
}

std::vector<Peak> peaksAt(const double* p, int n) {
  std::vector<Peak> out;
  if (!p || n <= 0) return out;
  out.reserve(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    const auto r = ondaleum::binding::recordAt<ondaleum::binding::PeakRec>(p, static_cast<std::size_t>(i));
    out.push_back({r.f, r.a});
  }
  return out;
}

}  // namespace

ONDALEUM_EXPORT void garden_set_sound(const double* peaks, int n, double harmony, double rms) {
  const auto list = peaksAt(peaks, n);
  garden().setSound(list, harmony, rms);
}

// One frame; 1 when energy (and, with shade, the image) was recomputed.
ONDALEUM_EXPORT int garden_frame(int tier, double audioTime, double harmony, double rms, int shade) {
  return garden().frame(tier, audioTime, harmony, rms, shade != 0) ? 1 : 0;
}

// Shades the last evaluation on the 2D path (after the GPU path failed).
ONDALEUM_EXPORT void garden_shade() { garden().shadeNow(); }

ONDALEUM_EXPORT int garden_side() { return garden().side(); }
ONDALEUM_EXPORT int garden_image_side() { return garden().imageSide(); }
ONDALEUM_EXPORT const std::uint32_t* garden_pixels() { return garden().pixels(); }
ONDALEUM_EXPORT const float* garden_energy() { return garden().energy(); }
ONDALEUM_EXPORT double garden_mean_energy() { return garden().meanEnergy(); }
ONDALEUM_EXPORT double garden_geometry_scale() { return garden().geometryScale(); }
ONDALEUM_EXPORT double garden_gain() { return garden().model().gain; }
ONDALEUM_EXPORT int garden_wave_count() { return static_cast<int>(garden().model().waves.size()); }
ONDALEUM_EXPORT const float* garden_symmetry_grid() { return garden().symmetryGrid().data(); }

ONDALEUM_EXPORT int nr_ratio(double r, double* out) {
  const auto q = smallRatio(r);
  if (!q) return 0;
  ondaleum::binding::putRecord(out, ondaleum::binding::GardenRatioRec{static_cast<double>(q->p),
                                                                      static_cast<double>(q->q), q->cents});
  return 1;
}

ONDALEUM_EXPORT void nr_bessel_into(double x, int m, double* out) {
  besselInto(x, m, std::span<double, 4>(out, 4));
}

// Prepares the reference model; returns its wave count. maxHz not finite: no cutoff.
ONDALEUM_EXPORT int nr_prepare(const double* peaks, int n, double harmony, double rms, double maxHz) {
  const auto list = peaksAt(peaks, n);
  reference() = prepare(list, harmony, rms, maxHz);
  return static_cast<int>(reference().waves.size());
}

ONDALEUM_EXPORT void nr_model(double* out) {
  using ondaleum::binding::GardenModelRec;
  using ondaleum::binding::GardenWaveRec;
  const Model& m = reference();
  ondaleum::binding::putRecord(out, GardenModelRec{m.f0, m.power, m.rms, m.gain, m.coherence});
  double* w = out + sizeof(GardenModelRec) / sizeof(double);
  for (const Wave& v : m.waves) {
    ondaleum::binding::putRecord(
        w, GardenWaveRec{v.f, v.a, v.k, static_cast<double>(v.m), v.phi, v.ratio ? static_cast<double>(v.ratio->p) : 0,
                         v.ratio ? static_cast<double>(v.ratio->q) : 0, v.ratio ? v.ratio->cents : 0});
    w += sizeof(GardenWaveRec) / sizeof(double);
  }
}

// The GardenSampleRec of the reference model at (x, y) metres.
ONDALEUM_EXPORT void nr_field_at(double x, double y, double audioTime, double* out) {
  const Sample s = fieldAt(reference(), x, y, audioTime);
  ondaleum::binding::putRecord(out, ondaleum::binding::GardenSampleRec{s.re, s.im, s.energy, s.incoherent});
}

ONDALEUM_EXPORT void nr_field_grid(int n, double audioTime, double* out) {
  const auto g = fieldGrid(reference(), n, audioTime);
  for (std::size_t i = 0; i < g.size(); ++i) out[i] = g[i];
}

// --- what the per-pixel GPU path reads ---

// Wave slot j's radial table: 769 × {J₀, J_m, J_(m+1), J₁} float32.
ONDALEUM_EXPORT const float* garden_radial_table(int j) { return garden().radialTable(j).data(); }
ONDALEUM_EXPORT int garden_table_revision() { return garden().tableRevision(); }
ONDALEUM_EXPORT double garden_coherence() { return garden().model().coherence; }

// A GardenGpuWaveRec per wave; returns the wave count.
ONDALEUM_EXPORT int garden_wave_params(double* out) {
  using ondaleum::binding::GardenGpuWaveRec;
  const Path2D& g = garden();
  const auto& waves = g.model().waves;
  for (std::size_t j = 0; j < waves.size(); ++j) {
    const int i = static_cast<int>(j);
    ondaleum::binding::putRecord(out + j * (sizeof(GardenGpuWaveRec) / sizeof(double)),
                                 GardenGpuWaveRec{waves[j].a, static_cast<double>(waves[j].m), waves[j].phi, waves[j].k,
                                                  g.phaseC(i), g.phaseS(i)});
  }
  return static_cast<int>(waves.size());
}
