// The classifier on figures drawn into 64 × 64 grids as soft lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "overlays/classify.hpp"

namespace ondaleum::overlays {
namespace {

constexpr int N = 64;
constexpr double kPi = std::numbers::pi;

struct Pt {
  double x, y;
};

// Soft ink along the segments of a path (about 1.2 cells wide), centred on the grid.
std::vector<float> draw(const std::vector<std::vector<Pt>>& paths) {
  // Each cell gets exp(−d²/1.44), where d is the distance to the nearest segment; at d 1.2 this is
  // about 0.37.
  std::vector<float> g(N * N, 0);
  const double c = (N - 1) / 2.0;
  for (int y = 0; y < N; ++y) {
    for (int x = 0; x < N; ++x) {
      double best = 1e9;
      for (const auto& path : paths) {
        for (std::size_t i = 0; i + 1 < path.size(); ++i) {
          const Pt a{path[i].x + c, path[i].y + c}, b{path[i + 1].x + c, path[i + 1].y + c};
          const double vx = b.x - a.x, vy = b.y - a.y;
          // t is the projection onto the segment, clamped so that the nearest point stays between
          // its ends.
          const double t = std::clamp(((x - a.x) * vx + (y - a.y) * vy) / (vx * vx + vy * vy), 0.0, 1.0);
          best = std::min(best, std::hypot(x - a.x - t * vx, y - a.y - t * vy));
        }
      }
      g[y * N + x] = static_cast<float>(std::exp(-best * best / 1.44));
    }
  }
  return g;
}

std::vector<Pt> polygon(int sides, double radius, double turn) {
  std::vector<Pt> p;
  // There are sides + 1 points, so the last repeats the first and closes the outline. The −π/2
  // offset puts vertex 0 at the top, and turn rotates the whole figure.
  for (int i = 0; i <= sides; ++i) {
    const double a = turn + 2 * kPi * i / sides - kPi / 2;
    p.push_back({radius * std::cos(a), radius * std::sin(a)});
  }
  return p;
}

// The mean over half-cell rings around the centre removed, as the views do.
void removeRingMean(std::vector<float>& g) {
  // The ring index is round(2·radius), so bins are half a cell wide. The corner radius of about
  // 44.5 maps to 89, which fits in 100 bins.
  std::vector<double> sum(100, 0), count(100, 0);
  const auto ring = [](int k) {
    const double dx = k % N - 31.5, dy = k / N - 31.5;
    return static_cast<int>(std::lround(2 * std::sqrt(dx * dx + dy * dy)));
  };
  for (int k = 0; k < N * N; ++k) {
    sum[ring(k)] += g[k];
    count[ring(k)] += 1;
  }
  // After this, every half-cell ring averages zero, leaving only the variation around each ring.
  for (int k = 0; k < N * N; ++k) g[k] -= static_cast<float>(sum[ring(k)] / count[ring(k)]);
}

TEST(ClassifySymmetry, FlatResults) {
  Classifier cls;
  const std::vector<float> zero(N * N, 0), constant(N * N, 0.7f), square = draw({polygon(4, 20, kPi / 4)});
  std::vector<float> withNaN = square;
  withNaN[33 * N + 20] = std::nanf("");
  using Case = std::pair<const std::vector<float>*, int>;
  // The cases are an all-zero grid, a constant grid, one NaN cell, a side of 7 (below 8), and a
  // side of 65, which needs more values than the 4096 given.
  for (const auto& [grid, n] : {Case{&zero, N}, Case{&constant, N}, Case{&withNaN, N}, Case{&square, 7},
                                Case{&square, 65}}) {
    const Symmetry s = cls.classify(*grid, n);
    EXPECT_EQ(s.label(), "C1");
    EXPECT_EQ(s.corr, 0);
  }
}

TEST(ClassifySymmetry, FiguresAndTheirGroups) {
  // A three-armed pinwheel: each arm bends the same way, so no mirror line.
  std::vector<std::vector<Pt>> pinwheel;
  for (int k = 0; k < 3; ++k) {
    std::vector<Pt> arm;
    for (int i = 0; i <= 20; ++i) {
      // The angle grows with i², so every arm curves the same way: turning symmetry of order 3
      // with no mirror.
      const double r = i, a = 2 * kPi * k / 3 + 0.05 * i * i / 10;
      arm.push_back({r * std::cos(a), r * std::sin(a)});
    }
    pinwheel.push_back(arm);
  }
  // A closed kite symmetric only about the vertical axis, so it reads D1.
  const std::vector<Pt> kite{{0, -22}, {12, 8}, {0, 2}, {-12, 8}, {0, -22}};
  struct Case {
    const char* what;
    std::vector<float> grid;
    const char* label;
  };
  std::vector<float> heptagon = draw({polygon(7, 22, 0)});
  removeRingMean(heptagon);
  const Case cases[] = {
      {"a square outline", draw({polygon(4, 20, kPi / 4)}), "D4"},
      {"a square turned by 10°", draw({polygon(4, 20, kPi / 4 + 10 * kPi / 180)}), "D4"},
      {"a hexagon", draw({polygon(6, 22, 0)}), "D6"},
      {"a pinwheel", draw(pinwheel), "C3"},
      {"a kite", draw({kite}), "D1"},
      {"a heptagon, ring mean removed", heptagon, "D1"},
  };
  Classifier cls;
  for (const Case& c : cases) {
    const Symmetry s = cls.classify(c.grid, N);
    EXPECT_EQ(s.label(), c.label) << c.what << " (corr " << s.corr << ")";
    // A reported order above 1 implies its correlation passed MIN_CORRELATION.
    if (s.n > 1) EXPECT_GE(s.corr, MIN_CORRELATION) << c.what;
    EXPECT_GE(s.corr, 0) << c.what;
  }
}

// The polar rose r = cos(pθ/q), run far enough to close.
std::vector<Pt> rose(int p, int q, double radius) {
  std::vector<Pt> path;
  const int steps = 4000;
  // θ runs to 2πq so the curve closes on itself; the −π/2 below turns θ 0 to point up.
  const double end = 2 * kPi * q;
  for (int i = 0; i <= steps; ++i) {
    const double th = end * i / steps;
    const double r = radius * std::cos(p * th / q);
    path.push_back({r * std::cos(th - kPi / 2), r * std::sin(th - kPi / 2)});
  }
  return path;
}

TEST(ClassifySymmetry, RosesReadAsTheirTestedSubgroups) {
  struct Case {
    int p, q;
    const char* label;
  };
  Classifier cls;
  // Each label is the largest tested subgroup: 9:7 reads D3 and 9:8 reads D6.
  for (const Case& c : {Case{7, 5, "D1"}, Case{9, 7, "D3"}, Case{9, 8, "D6"}}) {
    std::vector<float> g = draw({rose(c.p, c.q, 24)});
    removeRingMean(g);
    const Symmetry s = cls.classify(g, N);
    EXPECT_EQ(s.label(), c.label) << c.p << ":" << c.q << " (corr " << s.corr << ")";
  }
}

TEST(AnaloguesFor, Sentences) {
  // The braces fill n, dihedral and corr in order.
  EXPECT_EQ(analoguesFor({3, false, 0.9}),
            "3-fold turning symmetry without mirror lines, like a pinwheel. With mirror lines added it would have the "
            "symmetry of a trillium flower.");
  EXPECT_EQ(analoguesFor({6, true, 0.9}), "Has the symmetry of a snowflake, a honeycomb and the Flower of Life.");
  const std::string none =
      "No rotational symmetry of order 2, 3, 4, 5, 6, 8 or 12 right now: the figure may have none, be mixed or still "
      "forming, or repeat a number of times not tested here, such as 7.";
  EXPECT_EQ(analoguesFor({1, false, 0.3}), none);
  EXPECT_EQ(analoguesFor({1, true, 0.3}), none + " It does have a mirror line, like a leaf or a butterfly.");
}

}  // namespace
}  // namespace ondaleum::overlays
