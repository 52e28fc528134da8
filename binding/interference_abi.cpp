// The partial model of Wave Interference and Fourier Orbits, the
// interference field's 2D fallback and the orbit trail, as exported from
// core.wasm.
//
// A model is an object made by wv_model_new and filled by wv_model_prepare
// (kind: a ModelKind code, binding/records.hpp). Peaks are
// interleaved float64 [f0, a0, …]; wv_model_read writes float64
// [power, sum, rms, gain] then six values per wave [f, a, k, dx, dy, phase].
// The field's pixels are n × n uint32 RGBA words (R in the low byte), rows
// from the top. wi_gpu_waves writes 24 float32, four per slot: weight,
// k·dx, k·dy, phase at the given time. fo_trace writes 2·samples float32.

#include <array>
#include <cstddef>
#include <span>
#include <vector>

#include "binding/export.hpp"
#include "binding/records.hpp"
#include "views/measure/fourier.hpp"
#include "views/measure/interference.hpp"

using namespace ondaleum::views::measure;

ONDALEUM_EXPORT PartialModel* wv_model_new() { return new PartialModel(); }
ONDALEUM_EXPORT void wv_model_free(PartialModel* m) { delete m; }

ONDALEUM_EXPORT int wv_model_prepare(PartialModel* m, int kind, const double* peaks, int n, double maxHz, double rms,
                                     int silent) {
  std::vector<WavePeak> list;
  for (int i = 0; peaks && i < n; ++i) {
    const auto r = ondaleum::binding::recordAt<ondaleum::binding::PeakRec>(peaks, static_cast<std::size_t>(i));
    list.push_back({r.f, r.a});
  }
  using ondaleum::binding::ModelKind;
  *m = ondaleum::binding::codeOf(kind, ondaleum::binding::kModelKind, ModelKind::interference) == ModelKind::interference
           ? prepareInterference(list, maxHz, rms, silent != 0)
           : prepareOrbit(list, rms, silent != 0);
  return static_cast<int>(m->waves.size());
}

// A WaveModelRec followed by a WaveRec per wave.
ONDALEUM_EXPORT void wv_model_read(const PartialModel* m, double* out) {
  using ondaleum::binding::WaveModelRec;
  using ondaleum::binding::WaveRec;
  ondaleum::binding::putRecord(out, WaveModelRec{m->power, m->sum, m->rms, m->gain});
  double* w = out + sizeof(WaveModelRec) / sizeof(double);
  for (const PartialWave& v : m->waves) {
    ondaleum::binding::putRecord(w, WaveRec{v.f, v.a, v.k, v.dx, v.dy, v.phase});
    w += sizeof(WaveRec) / sizeof(double);
  }
}

ONDALEUM_EXPORT int wv_grid_side(int tier) { return fallbackGridSide(tier); }
ONDALEUM_EXPORT double wv_cutoff(int n) { return cutoffHz(n); }

ONDALEUM_EXPORT InterferenceField* wi_field_new() { return new InterferenceField(); }
ONDALEUM_EXPORT void wi_field_free(InterferenceField* f) { delete f; }
ONDALEUM_EXPORT void wi_field_set_model(InterferenceField* f, const PartialModel* m) { f->setModel(*m); }
ONDALEUM_EXPORT int wi_field_paint(InterferenceField* f, int n, double audioTime) { return f->paint(n, audioTime) ? 1 : 0; }
ONDALEUM_EXPORT int wi_field_side(const InterferenceField* f) { return f->side(); }
ONDALEUM_EXPORT const std::uint32_t* wi_field_pixels(const InterferenceField* f) { return f->pixels(); }

ONDALEUM_EXPORT void wi_gpu_waves(const PartialModel* m, double audioTime, float* out) {
  std::array<float, 4 * MAX_PARTIALS> u{};
  gpuWaves(*m, audioTime, u);
  for (std::size_t i = 0; i < u.size(); ++i) out[i] = u[i];
}

ONDALEUM_EXPORT std::uint32_t wi_gpu_pixel(const PartialModel* m, double audioTime, double px, double py, double W,
                                           double H) {
  return gpuPixel(*m, audioTime, px, py, W, H);
}

ONDALEUM_EXPORT void fo_point_at(const PartialModel* m, double audioTime, double* out) {
  const OrbitPoint z = orbitPointAt(*m, audioTime);
  ondaleum::binding::putRecord(out, ondaleum::binding::PointRec{z.x, z.y});
}

ONDALEUM_EXPORT void fo_trace(const PartialModel* m, double audioTime, double duration, int samples, float* out) {
  const int s = samples < 2 ? 2 : samples;
  orbitTrace(*m, audioTime, duration, s, std::span<float>(out, static_cast<std::size_t>(2 * s)));
}

ONDALEUM_EXPORT int fo_samples(int tier) { return orbitSamples(tier); }
