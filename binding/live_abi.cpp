// The live analysis of a playing file, as exported from core.wasm. The page
// has one file source, so the module keeps one analysis. live_frame writes
// a LiveFrameRec (binding/records.hpp) into `out`.

#include <algorithm>
#include <cstddef>
#include <span>

#include "binding/export.hpp"
#include "binding/records.hpp"
#include "core/live.hpp"

using namespace ondaleum;

namespace {
core::LiveAnalysis live;
}  // namespace

ONDALEUM_EXPORT void live_restart() { live.restart(); }

ONDALEUM_EXPORT int live_frame(const float* db, int n, double binHz, double a4, double now, double harmony,
                               double* out) {
  const std::span<const float> bins(db, n > 0 ? static_cast<std::size_t>(n) : 0u);
  const core::LiveFrame& r = live.frame(bins, binHz, a4, now, harmony);
  binding::LiveFrameRec rec{};
  rec.flags = (r.sound ? 1 : 0) | (r.bump ? 2 : 0) | (r.ratio ? 4 : 0);
  rec.R = r.R;
  rec.her = r.her;
  rec.thw = r.thw;
  rec.harmony = r.harmony;
  rec.f1 = r.f1;
  rec.f2 = r.f2;
  if (r.ratio) rec.ratio = {static_cast<double>(r.ratio->p), static_cast<double>(r.ratio->q), r.ratio->th, r.ratio->c};
  rec.beatHz = r.beatHz;
  rec.pcCount = static_cast<double>(r.pcs.size());
  for (std::size_t i = 0; i < std::min(r.pcs.size(), rec.pcs.size()); ++i) rec.pcs[i] = {static_cast<double>(r.pcs[i].pc), r.pcs[i].w};
  rec.peakCount = static_cast<double>(r.peaks.size());
  for (std::size_t j = 0; j < std::min(r.peaks.size(), rec.peaks.size()); ++j) rec.peaks[j] = {r.peaks[j].f, r.peaks[j].a};
  binding::putRecord(out, rec);
  return static_cast<int>(rec.flags);
}
