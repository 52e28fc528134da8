// The symmetry classifier, its analogue sentences and the pitch clock's
// reading, as exported from core.wasm. cls_classify reads n·n float32
// values and writes a SymmetryRec (binding/records.hpp) into `out`. Texts
// leave through binding/text_out.hpp. cls_clock reads `count` PitchClassRec
// and leaves JSON
// {"weights": [12 numbers], "sounding": [pcs], "note": …, "label": …}.

#include <algorithm>
#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "binding/export.hpp"
#include "binding/records.hpp"
#include "binding/text_out.hpp"
#include "core/json_text.hpp"
#include "overlays/chart.hpp"
#include "overlays/classify.hpp"
#include "overlays/clock.hpp"
#include "overlays/geometry.hpp"

using ondaleum::binding::textOut;

namespace {
ondaleum::overlays::Classifier classifier;
}  // namespace

ONDALEUM_EXPORT void cls_classify(const float* data, int n, double* out) {
  const std::size_t cells = n > 0 ? static_cast<std::size_t>(n) * static_cast<std::size_t>(n) : 0u;
  const ondaleum::overlays::Symmetry s = classifier.classify(std::span<const float>(data, cells), n);
  ondaleum::binding::putRecord(out, ondaleum::binding::SymmetryRec{static_cast<double>(s.n), s.dihedral ? 1.0 : 0.0, s.corr});
}

ONDALEUM_EXPORT int cls_analogues(int n, int dihedral) {
  return textOut(ondaleum::overlays::analoguesFor({n, dihedral != 0, 0}));
}

ONDALEUM_EXPORT int cls_clock(const double* pcs, int count) {
  using namespace ondaleum;
  std::vector<overlays::PitchClassWeight> in;
  for (int i = 0; i < count; ++i) {
    const auto r = ondaleum::binding::recordAt<ondaleum::binding::PitchClassRec>(pcs, static_cast<std::size_t>(i));
    in.push_back({r.pc, r.w});
  }
  const overlays::PcWeights w = overlays::pcWeights(in);
  std::string o = "{";
  core::jsonKey(o, "weights");
  o += '[';
  for (std::size_t i = 0; i < w.weight.size(); ++i) {
    if (i) o += ',';
    ondaleum::core::jsonNumber(o, w.weight[i]);
  }
  o += ']';
  core::jsonKey(o, "sounding");
  o += '[';
  for (std::size_t i = 0; i < w.sounding.size(); ++i) {
    if (i) o += ',';
    ondaleum::core::jsonNumber(o, w.sounding[i]);
  }
  o += ']';
  core::jsonKey(o, "note");
  ondaleum::core::jsonString(o, overlays::clockNote(w.sounding));
  core::jsonKey(o, "label");
  ondaleum::core::jsonString(o, overlays::clockLabel(w.sounding));
  o += '}';
  return textOut(std::move(o));
}

// The dissonance curve for f1 and a timbre (1 six harmonics, 0 sine):
// cents and roughness of every point into the two float64 arrays (room for
// 260 each); returns the count, and `top` into top[0].
ONDALEUM_EXPORT int ch_curve(double f1, int harm, double* cents, double* rough, double* top) {
  const ondaleum::overlays::ChartCurve c =
      ondaleum::overlays::chartCurve(f1, harm ? ondaleum::core::Timbre::Harm : ondaleum::core::Timbre::Sine);
  const std::size_t n = std::min<std::size_t>(c.cents.size(), 260);
  for (std::size_t i = 0; i < n; ++i) {
    cents[i] = c.cents[i];
    rough[i] = c.rough[i];
  }
  top[0] = c.top;
  return static_cast<int>(n);
}

ONDALEUM_EXPORT double ch_rough(double f1, double c, int harm) {
  return ondaleum::overlays::roughnessAt(f1, c, harm ? ondaleum::core::Timbre::Harm : ondaleum::core::Timbre::Sine);
}

// The plan of a geometry overlay. figure: a Figure code (binding/records.hpp),
// or −n for the figure that "Snap to symmetry" picks for rotation order n.
// pcs: npcs PitchClassRec. `out` (room for 820 float64): a PlanRec, then each circle
// [x, y, r], each segment [x1, y1, x2, y2], each glow [x1, y1, x2, y2, b],
// each dot [x, y, w].
ONDALEUM_EXPORT void ov_plan(int figure, double W, double H, double g, const double* pcs, int npcs, double* out) {
  using namespace ondaleum::overlays;
  const Figure f =
      figure < 0 ? figureForOrder(-figure) : ondaleum::binding::codeOf(figure, ondaleum::binding::kFigure, Figure::None);
  std::vector<PitchClassWeight> in;
  for (int i = 0; i < npcs; ++i) {
    const auto r = ondaleum::binding::recordAt<ondaleum::binding::PitchClassRec>(pcs, static_cast<std::size_t>(i));
    in.push_back({r.pc, r.w});
  }
  const OverlayPlan p = overlayPlan(f, W, H, g, pcWeights(in));
  ondaleum::binding::putRecord(out, ondaleum::binding::PlanRec{p.rho, p.lw, static_cast<double>(p.circles.size()),
                                                               static_cast<double>(p.segments.size()),
                                                               static_cast<double>(p.glow.size()),
                                                               static_cast<double>(p.dots.size())});
  std::size_t k = sizeof(ondaleum::binding::PlanRec) / sizeof(double);
  for (const Circle& c : p.circles) for (double v : {c.x, c.y, c.r}) out[k++] = v;
  for (const Segment& s : p.segments) for (double v : {s.x1, s.y1, s.x2, s.y2}) out[k++] = v;
  for (const Glow& gl : p.glow) for (double v : {gl.s.x1, gl.s.y1, gl.s.x2, gl.s.y2, gl.b}) out[k++] = v;
  for (const Dot& d : p.dots) for (double v : {d.x, d.y, d.weight}) out[k++] = v;
}
