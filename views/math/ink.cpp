#include "views/math/ink.hpp"

#include <algorithm>
#include <cmath>

#if defined(__wasm_simd128__)
#include <wasm_simd128.h>
#endif

namespace ondaleum::views::ink {
namespace {

std::int32_t channel(float v) { return static_cast<std::int32_t>(std::clamp(v, 0.0f, 255.0f) + 0.5f); }

std::uint32_t pack(Rgb c, std::uint32_t alpha) {
  return static_cast<std::uint32_t>(channel(c.r)) | static_cast<std::uint32_t>(channel(c.g)) << 8 |
         static_cast<std::uint32_t>(channel(c.b)) << 16 | alpha << 24;
}

// Source-over of a colour at opacity a256/256 on an opaque pixel, in whole
// numbers: dst + (src − dst)·a per channel.
inline std::uint32_t over(std::uint32_t dst, const std::int32_t src[3], std::int32_t a256) {
  std::uint32_t out = 0xff000000u;
  for (int k = 0; k < 3; ++k) {
    const std::int32_t d = static_cast<std::int32_t>(dst >> (8 * k) & 0xff);
    out |= static_cast<std::uint32_t>(d + (((src[k] - d) * a256 + 128) >> 8)) << (8 * k);
  }
  return out;
}

// A point the painter can take: finite and within a million pixels, so that
// every pixel index derived from it fits an int (a conversion out of range
// would trap in WebAssembly). Lines further out are off any stage anyway.
bool finite(float x, float y) { return std::fabs(x) < 1e6f && std::fabs(y) < 1e6f; }

// Calls put(index, coverage) for the pixels of a w × h surface within
// `reach` + 0.5 of the segment (a capsule): coverage 1 inside `reach` − 0.5,
// falling linearly to 0 over the last pixel, times `gain`. Each row visits
// only the span where the band around the segment's line crosses it, so a
// long diagonal costs its area, not its bounding box; along a row the
// distance from the line and the position along the segment are linear, so
// only the round ends need a square root.
template <class Put>
void capsule(int w, int h, float x0, float y0, float x1, float y1, float reach, float gain, Put&& put) {
  const float dx = x1 - x0, dy = y1 - y0;
  const float len2 = dx * dx + dy * dy;
  const float R = reach + 0.5f;
  const int ya = std::max(0, static_cast<int>(std::floor(std::min(y0, y1) - R)));
  const int yb = std::min(h - 1, static_cast<int>(std::ceil(std::max(y0, y1) + R)));
  const float xlo = std::min(x0, x1) - R, xhi = std::max(x0, x1) + R;
  const float len = std::sqrt(len2);
  const float nx = len > 0 ? -dy / len : 0.0f, ny = len > 0 ? dx / len : 0.0f;
  const float inv = len2 > 0 ? 1.0f / len2 : 0.0f;
  const bool slanted = std::fabs(nx) > 1e-6f;
  const float invNx = slanted ? 1.0f / nx : 0.0f;
  const float tStep = dx * inv;
  for (int y = ya; y <= yb; ++y) {
    const float py = static_cast<float>(y) + 0.5f;
    float a = xlo, b = xhi;
    if (slanted) {
      // |nx·(px − x0) + ny·(py − y0)| ≤ R along this row.
      const float base = ny * (py - y0);
      float u = x0 + (-R - base) * invNx, v = x0 + (R - base) * invNx;
      if (u > v) std::swap(u, v);
      a = std::max(a, u);
      b = std::min(b, v);
    }
    const int xa = std::max(0, static_cast<int>(std::floor(a - 0.5f)));
    const int xb = std::min(w - 1, static_cast<int>(std::ceil(b - 0.5f)));
    const float px0 = static_cast<float>(xa) + 0.5f;
    float dl = nx * (px0 - x0) + ny * (py - y0);
    // A point (a disc) has no line: every pixel measures from its end.
    float t = len2 > 0 ? ((px0 - x0) * dx + (py - y0) * dy) * inv : -1.0f;
    const int row = y * w;
    for (int x = xa; x <= xb; ++x, dl += nx, t += tStep) {
      float d;
      if (t >= 0.0f && t <= 1.0f) {
        d = std::fabs(dl);
      } else {
        const float ex = static_cast<float>(x) + 0.5f - (t < 0.0f ? x0 : x1), ey = py - (t < 0.0f ? y0 : y1);
        d = std::sqrt(ex * ex + ey * ey);
      }
      const float c = R - d;
      if (c > 0) put(row + x, std::min(c, 1.0f) * gain);
    }
  }
}

// The body of a segment, without its ends: for a segment that runs more
// across than down, each pixel column whose centre lies in [x0, x1) gets the
// run of pixels within `reach` + 0.5 of the line, measured square to it, with
// the same coverage as `capsule`; steeper segments go row by row. Columns
// and rows are half-open, so the bodies of a smooth polyline tile its band
// without gaps or double visits, and the work is the pixels inked. Corners
// and ends are left to the caller.
template <class Put>
void body(int w, int h, float x0, float y0, float x1, float y1, float reach, float gain, Put&& put) {
  const float dx = x1 - x0, dy = y1 - y0;
  const float len = std::sqrt(dx * dx + dy * dy);
  if (!(len > 0)) return;
  const float R = reach + 0.5f;
  const bool across = std::fabs(dx) >= std::fabs(dy);
  // Walk along the major axis (u) and across it (v).
  const float u0 = across ? x0 : y0, u1 = across ? x1 : y1;
  const float v0 = across ? y0 : x0;
  const float du = across ? dx : dy, dv = across ? dy : dx;
  const int un = across ? w : h, vn = across ? h : w;
  const float slope = dv / du;
  const float cosine = std::fabs(du) / len;
  const float half = R / cosine;  // half the run, along the minor axis
  const int ua = std::max(0, static_cast<int>(std::ceil(std::min(u0, u1) - 0.5f)));
  const int ub = std::min(un - 1, static_cast<int>(std::ceil(std::max(u0, u1) - 0.5f)) - 1);
  for (int u = ua; u <= ub; ++u) {
    const float vl = v0 + (static_cast<float>(u) + 0.5f - u0) * slope;
    const int va = std::max(0, static_cast<int>(std::ceil(vl - half - 0.5f)));
    const int vb = std::min(vn - 1, static_cast<int>(std::floor(vl + half - 0.5f)));
    float off = (static_cast<float>(va) + 0.5f - vl) * cosine;
    for (int v = va; v <= vb; ++v, off += cosine) {
      const float c = R - std::fabs(off);
      if (c > 0) put(across ? v * w + u : u * w + v, std::min(c, 1.0f) * gain);
    }
  }
}

// Whether the turn from direction (ax, ay) to (bx, by) could leave a notch
// between two bodies: they walk different axes or directions, or the turn
// is sharper than about 20°.
bool corner(float ax, float ay, float bx, float by) {
  const bool a = std::fabs(ax) >= std::fabs(ay), b = std::fabs(bx) >= std::fabs(by);
  if (a != b) return true;
  if (a ? (ax > 0) != (bx > 0) : (ay > 0) != (by > 0)) return true;
  const float dot = ax * bx + ay * by;
  return dot < 0.94f * std::sqrt((ax * ax + ay * ay) * (bx * bx + by * by));
}

// A polyline mapped by m: the segments' bodies, with a round cap at each
// end and a round join at each corner (`corner`). Segments with a
// coordinate that is not finite are left out, their neighbours capped.
template <class Put>
void polyline(int w, int h, const float* pts, int n, const Affine& m, float width, bool closed, Put&& put) {
  const float reach = std::max(width, 1.0f) / 2;
  const float gain = std::min(width, 1.0f);
  auto at = [&](int i, float& x, float& y) {
    i %= n;
    x = m.a * pts[2 * i] + m.c * pts[2 * i + 1] + m.e;
    y = m.b * pts[2 * i] + m.d * pts[2 * i + 1] + m.f;
  };
  auto cap = [&](float x, float y) { capsule(w, h, x, y, x, y, reach, gain, put); };
  const int segments = closed && n > 2 ? n : n - 1;
  if (segments < 1) {
    float x, y;
    at(0, x, y);
    if (n == 1 && finite(x, y)) cap(x, y);
    return;
  }
  // The direction of the segment before the current one (0, 0 when there is
  // none that can be joined). A closed line starts from its last segment.
  float px = 0, py = 0;
  if (segments == n) {
    float ax, ay, bx, by;
    at(n - 1, ax, ay);
    at(0, bx, by);
    if (finite(ax, ay) && finite(bx, by)) px = bx - ax, py = by - ay;
  }
  float x0, y0, x1, y1;
  at(0, x0, y0);
  for (int i = 0; i < segments; ++i) {
    at(i + 1, x1, y1);
    const float dx = x1 - x0, dy = y1 - y0;
    if (!finite(x0, y0) || !finite(x1, y1)) {
      if (px != 0 || py != 0) cap(x0, y0);  // the end of the line so far
      px = py = 0;
    } else if (dx != 0 || dy != 0) {
      if ((px == 0 && py == 0) || corner(px, py, dx, dy)) cap(x0, y0);
      body(w, h, x0, y0, x1, y1, reach, gain, put);
      px = dx;
      py = dy;
    }
    x0 = x1;
    y0 = y1;
  }
  // An open line's far end, or a closed line's first point when its last
  // segment could not be drawn.
  if ((px != 0 || py != 0) && (segments < n || !finite(x0, y0))) cap(x0, y0);
}

// Calls put(index, coverage) for the pixels of a circle outline of radius r
// around (cx, cy), `width` pixels wide, with the coverage `capsule` gives.
template <class Put>
void circle(int w, int h, float cx, float cy, float r, float width, Put&& put) {
  const float reach = std::max(width, 1.0f) / 2;
  const float gain = std::min(width, 1.0f);
  const float outer = r + reach + 0.5f;
  const float inner = std::max(0.0f, r - reach - 0.5f);
  const int ya = std::max(0, static_cast<int>(std::floor(cy - outer)));
  const int yb = std::min(h - 1, static_cast<int>(std::ceil(cy + outer)));
  for (int y = ya; y <= yb; ++y) {
    const float py = static_cast<float>(y) + 0.5f - cy;
    const float so = std::sqrt(std::max(0.0f, outer * outer - py * py));
    const float si = inner > std::fabs(py) ? std::sqrt(inner * inner - py * py) : 0.0f;
    // The outer span, less the hole in its middle (whose pixels the ring
    // cannot reach).
    const int xa = std::max(0, static_cast<int>(std::floor(cx - so - 0.5f)));
    const int xb = std::min(w - 1, static_cast<int>(std::ceil(cx + so - 0.5f)));
    const int ha = static_cast<int>(std::ceil(cx - si + 0.5f));
    const int hb = static_cast<int>(std::floor(cx + si - 1.5f));
    const int row = y * w;
    for (int x = xa; x <= xb; ++x) {
      if (x == ha && hb >= ha) x = hb + 1;
      if (x > xb) break;
      const float px = static_cast<float>(x) + 0.5f - cx;
      const float k = reach + 0.5f - std::fabs(std::sqrt(px * px + py * py) - r);
      if (k > 0) put(row + x, std::min(k, 1.0f) * gain);
    }
  }
}

// A mask's inking: each pixel's opacity byte kept at the largest any shape
// gives it.
struct MaxAlpha {
  MaxAlpha(std::vector<std::uint32_t>& px, float alpha)
      : bytes(reinterpret_cast<std::uint8_t*>(px.data())), scale(std::min(alpha, 1.0f) * 255.0f) {}
  void operator()(int i, float c) const {
    const auto a = static_cast<std::uint8_t>(c * scale + 0.5f);
    std::uint8_t& have = bytes[4 * static_cast<std::size_t>(i) + 3];
    if (a > have) have = a;
  }
  std::uint8_t* bytes;
  float scale;
};

}  // namespace

void Mask::begin(int w, int h, Rgb c) {
  w_ = std::max(1, w);
  h_ = std::max(1, h);
  px_.assign(static_cast<std::size_t>(w_) * h_, pack(c, 0));
}

void Mask::stroke(const float* pts, int n, const Affine& m, float width, float alpha, bool closed) {
  if (n < 1 || !(width > 0 && width < 1e4f) || !(alpha > 0) || px_.empty()) return;
  polyline(w_, h_, pts, n, m, width, closed, MaxAlpha(px_, alpha));
}

void Mask::ring(float cx, float cy, float r, float width, float alpha) {
  if (!(r >= 0 && r < 1e6f) || !(width > 0 && width < 1e4f) || !(alpha > 0) || px_.empty() || !finite(cx, cy)) return;
  circle(w_, h_, cx, cy, r, width, MaxAlpha(px_, alpha));
}

void Mask::disc(float cx, float cy, float r, float alpha) {
  if (!(r > 0 && r < 1e6f) || !(alpha > 0) || px_.empty() || !finite(cx, cy)) return;
  capsule(w_, h_, cx, cy, cx, cy, r, 1.0f, MaxAlpha(px_, alpha));
}

void Picture::begin(int w, int h, Rgb bg) {
  w = std::max(1, w);
  h = std::max(1, h);
  const std::size_t n = static_cast<std::size_t>(w) * h;
  if (w != w_ || h != h_) {
    w_ = w;
    h_ = h;
    px_.resize(n);
    cov_.assign(n, 0);
    touched_.clear();
    touched_.reserve(n);
  }
  std::fill(px_.begin(), px_.end(), pack(bg, 255));
}

void Picture::composite(Rgb c, float alpha) {
  const std::int32_t src[3] = {channel(c.r), channel(c.g), channel(c.b)};
  // Coverage k/255 times opacity, in 256ths.
  const auto a = static_cast<std::int32_t>(std::clamp(alpha, 0.0f, 1.0f) * 256.0f * 256.0f / 255.0f + 0.5f);
  for (const std::int32_t i : touched_) {
    std::uint8_t& k = cov_[static_cast<std::size_t>(i)];
    std::uint32_t& p = px_[static_cast<std::size_t>(i)];
    p = over(p, src, (k * a + 128) >> 8);
    k = 0;
  }
  touched_.clear();
}

void Picture::stroke(const float* pts, int n, const Affine& m, float width, Rgb c, float alpha, bool closed) {
  if (n < 1 || !(width > 0 && width < 1e4f) || !(alpha > 0) || px_.empty()) return;
  polyline(w_, h_, pts, n, m, width, closed, [&](int i, float k) { cover(i, k); });
  composite(c, alpha);
}

void Picture::ring(float cx, float cy, float r, float width, Rgb c, float alpha) {
  if (!(r >= 0 && r < 1e6f) || !(width > 0 && width < 1e4f) || !(alpha > 0) || px_.empty() || !finite(cx, cy)) return;
  circle(w_, h_, cx, cy, r, width, [&](int i, float k) { cover(i, k); });
  composite(c, alpha);
}

void Picture::disc(float cx, float cy, float r, Rgb c, float alpha) {
  if (!(r > 0 && r < 1e6f) || !(alpha > 0) || px_.empty() || !finite(cx, cy)) return;
  // A disc is a capsule of no length reaching r from its centre.
  capsule(w_, h_, cx, cy, cx, cy, r, 1.0f, [&](int i, float k) { cover(i, k); });
  composite(c, alpha);
}

void Picture::discs(const float* xs, const float* ys, const float* rs, int n, const Affine& m, Rgb c, float alpha) {
  if (n < 1 || !xs || !ys || !rs || !(alpha > 0) || px_.empty()) return;
  const float k = std::sqrt(std::fabs(m.a * m.d - m.b * m.c));
  for (int i = 0; i < n; ++i) {
    const float x = m.a * xs[i] + m.c * ys[i] + m.e, y = m.b * xs[i] + m.d * ys[i] + m.f, r = rs[i] * k;
    if (!(r > 0 && r < 1e6f) || !finite(x, y)) continue;
    capsule(w_, h_, x, y, x, y, r, 1.0f, [&](int j, float v) { cover(j, v); });
  }
  composite(c, alpha);
}

void Picture::glow(float cx, float cy, float r, Rgb c, float alpha) {
  if (!(r > 0 && r < 1e6f) || !(alpha > 0) || px_.empty() || !finite(cx, cy)) return;
  const int ya = std::max(0, static_cast<int>(std::floor(cy - r)));
  const int yb = std::min(h_ - 1, static_cast<int>(std::ceil(cy + r)));
  const int xa = std::max(0, static_cast<int>(std::floor(cx - r)));
  const int xb = std::min(w_ - 1, static_cast<int>(std::ceil(cx + r)));
  const std::int32_t src[3] = {channel(c.r), channel(c.g), channel(c.b)};
  const float a = std::min(alpha, 1.0f) * 256.0f;
  for (int y = ya; y <= yb; ++y) {
    const float py = static_cast<float>(y) + 0.5f - cy;
    for (int x = xa; x <= xb; ++x) {
      const float px = static_cast<float>(x) + 0.5f - cx;
      const float d = std::sqrt(px * px + py * py);
      if (d >= r) continue;
      std::uint32_t& p = px_[static_cast<std::size_t>(y) * w_ + x];
      p = over(p, src, static_cast<std::int32_t>(a * (1 - d / r) + 0.5f));
    }
  }
}

namespace {

// The taps of destination columns (or rows) from..to − 1 of a span starting
// at d, n wide, sampling a source span starting at s, m wide, within
// 0..size − 1 (nearest: both neighbours the same).
void taps(std::vector<Tap>& out, int from, int to, float d, float n, float s, float m, int size, bool smooth) {
  out.clear();
  const float scale = m / n;
  for (int k = from; k < to; ++k) {
    const float u = s + (static_cast<float>(k) + 0.5f - d) * scale;
    if (!smooth) {
      const auto i = static_cast<std::int32_t>(std::clamp(std::floor(u), 0.0f, static_cast<float>(size - 1)));
      out.push_back({i, i, 0});
      continue;
    }
    const float v = u - 0.5f;
    const float fl = std::floor(v);
    const auto f = static_cast<std::int32_t>((v - fl) * 256.0f + 0.5f);
    const auto i0 = static_cast<std::int32_t>(std::clamp(fl, 0.0f, static_cast<float>(size - 1)));
    const auto i1 = static_cast<std::int32_t>(std::clamp(fl + 1.0f, 0.0f, static_cast<float>(size - 1)));
    out.push_back({i0, i1, f});
  }
}

// Two opacity-weighted pixels mixed, f/256 of the second, two channels per
// multiply (each 8-bit channel has 16 bits of room).
inline std::uint32_t mix(std::uint32_t a, std::uint32_t b, std::uint32_t f) {
  const std::uint32_t g = 256 - f;
  const std::uint32_t rb = (((a & 0xff00ffu) * g + (b & 0xff00ffu) * f + 0x800080u) >> 8) & 0xff00ffu;
  const std::uint32_t ag = (((a >> 8) & 0xff00ffu) * g + ((b >> 8) & 0xff00ffu) * f + 0x800080u) & 0xff00ff00u;
  return rb | ag;
}

// out[x] = mix(a[x], b[x], f) for a row of n pixels, four at a time where
// the module has vector instructions.
void mixRow(std::uint32_t* out, const std::uint32_t* a, const std::uint32_t* b, int n, std::uint32_t f) {
  int x = 0;
#if defined(__wasm_simd128__)
  const v128_t wf = wasm_i16x8_splat(static_cast<std::int16_t>(f));
  const v128_t wg = wasm_i16x8_splat(static_cast<std::int16_t>(256 - f));
  const v128_t half = wasm_i16x8_splat(128);
  for (; x + 4 <= n; x += 4) {
    const v128_t va = wasm_v128_load(a + x), vb = wasm_v128_load(b + x);
    v128_t lo = wasm_i16x8_add(wasm_i16x8_mul(wasm_u16x8_extend_low_u8x16(va), wg),
                               wasm_i16x8_mul(wasm_u16x8_extend_low_u8x16(vb), wf));
    v128_t hi = wasm_i16x8_add(wasm_i16x8_mul(wasm_u16x8_extend_high_u8x16(va), wg),
                               wasm_i16x8_mul(wasm_u16x8_extend_high_u8x16(vb), wf));
    lo = wasm_u16x8_shr(wasm_i16x8_add(lo, half), 8);
    hi = wasm_u16x8_shr(wasm_i16x8_add(hi, half), 8);
    wasm_v128_store(out + x, wasm_u8x16_narrow_i16x8(lo, hi));
  }
#endif
  for (; x < n; ++x) out[x] = mix(a[x], b[x], f);
}

// An opacity-weighted pixel at k/256 of its strength.
inline std::uint32_t scale(std::uint32_t a, std::uint32_t k) {
  const std::uint32_t rb = (((a & 0xff00ffu) * k + 0x800080u) >> 8) & 0xff00ffu;
  const std::uint32_t ag = (((a >> 8) & 0xff00ffu) * k + 0x800080u) & 0xff00ff00u;
  return rb | ag;
}

// An opacity-weighted pixel over an opaque one.
inline void blend(std::uint32_t& d, std::uint32_t s) {
  const std::uint32_t a = s >> 24;
  if (a == 255) {
    d = s;
  } else if (a != 0) {
    const std::uint32_t k = 255 - a;
    d = (s + scale(d, k + (k >> 7))) | 0xff000000u;
  }
}

}  // namespace

void Picture::image(const std::uint32_t* src, int iw, int ih, float sx, float sy, float sw, float sh, float dx,
                    float dy, float dw, float dh, float alpha, bool smooth) {
  if (!src || iw < 1 || ih < 1 || px_.empty() || !(alpha > 0) || !(sw > 0 && sh > 0 && dw > 0 && dh > 0)) return;
  if (!finite(dx, dy) || !finite(dx + dw, dy + dh) || !finite(sx, sy) || !finite(sx + sw, sy + sh)) return;
  const int xa = std::max(0, static_cast<int>(std::ceil(dx - 0.5f)));
  const int xb = std::min(w_, static_cast<int>(std::ceil(dx + dw - 0.5f)));
  const int ya = std::max(0, static_cast<int>(std::ceil(dy - 0.5f)));
  const int yb = std::min(h_, static_cast<int>(std::ceil(dy + dh - 0.5f)));
  if (xa >= xb || ya >= yb) return;
  // Blending works on opacity-weighted colours, as a canvas does, so a
  // transparent neighbour darkens nothing.
  const std::size_t count = static_cast<std::size_t>(iw) * ih;
  const std::uint32_t* base = src;
  const bool opaque = std::all_of(src, src + count, [](std::uint32_t p) { return p >> 24 == 255; });
  if (!opaque) {
    pm_.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
      const std::uint32_t p = src[i];
      const std::uint32_t a = p >> 24;
      pm_[i] = a == 255 ? p : (scale(p & 0xffffffu, a + (a >> 7)) & 0xffffffu) | a << 24;
    }
    base = pm_.data();
  }
  taps(cols_, xa, xb, dx, dw, sx, sw, iw, smooth);
  taps(rows_, ya, yb, dy, dh, sy, sh, ih, smooth);
  const auto g = static_cast<std::uint32_t>(std::clamp(alpha, 0.0f, 1.0f) * 256.0f + 0.5f);
  const int n = xb - xa;
  auto put = [&](std::uint32_t* out, std::uint32_t s) {
    if (g < 256) s = scale(s, g);
    blend(*out, s);
  };
  if (!smooth) {
    for (int y = ya; y < yb; ++y) {
      const std::uint32_t* row = base + static_cast<std::size_t>(rows_[static_cast<std::size_t>(y - ya)].i0) * iw;
      std::uint32_t* out = px_.data() + static_cast<std::size_t>(y) * w_ + xa;
      if (opaque && g == 256) {
        for (int x = 0; x < n; ++x) out[x] = row[cols_[static_cast<std::size_t>(x)].i0];
        continue;
      }
      for (int x = 0; x < n; ++x) {
        const std::uint32_t s = row[cols_[static_cast<std::size_t>(x)].i0];
        if (s >> 24) put(out + x, s);
      }
    }
    return;
  }
  // Stretched across first, each source row once, then down.
  wide_.resize(static_cast<std::size_t>(ih) * n);
  made_.assign(static_cast<std::size_t>(ih), 0);
  auto across = [&](int i) -> const std::uint32_t* {
    std::uint32_t* r = wide_.data() + static_cast<std::size_t>(i) * n;
    if (!made_[static_cast<std::size_t>(i)]) {
      const std::uint32_t* row = base + static_cast<std::size_t>(i) * iw;
      for (int x = 0; x < n; ++x) {
        const Tap& c = cols_[static_cast<std::size_t>(x)];
        r[x] = mix(row[c.i0], row[c.i1], static_cast<std::uint32_t>(c.f));
      }
      made_[static_cast<std::size_t>(i)] = 1;
    }
    return r;
  };
  for (int y = ya; y < yb; ++y) {
    const Tap& r = rows_[static_cast<std::size_t>(y - ya)];
    const std::uint32_t* top = across(r.i0);
    const std::uint32_t* bot = across(r.i1);
    std::uint32_t* out = px_.data() + static_cast<std::size_t>(y) * w_ + xa;
    const auto f = static_cast<std::uint32_t>(r.f);
    // An opaque image needs no opacity per pixel: over the picture at
    // opacity g it is a mix, row by row.
    if (opaque && g == 256) {
      mixRow(out, top, bot, n, f);
    } else if (opaque) {
      tall_.resize(static_cast<std::size_t>(n));
      mixRow(tall_.data(), top, bot, n, f);
      mixRow(out, out, tall_.data(), n, g);
    } else {
      for (int x = 0; x < n; ++x) put(out + x, mix(top[x], bot[x], f));
    }
  }
}

