// The line painter of the line-drawn views, as exported from core.wasm.
// A picture (ink_*) or a mask (ink_mask_*) is made by its *_new and kept for
// the view's lifetime (or freed by *_free in tests). Points are interleaved float32 [x0, y0, x1, y1, …];
// the affine map is canvas-style (a, b, c, d, e, f); colours are 0..255
// channels; *_pixels point at width × height RGBA words.

#include <cstdint>

#include "binding/export.hpp"
#include "views/math/ink.hpp"

using ondaleum::views::ink::Affine;
using ondaleum::views::ink::Mask;
using ondaleum::views::ink::Picture;
using ondaleum::views::ink::Rgb;

ONDALEUM_EXPORT Picture* ink_new() { return new Picture(); }
ONDALEUM_EXPORT void ink_free(Picture* p) { delete p; }
ONDALEUM_EXPORT void ink_begin(Picture* p, int w, int h, float r, float g, float b) { p->begin(w, h, {r, g, b}); }
ONDALEUM_EXPORT void ink_stroke(Picture* p, const float* pts, int n, float a, float b, float c, float d, float e, float f,
                                float width, float r, float g, float bl, float alpha, int closed) {
  p->stroke(pts, n, Affine{a, b, c, d, e, f}, width, Rgb{r, g, bl}, alpha, closed != 0);
}
ONDALEUM_EXPORT void ink_ring(Picture* p, float cx, float cy, float radius, float width, float r, float g, float b, float alpha) {
  p->ring(cx, cy, radius, width, {r, g, b}, alpha);
}
ONDALEUM_EXPORT void ink_disc(Picture* p, float cx, float cy, float radius, float r, float g, float b, float alpha) {
  p->disc(cx, cy, radius, {r, g, b}, alpha);
}
ONDALEUM_EXPORT void ink_discs(Picture* p, const float* xs, const float* ys, const float* rs, int n, float a, float b, float c,
                               float d, float e, float f, float r, float g, float bl, float alpha) {
  p->discs(xs, ys, rs, n, Affine{a, b, c, d, e, f}, Rgb{r, g, bl}, alpha);
}
ONDALEUM_EXPORT void ink_fill_under(Picture* p, const float* pts, int n, float base, float g0, float r0, float gr0, float b0,
                                    float a0, float g1, float r1, float gr1, float b1, float a1) {
  p->fillUnder(pts, n, base, g0, Rgb{r0, gr0, b0}, a0, g1, Rgb{r1, gr1, b1}, a1);
}
ONDALEUM_EXPORT void ink_glow(Picture* p, float cx, float cy, float radius, float r, float g, float b, float alpha) {
  p->glow(cx, cy, radius, {r, g, b}, alpha);
}
ONDALEUM_EXPORT void ink_image(Picture* p, const std::uint32_t* src, int iw, int ih, float sx, float sy, float sw, float sh,
                               float dx, float dy, float dw, float dh, float alpha, int smooth) {
  p->image(src, iw, ih, sx, sy, sw, sh, dx, dy, dw, dh, alpha, smooth != 0);
}
ONDALEUM_EXPORT const std::uint32_t* ink_pixels(const Picture* p) { return p->pixels(); }

ONDALEUM_EXPORT Mask* ink_mask_new() { return new Mask(); }
ONDALEUM_EXPORT void ink_mask_free(Mask* m) { delete m; }
ONDALEUM_EXPORT void ink_mask_begin(Mask* m, int w, int h, float r, float g, float b) { m->begin(w, h, {r, g, b}); }
ONDALEUM_EXPORT void ink_mask_stroke(Mask* m, const float* pts, int n, float a, float b, float c, float d, float e, float f,
                                     float width, float alpha, int closed) {
  m->stroke(pts, n, Affine{a, b, c, d, e, f}, width, alpha, closed != 0);
}
ONDALEUM_EXPORT void ink_mask_ring(Mask* m, float cx, float cy, float radius, float width, float alpha) {
  m->ring(cx, cy, radius, width, alpha);
}
ONDALEUM_EXPORT void ink_mask_disc(Mask* m, float cx, float cy, float radius, float alpha) { m->disc(cx, cy, radius, alpha); }
ONDALEUM_EXPORT const std::uint32_t* ink_mask_pixels(const Mask* m) { return m->pixels(); }
