#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/flash.hpp"

namespace ondaleum::core {
namespace {

// A 900 × 900 CSS-px stage reduced to 42 × 42 cells, as the page reduces it.
constexpr int N = 42;
constexpr double STAGE = 900;
constexpr double CELL = STAGE / N;
constexpr double FPS = 60;

struct Rgb {
  int r, g, b;
};
constexpr Rgb BLACK{0, 0, 0};
constexpr Rgb WHITE{255, 255, 255};

// A centred square patch of `side` CSS px in `fg` on `bg`, box-averaged into
// cells in sRGB as a canvas downscale averages it.
std::vector<std::uint8_t> patch(double side, Rgb fg, Rgb bg) {
  std::vector<std::uint8_t> px(N * N * 4);
  const double a = (STAGE - side) / 2, b = a + side;
  const auto cover = [&](int i) { return std::max(0.0, std::min(b, (i + 1) * CELL) - std::max(a, i * CELL)) / CELL; };
  for (int y = 0; y < N; ++y) {
    for (int x = 0; x < N; ++x) {
      const double w = cover(x) * cover(y);
      std::uint8_t* p = &px[4 * (y * N + x)];
      p[0] = static_cast<std::uint8_t>(std::lround(bg.r + w * (fg.r - bg.r)));
      p[1] = static_cast<std::uint8_t>(std::lround(bg.g + w * (fg.g - bg.g)));
      p[2] = static_cast<std::uint8_t>(std::lround(bg.b + w * (fg.b - bg.b)));
      p[3] = 255;
    }
  }
  return px;
}

// `fg` and `bg` swapping `hz` times a second as whole flashes (2·hz changes a second).
std::function<std::vector<std::uint8_t>(int)> alternating(double hz, double side, Rgb fg, Rgb bg) {
  return [=](int frame) {
    const bool on = static_cast<long>(std::floor(frame / FPS * 2 * hz)) % 2 == 1;
    return on ? patch(side, fg, bg) : patch(side, bg, bg);
  };
}

struct Played {
  int limited = 0;     // frames shown as less than the whole change
  int inFlashes = 0;   // the most flashes a meter saw in any second of the input
  int outFlashes = 0;  // … of what the guard let through
  bool identical = true;  // every frame shown as it came
};

Played play(const std::function<std::vector<std::uint8_t>(int)>& frames, double seconds = 3) {
  const FlashGrid grid{N, N, CELL, CELL};
  FlashGuard guard(grid), in(grid), out(grid);
  Played run;
  for (int f = 0; f < seconds * FPS; ++f) {
    const double t = f / FPS;
    const std::vector<std::uint8_t> px = frames(f);
    const int share = guard.admit(px, t, true);
    in.admit(px, t, false);
    out.admit(guard.shown(), t, false);
    run.limited += share < 255 ? 1 : 0;
    run.identical = run.identical && share == 255 && std::equal(px.begin(), px.end(), guard.shown().begin());
    run.inFlashes = std::max(run.inFlashes, in.flashes());
    run.outFlashes = std::max(run.outFlashes, out.flashes());
  }
  return run;
}

TEST(FlashGuard, SyntheticSequences) {
  // Grey 232 is just above 0.80 relative luminance, 231 just below.
  constexpr Rgb LIGHT{232, 232, 232}, LESS_LIGHT{231, 231, 231};
  // Relative luminance 0.075 (no general flash against black) but red value 112.
  constexpr Rgb DEEP_RED{160, 0, 0};
  struct Case {
    std::string name;
    std::function<std::vector<std::uint8_t>(int)> frames;
    bool limited;
  };
  const Case cases[] = {
      {"full stage black/white at 10 Hz", alternating(10, STAGE, WHITE, BLACK), true},
      {"full stage black/white at 2 Hz", alternating(2, STAGE, WHITE, BLACK), false},
      {"60 px patch at 10 Hz, under a quarter of a field", alternating(10, 60, WHITE, BLACK), false},
      {"200 px patch at 10 Hz, over a quarter of a field", alternating(10, 200, WHITE, BLACK), true},
      {"saturated red/black at 5 Hz", alternating(5, STAGE, DEEP_RED, BLACK), true},
      {"slow fade from black to white", [](int f) {
         const int v = std::min(255, f * 255 / 120);
         return patch(STAGE, Rgb{v, v, v}, BLACK);
       }, false},
      {"white against grey at 0.80 luminance", alternating(10, STAGE, WHITE, LIGHT), false},
      {"white against grey just below 0.80", alternating(10, STAGE, WHITE, LESS_LIGHT), true},
  };
  for (const Case& c : cases) {
    const Played r = play(c.frames);
    if (c.limited) {
      EXPECT_GT(r.inFlashes, FLASH_MAX) << c.name;
      EXPECT_GT(r.limited, 0) << c.name;
      EXPECT_LE(r.outFlashes, FLASH_MAX) << c.name;
    } else {
      EXPECT_TRUE(r.identical) << c.name;
      EXPECT_EQ(r.limited, 0) << c.name;
    }
  }
}

TEST(FlashGuard, CountsFlashesAsPairsInTheLastSecond) {
  // 4 Hz is the slowest whole-stage alternation over the threshold; the
  // meter forgets it a second after it stops.
  const FlashGrid grid{N, N, CELL, CELL};
  FlashGuard meter(grid);
  const auto frames = alternating(4, STAGE, WHITE, BLACK);
  int most = 0;
  for (int f = 0; f < 2 * FPS; ++f) {
    meter.admit(frames(f), f / FPS, false);
    most = std::max(most, meter.flashes());
  }
  EXPECT_EQ(most, 4);
  EXPECT_TRUE(meter.armed());
  const std::vector<std::uint8_t> still = patch(STAGE, BLACK, BLACK);
  for (int f = 2 * FPS; f < 3.1 * FPS; ++f) meter.admit(still, f / FPS, false);
  EXPECT_EQ(meter.flashes(), 0);
  EXPECT_FALSE(meter.armed());
}

TEST(FlashGuard, AStageSmallerThanAFieldIsJudgedAgainstTheWholeField) {
  // 300 × 200 CSS px of flashing is 60 000 px², more than a quarter of a
  // 341 × 256 field even though the field does not fit on the stage.
  const FlashGrid small{15, 10, 20, 20};
  FlashGuard guard(small);
  std::vector<std::uint8_t> black(15 * 10 * 4, 0), white(15 * 10 * 4, 255);
  int limited = 0;
  for (int f = 0; f < 60; ++f) limited += guard.admit(f / 3 % 2 ? white : black, f / FPS, true) < 255;
  EXPECT_GT(limited, 0);
}

TEST(FlashGuard, UnusableInputPassesUnjudged) {
  std::vector<std::uint8_t> px(16, 255);
  for (const FlashGrid g : {FlashGrid{0, 4, 1, 1}, FlashGrid{2, 2, NAN, 1}, FlashGrid{2, 2, 1, -1}}) {
    FlashGuard guard(g);
    EXPECT_EQ(guard.admit(px, 0, true), 255);
    EXPECT_TRUE(guard.shown().empty());
  }
  FlashGuard guard(FlashGrid{4, 4, 1, 1});
  EXPECT_EQ(guard.admit(px, 0, true), 255) << "fewer bytes than cells";
  EXPECT_TRUE(guard.shown().empty());
}

}  // namespace
}  // namespace ondaleum::core
