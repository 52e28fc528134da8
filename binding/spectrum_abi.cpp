// Spectral bands and the terrain history, as exported from core.wasm.
//
// sp_log_bands computes one snapshot into the module's snapshot slot:
// sp_snapshot_power (count float32 shares), sp_snapshot_edges (count + 1
// float64), sp_snapshot_centers (count float64) and sp_snapshot_record (a
// BandsRec, binding/records.hpp) read it until the next call. Peaks are a
// row of PeakRec. A history is an object made by sp_history_new;
// sp_history_state writes a HistoryRec, and sp_history_rows its rows oldest
// first: heights (heightOf of each band, size·count float32), times and
// levels (size float64 each).

#include <cmath>
#include <cstddef>
#include <span>
#include <string_view>
#include <vector>

#include "binding/export.hpp"
#include "binding/records.hpp"
#include "views/measure/bands.hpp"
#include "views/measure/history.hpp"

using namespace ondaleum::views::measure::bands;

namespace {

Snapshot& slot() {
  static Snapshot s;
  return s;
}

}  // namespace

ONDALEUM_EXPORT int sp_log_bands(int present, int measured, int availableFalse, int silent, double rmsDb,
                                 const double* power, int powerLen, double binHz, const double* peaks, int nPeaks,
                                 double count, double minHz, double maxHz) {
  Features f;
  f.present = present != 0;
  f.measured = measured != 0;
  f.availableFalse = availableFalse != 0;
  f.silent = silent != 0;
  f.rmsDb = rmsDb;
  if (power && powerLen > 0) f.power = std::span<const double>(power, static_cast<std::size_t>(powerLen));
  f.binHz = binHz;
  std::vector<Peak> list;
  for (int i = 0; peaks && i < nPeaks; ++i) {
    const auto r = ondaleum::binding::recordAt<ondaleum::binding::PeakRec>(peaks, static_cast<std::size_t>(i));
    list.push_back({r.f, r.a});
  }
  slot() = logBands(f, list, count, minHz, maxHz);
  return slot().count;
}

ONDALEUM_EXPORT const float* sp_snapshot_power() { return slot().power.data(); }
ONDALEUM_EXPORT const double* sp_snapshot_edges() { return slot().edges.data(); }
ONDALEUM_EXPORT const double* sp_snapshot_centers() { return slot().centers.data(); }
ONDALEUM_EXPORT void sp_snapshot_record(double* out) {
  const Snapshot& s = slot();
  ondaleum::binding::putRecord(out, ondaleum::binding::BandsRec{static_cast<double>(s.count),
                                                                static_cast<double>(static_cast<int>(s.source)),
                                                                s.available ? 1.0 : 0.0, s.silent ? 1.0 : 0.0, s.gain,
                                                                s.strongestHz, static_cast<double>(s.strongest)});
}

ONDALEUM_EXPORT double sp_height(double p) { return heightOf(p); }

ONDALEUM_EXPORT History* sp_history_new(double count, double capacity, double seconds) {
  return new History(count, capacity, seconds);
}
ONDALEUM_EXPORT void sp_history_free(History* h) { delete h; }
ONDALEUM_EXPORT void sp_history_reset(History* h) { h->reset(); }

ONDALEUM_EXPORT int sp_history_push(History* h, const float* power, int count, int available, int silent,
                                    double gain, double audioTime, const char* key, int keyLen, double revision) {
  if (!power || count < 0) return 0;
  const std::string_view k(key ? key : "", key ? static_cast<std::size_t>(keyLen) : 0);
  return h->push(std::span<const float>(power, static_cast<std::size_t>(count)), available != 0, silent != 0, gain,
                 audioTime, k, revision)
             ? 1
             : 0;
}

ONDALEUM_EXPORT void sp_history_state(const History* h, double* out) {
  ondaleum::binding::putRecord(out, ondaleum::binding::HistoryRec{
                                        static_cast<double>(h->count()), static_cast<double>(h->capacity()),
                                        h->seconds(), static_cast<double>(h->size()), static_cast<double>(h->start()),
                                        h->lastSeenTime(), h->lastSampleTime()});
}

ONDALEUM_EXPORT int sp_history_rows(const History* h, float* heights, double* times, double* levels) {
  const int n = h->size(), c = h->count();
  for (int i = 0; i < n; ++i) {
    const float* row = h->row(i);
    for (int j = 0; j < c; ++j) heights[static_cast<std::size_t>(i) * c + j] = static_cast<float>(heightOf(row[j]));
    times[i] = h->rowTime(i);
    levels[i] = h->rowLevel(i);
  }
  return n;
}