void Picture::fillUnder(const float* pts, int n, float base, float g0, Rgb c0, float a0, float g1, Rgb c1,
                        float a1) {
  if (n < 2 || !pts || px_.empty() || !std::isfinite(base) || std::fabs(base) > 1e6f) return;
  if (!std::isfinite(g0) || !std::isfinite(g1)) return;
  const float x0 = pts[0], x1 = pts[2 * (n - 1)];
  if (!finite(x0, base) || !finite(x1, base) || !(x1 > x0)) return;
  const float bottom = std::min(base, static_cast<float>(h_));
  const int xa = std::max(0, static_cast<int>(std::ceil(x0 - 0.5f)));
  const int xb = std::min(w_ - 1, static_cast<int>(std::ceil(x1 - 0.5f)) - 1);
  if (xa > xb || !(bottom > 0)) return;
  // Where the line crosses each column's centre (at or below the top edge;
  // past the bottom where the line is not drawn).
  tops_.resize(static_cast<std::size_t>(xb - xa + 1));
  float highest = bottom;
  int seg = 0;
  for (int x = xa; x <= xb; ++x) {
    const float px = static_cast<float>(x) + 0.5f;
    while (seg < n - 2 && pts[2 * (seg + 1)] < px) ++seg;
    const float ax = pts[2 * seg], ay = pts[2 * seg + 1], bx = pts[2 * seg + 2], by = pts[2 * seg + 3];
    float top = bottom;
    if (std::isfinite(ay) && std::isfinite(by)) {
      top = std::max(0.0f, bx > ax ? ay + (by - ay) * std::clamp((px - ax) / (bx - ax), 0.0f, 1.0f) : by);
    }
    tops_[static_cast<std::size_t>(x - xa)] = top;
    highest = std::min(highest, top);
  }
  // Each row has one colour and opacity of the gradient.
  const int ya = static_cast<int>(std::floor(highest));
  const int yb = std::min(h_ - 1, static_cast<int>(std::ceil(bottom)) - 1);
  if (ya > yb) return;
  shades_.resize(static_cast<std::size_t>(yb - ya + 1));
  for (int y = ya; y <= yb; ++y) {
    const float py = static_cast<float>(y) + 0.5f;
    const float t = g1 == g0 ? (py < g0 ? 0.0f : 1.0f) : std::clamp((py - g0) / (g1 - g0), 0.0f, 1.0f);
    const Rgb c{c0.r + (c1.r - c0.r) * t, c0.g + (c1.g - c0.g) * t, c0.b + (c1.b - c0.b) * t};
    shades_[static_cast<std::size_t>(y - ya)] = {pack(c, 255), std::clamp(a0 + (a1 - a0) * t, 0.0f, 1.0f) * 256.0f};
  }
  // Down strips 16 columns wide (a cache line of the picture per row), each
  // from its own highest point, so the work is about the area filled.
  const float* tops = tops_.data();
  for (int s0 = xa; s0 <= xb; s0 += 16) {
    const int s1 = std::min(xb, s0 + 15);
    float stripTop = bottom;
    for (int x = s0; x <= s1; ++x) stripTop = std::min(stripTop, tops[x - xa]);
    for (int y = static_cast<int>(std::floor(stripTop)); y <= yb; ++y) {
      const Shade& sh = shades_[static_cast<std::size_t>(y - ya)];
      const float yf = static_cast<float>(y), yEnd = std::min(yf + 1.0f, bottom);
      std::uint32_t* row = px_.data() + static_cast<std::size_t>(y) * w_;
      // No branch: a pixel the fill misses mixes in nothing.
      const float* top = tops - xa;
      for (int x = s0; x <= s1; ++x) {
        const float cov = std::clamp(yEnd - std::max(yf, top[x]), 0.0f, 1.0f);
        row[x] = mix(row[x], sh.colour, static_cast<std::uint32_t>(sh.alpha * cov + 0.5f)) | 0xff000000u;
      }
    }
  }
}

}  // namespace ondaleum::views::ink
