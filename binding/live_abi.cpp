// The live analysis of a playing file, as exported from core.wasm. The page
// has one file source, so the module keeps one analysis.
//
// live_frame writes its result as float64 into `out` (70 values):
//   [0] flags: 1 sound, 2 bump (new version), 4 a ratio was found
//   [1] R  [2] her  [3] thw  [4] harmony  [5] f1  [6] f2
//   [7..10] ratio p, q, th, c   [11] beatHz
//   [12] pitch-class count k ≤ 4, then [13 + 2i] pc, [14 + 2i] w
//   [21] peak count n ≤ 24, then [22 + 2j] f, [23 + 2j] a

#include <cstddef>
#include <span>

#include "binding/export.hpp"
#include "core/live.hpp"

namespace {
ondaleum::core::LiveAnalysis g_live;
}  // namespace

ONDALEUM_EXPORT void live_restart() { g_live.restart(); }

ONDALEUM_EXPORT int live_frame(const float* db, int n, double binHz, double a4, double now, double harmony,
                               double* out) {
  const std::span<const float> bins(db, n > 0 ? static_cast<std::size_t>(n) : 0u);
  const ondaleum::core::LiveFrame& r = g_live.frame(bins, binHz, a4, now, harmony);
  const int flags = (r.sound ? 1 : 0) | (r.bump ? 2 : 0) | (r.ratio ? 4 : 0);
  out[0] = flags;
  out[1] = r.R;
  out[2] = r.her;
  out[3] = r.thw;
  out[4] = r.harmony;
  out[5] = r.f1;
  out[6] = r.f2;
  out[7] = r.ratio ? r.ratio->p : 0;
  out[8] = r.ratio ? r.ratio->q : 0;
  out[9] = r.ratio ? r.ratio->th : 0;
  out[10] = r.ratio ? r.ratio->c : 0;
  out[11] = r.beatHz;
  out[12] = static_cast<double>(r.pcs.size());
  for (std::size_t i = 0; i < r.pcs.size() && i < 4; ++i) {
    out[13 + 2 * i] = r.pcs[i].pc;
    out[14 + 2 * i] = r.pcs[i].w;
  }
  out[21] = static_cast<double>(r.peaks.size());
  for (std::size_t j = 0; j < r.peaks.size() && j < 24; ++j) {
    out[22 + 2 * j] = r.peaks[j].f;
    out[23 + 2 * j] = r.peaks[j].a;
  }
  return flags;
}
