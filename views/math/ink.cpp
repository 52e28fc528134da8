#include "views/math/ink.hpp"

#include <algorithm>
#include <cmath>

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

}  // namespace ondaleum::views::ink
