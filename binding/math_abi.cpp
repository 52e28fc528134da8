// The mathematical views (Harmonograph, Sunflower, Rose mandala) and their
// raster helpers, as exported from core.wasm.
//
// Each view's kernel is an object made by *_new and kept for the page's
// lifetime (or freed by *_free in tests). Layouts: point buffers are
// interleaved float32 [x0, y0, x1, y1, …]; symmetry grids are 64 × 64
// float32, rows from the top; state records are HarmonographRec,
// PhyllotaxisRec and RoseRec, and convergents a row of ConvergentRec (at
// most 24), all in binding/records.hpp.

#include <cmath>
#include <cstddef>

#include "binding/export.hpp"
#include "binding/records.hpp"
#include "views/math/harmonograph.hpp"
#include "views/math/phyllotaxis.hpp"
#include "views/math/raster.hpp"
#include "views/math/rose.hpp"

using namespace ondaleum::views::math;
using namespace ondaleum::binding;

ONDALEUM_EXPORT double m_fold(double f1, double f2) { return fold(f1, f2); }
ONDALEUM_EXPORT double m_step_dt(double dt, int reduced) { return stepDt(dt, reduced != 0); }
ONDALEUM_EXPORT double m_beat_rate(double beatHz) { return beatRate(beatHz); }
// Each raster helper views the page's buffer as a Grid of GRID_CELLS float32 values, so the buffer
// must hold at least that many.
ONDALEUM_EXPORT void m_splat(float* grid, double x, double y, double w) { splat(Grid(grid, GRID_CELLS), x, y, w); }
ONDALEUM_EXPORT void m_raster_line(float* grid, const float* pts, int n, double s, double o) {
  rasterLine(Grid(grid, GRID_CELLS), pts, n, s, o);
}
ONDALEUM_EXPORT void m_finish(float* grid) { finish(Grid(grid, GRID_CELLS)); }

// --- Harmonograph ---

ONDALEUM_EXPORT Harmonograph* hg_new() { return new Harmonograph(); }
// Deleting a null pointer does nothing, so each *_free accepts 0; the other hg_, ph_ and ro_
// exports that take a kernel require a live one from the matching *_new.
ONDALEUM_EXPORT void hg_free(Harmonograph* h) { delete h; }
ONDALEUM_EXPORT void hg_build(Harmonograph* h, int p, int q, double folded) { h->build(p, q, folded); }
// reduced arrives as an int across the C ABI; any nonzero value counts as true here and in the
// other *_step and *_advance calls.
ONDALEUM_EXPORT void hg_step(Harmonograph* h, double b, double dt, int reduced) {
  h->step(b, dt, reduced != 0);
}
ONDALEUM_EXPORT void hg_points(const Harmonograph* h, double phase, double W, double H, float* out) {
  h->points(phase, W, H, out);
}
ONDALEUM_EXPORT const float* hg_symmetry_grid(Harmonograph* h) { return h->symmetryGrid().data(); }
// Aggregate initialization is positional, so the getters must stay in HarmonographRec's member
// order; integer getters are widened to double because every record field is float64.
ONDALEUM_EXPORT void hg_state(const Harmonograph* h, double* out) {
  putRecord(out, HarmonographRec{static_cast<double>(h->builds()), static_cast<double>(h->repeat()), h->restPhase(),
                                 static_cast<double>(h->roll()), static_cast<double>(h->key()), h->drawPhase(),
                                 h->sEnd(), static_cast<double>(h->quantStep()), static_cast<double>(h->restCopy())});
}

// --- Sunflower ---

ONDALEUM_EXPORT Phyllotaxis* ph_new() { return new Phyllotaxis(); }
ONDALEUM_EXPORT void ph_free(Phyllotaxis* p) { delete p; }
// A nonzero file passes true to layout; version, tier, W and folded go through unchanged.
ONDALEUM_EXPORT void ph_layout(Phyllotaxis* p, double version, int tier, double W, double folded, int file) {
  p->layout(version, tier, W, folded, file != 0);
}
ONDALEUM_EXPORT void ph_advance(Phyllotaxis* p, double h, int reduced) { p->advance(h, reduced != 0); }
ONDALEUM_EXPORT const float* ph_xs(const Phyllotaxis* p) { return p->xs(); }
ONDALEUM_EXPORT const float* ph_ys(const Phyllotaxis* p) { return p->ys(); }
ONDALEUM_EXPORT const float* ph_radii(const Phyllotaxis* p) { return p->radii(); }
ONDALEUM_EXPORT const float* ph_symmetry_grid(Phyllotaxis* p) { return p->symmetryGrid().data(); }
// Same rule as hg_state: the order follows PhyllotaxisRec's members, with count and layouts
// converted to float64.
ONDALEUM_EXPORT void ph_state(const Phyllotaxis* p, double* out) {
  putRecord(out, PhyllotaxisRec{static_cast<double>(p->count()), p->alpha(), p->growth(), p->rotation(),
                                static_cast<double>(p->layouts())});
}
// Writes at most 24 ConvergentRec, each sizeof(ConvergentRec)/sizeof(double) values past the
// previous; with 30 convergents only the first 24 are written and 24 is returned, so out needs
// room for 24 records.
ONDALEUM_EXPORT int ph_convergents(double x, double maxDen, double* out) {
  const auto c = convergents(x, maxDen);
  const std::size_t n = std::min<std::size_t>(c.size(), 24);
  for (std::size_t i = 0; i < n; ++i) {
    putRecord(out + i * (sizeof(ConvergentRec) / sizeof(double)),
              ConvergentRec{static_cast<double>(c[i].h), static_cast<double>(c[i].k)});
  }
  return static_cast<int>(n);
}

// --- Rose mandala ---

ONDALEUM_EXPORT Rose* ro_new() { return new Rose(); }
ONDALEUM_EXPORT void ro_free(Rose* r) { delete r; }
// Reports the bool from build as 1 or 0 for the page.
ONDALEUM_EXPORT int ro_build(Rose* r, int p, int q, double folded) { return r->build(p, q, folded) ? 1 : 0; }
ONDALEUM_EXPORT void ro_step(Rose* r, double pc, double b, double dt, int reduced) {
  r->step(pc, b, dt, reduced != 0);
}
ONDALEUM_EXPORT const float* ro_points(const Rose* r) { return r->points(); }
ONDALEUM_EXPORT const float* ro_symmetry_grid(Rose* r) { return r->symmetryGrid().data(); }
// The two bool getters become 1.0 or 0.0 so the whole record stays float64, listed in RoseRec's
// member order.
ONDALEUM_EXPORT void ro_state(const Rose* r, double* out) {
  putRecord(out, RoseRec{static_cast<double>(r->p()), static_cast<double>(r->q()), static_cast<double>(r->petals()),
                         r->odd() ? 1.0 : 0.0, r->fallback() ? 1.0 : 0.0, static_cast<double>(r->pointCount()),
                         static_cast<double>(r->builds()), r->angle(), r->turn(), r->spin()});
}
