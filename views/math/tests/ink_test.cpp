#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "views/math/ink.hpp"

namespace ondaleum::views::ink {
namespace {

constexpr Rgb kBg{10, 20, 30};
constexpr Rgb kInk{210, 120, 30};

int red(std::uint32_t p) { return static_cast<int>(p & 0xff); }
int alpha(std::uint32_t p) { return static_cast<int>(p >> 24); }
bool isBg(std::uint32_t p) { return p == 0xff1e140au; }

TEST(Ink, StrokeCoversItsWidthWithRoundEndsAndNothingElse) {
  Picture p;
  p.begin(40, 20, kBg);
  const float line[] = {10.5f, 10.5f, 30.5f, 10.5f};
  p.stroke(line, 2, {}, 3, kInk, 1, false);
  // Rows 9..11 are within 1.5 px of the line: fully inked. Row 8 is at 2 px:
  // outside. The round cap reaches 1.5 px past each end, on the line's row.
  for (int y = 9; y <= 11; ++y) EXPECT_EQ(red(p.pixel(20, y)), 210) << y;
  EXPECT_TRUE(isBg(p.pixel(20, 7)));
  EXPECT_TRUE(isBg(p.pixel(20, 13)));
  EXPECT_EQ(red(p.pixel(31, 10)), 210);
  EXPECT_TRUE(isBg(p.pixel(33, 10)));
  EXPECT_TRUE(isBg(p.pixel(32, 8)));  // a cap is round, not square
}

TEST(Ink, AStrokeInksItsCrossingsAndJoinsOnce) {
  // A closed bow tie at half opacity: where it crosses itself and where its
  // segments meet, the colour is that of one layer of ink, never two.
  Picture p;
  p.begin(40, 40, kBg);
  const float bow[] = {5.5f, 5.5f, 35.5f, 35.5f, 35.5f, 5.5f, 5.5f, 35.5f};
  p.stroke(bow, 4, {}, 4, kInk, 0.5f, true);
  const int single = (10 + 210) / 2;
  EXPECT_NEAR(red(p.pixel(20, 20)), single, 1) << "crossing";
  EXPECT_NEAR(red(p.pixel(35, 20)), single, 1) << "a side";
  EXPECT_NEAR(red(p.pixel(35, 35)), single, 1) << "a corner";
  // Everything inked is between the background and one layer of ink.
  for (int y = 0; y < 40; ++y) {
    for (int x = 0; x < 40; ++x) EXPECT_LE(red(p.pixel(x, y)), single + 1) << x << "," << y;
  }
}

TEST(Ink, ThinLinesMapsMasksAndBadInput) {
  // Half a pixel wide: one pixel's spread at half the ink.
  Picture p;
  p.begin(20, 20, kBg);
  const float line[] = {2.5f, 10.5f, 17.5f, 10.5f};
  p.stroke(line, 2, {}, 0.5f, kInk, 1, false);
  EXPECT_NEAR(red(p.pixel(10, 10)), (10 + 210) / 2, 1);

  // The affine map places unit points on pixels: scale 10, moved by (5, 5).
  Mask m;
  m.begin(30, 30, kInk);
  const float unit[] = {0, 0, 1, 0};
  m.stroke(unit, 2, Affine{10, 0, 0, 10, 5.5f, 5.5f}, 1, 0.5f, false);
  EXPECT_EQ(alpha(m.pixel(10, 5)), 128);
  EXPECT_EQ(red(m.pixel(10, 5)), 210);
  EXPECT_EQ(alpha(m.pixel(10, 8)), 0);
  EXPECT_EQ(alpha(m.pixel(20, 5)), 0);  // the mapped end is x 15.5

  // Points that are not finite drop their segments; empty lists draw nothing.
  p.begin(20, 20, kBg);
  // Coordinates far off the surface, or absurd sizes, draw nothing either.
  const float broken[] = {2.5f, 2.5f, NAN, 5.0f, 17.5f, 17.5f, INFINITY, 3.0f, 1e30f, 10.5f};
  p.stroke(broken, 5, {}, 2, kInk, 1, false);
  p.stroke(line, 0, {}, 2, kInk, 1, false);
  p.stroke(line, 2, {}, 1e30f, kInk, 1, false);
  p.ring(10, 10, 1e30f, 2, kInk, 1);
  p.glow(10, 10, 1e30f, kInk, 1);
  EXPECT_TRUE(isBg(p.pixel(10, 10)));  // no line across the gap
}

TEST(Ink, RingsDiscsAndGlows) {
  Picture p;
  p.begin(60, 60, kBg);
  p.ring(30, 30, 20, 2, kInk, 1);
  EXPECT_EQ(red(p.pixel(49, 29)), 210);  // on the circle (pixel centre 49.5 ≈ r)
  EXPECT_TRUE(isBg(p.pixel(30, 30)));
  EXPECT_TRUE(isBg(p.pixel(40, 29)));
  p.disc(30, 30, 3, kInk, 1);
  EXPECT_EQ(red(p.pixel(30, 30)), 210);
  EXPECT_TRUE(isBg(p.pixel(34, 30)));
  p.begin(60, 60, kBg);
  p.glow(30, 30, 10, kInk, 1);
  const int mid = red(p.pixel(34, 29)), edge = red(p.pixel(38, 29));
  EXPECT_GT(red(p.pixel(30, 29)), mid);
  EXPECT_GT(mid, edge);
  EXPECT_TRUE(isBg(p.pixel(41, 29)));
}

TEST(Ink, ImagesStretchLikeACanvasDraw) {
  // A 2 × 1 image: opaque black and opaque white, doubled onto 4 × 2.
  const std::uint32_t img[] = {0xff000000u, 0xffffffffu};
  Picture p;
  p.begin(4, 2, kBg);
  p.image(img, 2, 1, 0, 0, 2, 1, 0, 0, 4, 2, 1, false);
  const int nearest[] = {0, 0, 255, 255};
  for (int x = 0; x < 4; ++x) {
    EXPECT_EQ(red(p.pixel(x, 0)), nearest[x]) << x;
    EXPECT_EQ(red(p.pixel(x, 1)), nearest[x]) << x;
  }
  // Smoothly, the inner pixels sample a quarter of the way across: the
  // outer ones hold the edge colour.
  p.image(img, 2, 1, 0, 0, 2, 1, 0, 0, 4, 2, 1, true);
  const int smooth[] = {0, 64, 191, 255};
  for (int x = 0; x < 4; ++x) EXPECT_NEAR(red(p.pixel(x, 0)), smooth[x], 1) << x;

  // Opacity: the image's own and the draw's multiply; a transparent pixel
  // leaves the picture, and does not darken its smoothed neighbour.
  const std::uint32_t half[] = {0x80ffffffu, 0x00000000u};
  p.begin(4, 1, kBg);
  p.image(half, 2, 1, 0, 0, 2, 1, 0, 0, 4, 1, 0.5f, true);
  EXPECT_NEAR(red(p.pixel(0, 0)), 10 + (255 - 10) / 4, 2);
  EXPECT_TRUE(isBg(p.pixel(3, 0)));
  EXPECT_GT(red(p.pixel(1, 0)), 10);
  // Only the pixels whose centres lie in the rectangle; a source region
  // picks its part; nothing for bad input.
  p.begin(4, 1, kBg);
  p.image(img, 2, 1, 1, 0, 1, 1, 1.6f, 0, 2, 1, 1, false);
  EXPECT_TRUE(isBg(p.pixel(1, 0)));
  EXPECT_EQ(red(p.pixel(2, 0)), 255);
  EXPECT_EQ(red(p.pixel(3, 0)), 255);
  p.begin(4, 1, kBg);
  p.image(img, 2, 1, 0, 0, 2, 1, NAN, 0, 4, 1, 1, true);
  p.image(img, 2, 1, 0, 0, 0, 1, 0, 0, 4, 1, 1, true);
  p.image(nullptr, 2, 1, 0, 0, 2, 1, 0, 0, 4, 1, 1, true);
  for (int x = 0; x < 4; ++x) EXPECT_TRUE(isBg(p.pixel(x, 0)));
}

TEST(Ink, DiscsAreOneShapeAndFillsFollowTheirLine) {
  // Two overlapping discs at half opacity: the overlap is inked once.
  Picture p;
  p.begin(30, 20, kBg);
  // Mapped by scale 1.5 round (15, 10): centres 12 and 18, radii 6 px.
  const float xs[] = {-2, 2}, ys[] = {0, 0}, rs[] = {4, 4};
  p.discs(xs, ys, rs, 2, Affine{1.5f, 0, 0, 1.5f, 15, 10}, kInk, 0.5f);
  const int single = (10 + 210) / 2;
  EXPECT_NEAR(red(p.pixel(15, 10)), single, 1) << "overlap";
  EXPECT_NEAR(red(p.pixel(8, 10)), single, 1) << "left centre";
  EXPECT_TRUE(isBg(p.pixel(15, 1)));

  // Under a line from (0, 4) to (8, 8) down to y = 10, with a gradient from
  // the ink (opaque) at y = 4 to the ink at no opacity at y = 10.
  p.begin(10, 12, kBg);
  const float line[] = {0, 4, 8, 8};
  p.fillUnder(line, 2, 10, 4, kInk, 1, 10, kInk, 0);
  EXPECT_TRUE(isBg(p.pixel(0, 3)));
  EXPECT_GT(red(p.pixel(0, 5)), red(p.pixel(0, 9)));  // fading downwards
  EXPECT_TRUE(isBg(p.pixel(6, 6))) << "above the line";
  EXPECT_GT(red(p.pixel(6, 8)), 10) << "below it";
  EXPECT_TRUE(isBg(p.pixel(0, 10))) << "below the level";
  EXPECT_TRUE(isBg(p.pixel(8, 9))) << "past the line's end";
}

}  // namespace
}  // namespace ondaleum::views::ink
