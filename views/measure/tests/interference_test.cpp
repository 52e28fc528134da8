#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "views/measure/fourier.hpp"
#include "views/measure/interference.hpp"

namespace ondaleum::views::measure {
namespace {

int channel(std::uint32_t w, int c) { return static_cast<int>((w >> (8 * c)) & 0xff); }

TEST(InterferenceField, OnePartialMakesStraightBandsAcrossX) {
  const std::vector<WavePeak> one = {{440, 1}};
  InterferenceField f;
  f.setModel(prepareInterference(one, INFINITY, 0.2, false));
  ASSERT_TRUE(f.paint(96, 3.0));
  const int n = f.side();
  // Direction 0: the field is constant down every column.
  for (int i = 0; i < n; i += 7) {
    for (int r = 1; r < n; r += 9) ASSERT_NEAR(f.field()[r * n + i], f.field()[i], 1e-5);
  }
  // 440 Hz has a wavelength of 0.78 m: about five crests over 4 m.
  int crests = 0;
  for (int i = 1; i < n - 1; ++i) {
    const float* row = f.field() + (n / 2) * n;
    if (row[i] > row[i - 1] && row[i] >= row[i + 1]) ++crests;
  }
  EXPECT_EQ(crests, 5);
}

TEST(InterferenceField, PaintsOnlyWhenTimeModelOrSideChange) {
  const std::vector<WavePeak> peaks = {{440, 1}, {660, 0.5}};
  InterferenceField f;
  f.setModel(prepareInterference(peaks, INFINITY, 0.2, false));
  EXPECT_TRUE(f.paint(128, 1.0));
  for (int i = 0; i < 30; ++i) EXPECT_FALSE(f.paint(128, 1.0));
  EXPECT_TRUE(f.paint(160, 1.0));
  const int builds = f.basisBuilds();
  f.setModel(prepareInterference(peaks, INFINITY, 0.05, false));  // level only
  EXPECT_TRUE(f.paint(160, 1.0));
  EXPECT_EQ(f.basisBuilds(), builds);  // the spatial tables are kept
  EXPECT_TRUE(f.paint(160, 1.5));
}

TEST(InterferenceField, SilenceIsThePlainBackground) {
  InterferenceField f;
  const std::vector<WavePeak> peaks = {{440, 1}};
  f.setModel(prepareInterference(peaks, INFINITY, 0, false));
  f.paint(96, NAN);
  for (int c = 0; c < 96 * 96; ++c) ASSERT_EQ(f.pixels()[c], 0xff170f0bu);
  EXPECT_EQ(gpuPixel(prepareInterference(peaks, INFINITY, 0, false), 0, 10, 10, 100, 100), 0xff170f0bu);
}

TEST(InterferenceField, GpuAndGridAgreeAwayFromTheSeams) {
  // The same colours except where the seam rules differ (distance-based on
  // the GPU, exp(−420u²) on the grid): compare where both seams are faint,
  // far from zero lines of long waves.
  const std::vector<WavePeak> peaks = {{40, 1}, {60, 0.8}, {80, 0.5}};
  const PartialModel m = prepareInterference(peaks, cutoffHz(160), 0.3, false);
  InterferenceField f;
  f.setModel(m);
  const int n = 160;
  f.paint(n, 7.25);
  const double inv = 1 / m.sum;
  int compared = 0;
  for (int r = 2; r < n - 2; r += 3) {
    for (int i = 2; i < n - 2; i += 3) {
      const double u = f.field()[r * n + i] * inv;
      if (std::fabs(u) < 0.3) continue;
      // Pixel centre of a W × W surface whose position maps onto grid node (i, r).
      const double W = n - 1;
      const std::uint32_t gpu = gpuPixel(m, 7.25, i, r, W, W);
      const std::uint32_t cpu = f.pixels()[r * n + i];
      for (int c = 0; c < 3; ++c) ASSERT_NEAR(channel(gpu, c), channel(cpu, c), 2) << i << "," << r;
      ++compared;
    }
  }
  EXPECT_GT(compared, 300) << compared;
}

TEST(InterferenceGpu, PhasesAreReducedInDoublePrecision) {
  const std::vector<WavePeak> peaks = {{4000, 1}};
  const PartialModel m = prepareInterference(peaks, INFINITY, NAN, false);
  std::array<float, 4 * MAX_PARTIALS> u{};
  gpuWaves(m, 600.0, u);
  const double want = std::fmod(-TAU * 4000 * 600 / 512, TAU);
  EXPECT_NEAR(u[3], want, 1e-5);
  EXPECT_LE(u[3], 0);  // the sign is kept
  EXPECT_EQ(u[4], 0);  // unused slots are zero
  EXPECT_NEAR(u[1], TAU * 4000 / 343, 1e-3);
}

TEST(FourierOrbits, TrailClosesFrom128Hz) {
  for (double f : {100.0, 128.0, 440.0}) {
    const std::vector<WavePeak> one = {{f, 1}};
    const PartialModel m = prepareOrbit(one, NAN, false);
    std::vector<float> trail(2 * 640);
    orbitTrace(m, 10.0, 4, 640, trail);
    // The trail lies on the unit circle and sweeps 4·f/512 turns.
    double turned = 0;
    for (int i = 1; i < 640; ++i) {
      EXPECT_NEAR(std::hypot(trail[2 * i], trail[2 * i + 1]), 1, 1e-5);
      turned += std::remainder(std::atan2(trail[2 * i + 1], trail[2 * i]) - std::atan2(trail[2 * i - 1], trail[2 * i - 2]), TAU);
    }
    EXPECT_NEAR(turned / TAU, 4 * f / 512, 1e-4) << f;
    EXPECT_EQ(turned / TAU >= 1 - 1e-9, f >= 128) << f;
  }
}

TEST(FourierOrbits, EqualPartialsAtFAnd2FLoopThroughTheCentre) {
  const std::vector<WavePeak> two = {{200, 1}, {400, 1}};
  const PartialModel m = prepareOrbit(two, NAN, false);
  const double period = 512 / 200.0;
  // Closed: one period later the endpoint is back.
  const OrbitPoint a = orbitPointAt(m, 1.0), b = orbitPointAt(m, 1.0 + period);
  EXPECT_NEAR(a.x, b.x, 1e-9);
  EXPECT_NEAR(a.y, b.y, 1e-9);
  // Once per period the sum passes through the centre.
  int zeros = 0;
  const int steps = 20000;
  double prev = 1e9;
  bool falling = false;
  for (int i = 0; i <= steps; ++i) {
    const OrbitPoint z = orbitPointAt(m, period * i / steps);
    const double r = std::hypot(z.x, z.y);
    if (r > prev && falling && prev < 1e-3) ++zeros;
    falling = r < prev;
    prev = r;
  }
  EXPECT_EQ(zeros, 1);
  EXPECT_EQ(orbitPointAt(prepareOrbit(two, 0, false), 1.0).x, 0);  // gain 0: no point
  EXPECT_EQ(orbitSamples(0), 400);
  EXPECT_EQ(orbitSamples(9), 920);
}

}  // namespace
}  // namespace ondaleum::views::measure
