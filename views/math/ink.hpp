#pragma once
// An anti-aliased line painter for the line-drawn views (Harmonograph, Rose
// mandala, Fourier Orbits). Their figures are thousands of short, densely
// crossing segments one to eleven pixels wide; a browser's 2D canvas strokes
// a wide one as a single huge self-intersecting polygon and takes 10–25 ms
// on a 900 × 900 stage without a GPU, while inking each segment's own pixels
// costs a few.
//
// A stroke is one shape, like a canvas path: where it crosses itself or
// where its segments meet, its pixels are inked once, not twice (each pixel
// keeps the largest coverage any segment of the stroke gives it). Segments
// are capsules, so joins and caps are round. Lines under a pixel wide are
// inked one pixel wide at proportionally less ink, as canvases do.
//
// Pixels: w × h 32-bit words, rows from the top, bytes R, G, B, A in memory
// order (not premultiplied): the layout of a canvas ImageData.

#include <cstdint>
#include <vector>

namespace ondaleum::views::ink {

struct Rgb {
  float r, g, b;
};

// Canvas-style affine map of a point: (a·x + c·y + e, b·x + d·y + f).
struct Affine {
  float a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
};

// Shapes of one colour on a transparent surface: the fastest form, for a
// figure drawn in one colour. The pixel's opacity is the largest coverage
// times opacity of the shapes over it (so shapes of different opacities
// meet without adding up); the colour is the same everywhere.
class Mask {
 public:
  // Sizes the mask (at least 1 × 1) and clears it to transparent `c`.
  void begin(int w, int h, Rgb c);
  // The polyline through the n interleaved points (x0, y0, x1, y1, …)
  // mapped by m, `width` pixels wide; `closed` adds the segment back to the
  // first point. Strokes of one mask merge as one shape.
  void stroke(const float* pts, int n, const Affine& m, float width, float alpha, bool closed);
  // A circle outline of radius r around (cx, cy), `width` pixels wide.
  void ring(float cx, float cy, float r, float width, float alpha);
  // A filled circle of radius r around (cx, cy).
  void disc(float cx, float cy, float r, float alpha);

  int width() const { return w_; }
  int height() const { return h_; }
  const std::uint32_t* pixels() const { return px_.data(); }
  std::uint32_t pixel(int x, int y) const { return px_[static_cast<std::size_t>(y) * w_ + x]; }

 private:
  int w_ = 0, h_ = 0;
  std::vector<std::uint32_t> px_;
};

// Where a destination column (or row) of a stretched image samples its
// source: the two neighbours and the weight of the second in 256ths.
struct Tap {
  std::int32_t i0, i1, f;
};

// An opaque picture that strokes, rings, discs and glows composite onto
// ("source over"), each with its own colour and opacity.
class Picture {
 public:
  // Sizes the picture (at least 1 × 1) and fills it with the background.
  void begin(int w, int h, Rgb bg);
  void stroke(const float* pts, int n, const Affine& m, float width, Rgb c, float alpha, bool closed);
  // A circle outline of radius r around (cx, cy), `width` pixels wide.
  void ring(float cx, float cy, float r, float width, Rgb c, float alpha);
  void disc(float cx, float cy, float r, Rgb c, float alpha);
  // n filled circles (centres xs, ys mapped by m, radii rs scaled with it)
  // as one shape: where they overlap, their pixels are inked once.
  void discs(const float* xs, const float* ys, const float* rs, int n, const Affine& m, Rgb c, float alpha);
  // The region between the polyline of n points (x0, y0, …; x rising) and
  // the level y = base below it, filled with a vertical gradient from
  // colour c0 at opacity a0 on the level y = g0 to c1 at a1 on y = g1 (held
  // beyond them). Each column is filled from where the line crosses its
  // centre, the partly covered pixels at both ends in proportion.
  void fillUnder(const float* pts, int n, float base, float g0, Rgb c0, float a0, float g1, Rgb c1, float a1);
  // A radial gradient from opacity `alpha` at the centre to 0 at radius r.
  void glow(float cx, float cy, float r, Rgb c, float alpha);
  // The region (sx, sy, sw, sh) of an iw × ih image (same pixel layout; its
  // opacity is honoured) stretched over the rectangle (dx, dy, dw, dh) at
  // opacity `alpha`, as a canvas draws an image: each pixel whose centre
  // lies in the rectangle samples the region at the matching point, between
  // the four nearest pixels (`smooth`) or from the nearest one. The kernels
  // that compute small grids reach the stage through this in one pass.
  void image(const std::uint32_t* src, int iw, int ih, float sx, float sy, float sw, float sh, float dx, float dy,
             float dw, float dh, float alpha, bool smooth);

  int width() const { return w_; }
  int height() const { return h_; }
  const std::uint32_t* pixels() const { return px_.data(); }
  std::uint32_t pixel(int x, int y) const { return px_[static_cast<std::size_t>(y) * w_ + x]; }

 private:
  void cover(int i, float c) {
    const auto k = static_cast<std::uint8_t>(c * 255.0f + 0.5f);
    std::uint8_t& have = cov_[static_cast<std::size_t>(i)];
    if (k <= have) return;
    if (have == 0) touched_.push_back(i);
    have = k;
  }
  void composite(Rgb c, float alpha);

  int w_ = 0, h_ = 0;
  std::vector<std::uint32_t> px_;
  // Coverage of the shape being inked, in 255ths (0 elsewhere; a byte keeps
  // the plane small enough to stay in cache), and the pixels it touched, so
  // compositing and clearing cost the shape's area, not the picture's.
  std::vector<std::uint8_t> cov_;
  std::vector<std::int32_t> touched_;
  // `image`'s scratch: the source with opacity-weighted colours, the
  // sampling of each destination column and row, and the source rows
  // stretched across (with which of them are made).
  std::vector<std::uint32_t> pm_;
  std::vector<Tap> cols_, rows_;
  std::vector<std::uint32_t> wide_, tall_;
  std::vector<std::uint8_t> made_;
  // `fillUnder`'s line height per column and gradient per row.
  struct Shade {
    std::uint32_t colour;
    float alpha;
  };
  std::vector<float> tops_;
  std::vector<Shade> shades_;
};

}  // namespace ondaleum::views::ink
