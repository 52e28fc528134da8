/*
 * Tests for the plate model that turns sound peaks into a square plate's vibration modes, its
 * energy field and its sand and heat layers. The tests check the mode table, modal weights, beat
 * pairs and the time-varying energy. They check the still field, version-driven rebuilding of
 * per-grid records, and grain motion under reflection and damping. They also check what
 * ChladniView paints and its symmetry grid. ChladniPlate holds the sound and a version, PlateField
 * records are built from it, and ChladniSand and ChladniView step and draw from those fields.
 */
#include "views/wave/chladni.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

#include "views/wave/sym_grid.hpp"

namespace ondaleum::views {
namespace {

using core::Peak;

TEST(ChladniPlate, ModesDrivenAtTheCentre) {
  // The base frequency is about 41.7 Hz, and every expected mode frequency below is measured
  // against it.
  EXPECT_NEAR(chladniF0(), 41.7, 0.05);
  const auto& modes = chladniModes();
  // All 27 expected modes must have even m and n and a non-negative s, since the plate is driven
  // at its centre.
  ASSERT_EQ(modes.size(), 27u);
  for (const PlateMode& m : modes) {
    EXPECT_EQ(m.m % 2, 0);
    EXPECT_EQ(m.n % 2, 0);
    EXPECT_GE(m.s, 0) << "only φ⁺ responds at the centre";
    EXPECT_NEAR(std::fabs(m.d), 2, 1e-9);
  }
  // The lowest figures, as (m, n, Hz).
  struct Row { int m, n; double f; };
  const Row rows[] = {{0, 2, 162}, {2, 2, 333}, {0, 4, 646}, {2, 4, 808}, {4, 4, 1334}, {0, 6, 1455}};
  for (const Row& r : rows) {
    const auto it = std::find_if(modes.begin(), modes.end(), [&](const PlateMode& m) { return m.m == r.m && m.n == r.n; });
    ASSERT_NE(it, modes.end());
    // The tolerance is 1.5 Hz, so the table is checked to the nearest hertz or so.
    EXPECT_NEAR(it->f, r.f, 1.5) << r.m << "," << r.n;
  }
  // The highest mode lies near 12 kHz, which bounds the table from above.
  EXPECT_NEAR(modes.back().f, 12000, 20);
}

TEST(ChladniPlate, ModalWeightCountsOnlyTheResonantExcess) {
  // 440 Hz lies more than √2 above the (0,2) ring: no weight.
  EXPECT_EQ(chladniModalWeight(1, 440, chladniF0() * 4 * 0.97), 0);
  // 41.7 · 8 ≈ 333.6 Hz, and 440 / 333.6 ≈ 1.32, which is inside √2, so some weight remains.
  EXPECT_GT(chladniModalWeight(1, 440, chladniF0() * 8), 0);
  // Low partials drive high modes a little: H − 1 ≈ r².
  const double fn = 4000, f = 100, F11 = 2 * chladniF0();
  // With f = 100 and fn = 4000, r² = 6.25e-4. The weight is also scaled by (F11 / fn)², about
  // (83.4 / 4000)², so dividing that factor out must leave r².
  EXPECT_NEAR(chladniModalWeight(1, f, fn) / ((F11 / fn) * (F11 / fn)), (f / fn) * (f / fn), 1e-6);
}

TEST(ChladniPlate, UnisonOnA4DrivesTwoModes) {
  const std::vector<Peak> peaks{{440, 2}};
  // A 440 Hz peak lies between the (2,2) mode at about 333 Hz and the (0,4) mode at about 646 Hz,
  // and both are expected in this order.
  const auto strong = chladniStrong(peaks, 2);
  ASSERT_EQ(strong.size(), 2u);
  EXPECT_EQ(strong[0].m, 2);
  EXPECT_EQ(strong[0].n, 2);
  EXPECT_NEAR(strong[0].f, 333, 0.5);
  EXPECT_EQ(strong[1].m, 0);
  EXPECT_EQ(strong[1].n, 4);
  EXPECT_NEAR(strong[1].f, 646.5, 1);
  // No peaks gives no strong modes.
  EXPECT_TRUE(chladniStrong(std::vector<Peak>{}, 2).empty());
  PlateField F(64);
  F.build(peaks);
  EXPECT_EQ(F.partials(), 1);
  // A single partial has nothing to beat against, so no pair is recorded.
  EXPECT_EQ(F.deepest(), nullptr);  // nothing beats
}

TEST(ChladniPlate, BeatDepthFollowsTheWindow) {
  struct Case { double df; bool kept; double depth; };
  // Depth falls as the two partials move apart: 2 Hz gives about 0.98, 10 Hz about 0.64, and at 50
  // Hz the pair falls outside the window and is not kept.
  for (const Case c : {Case{2, true, 0.98}, Case{10, true, 0.64}, Case{50, false, 0}}) {
    const std::vector<Peak> top{{440, 1}, {440 + c.df, 1}};
    PlateField F(96);
    F.build(top);
    ASSERT_EQ(F.partials(), 2);
    const PartialPair* p = F.deepest();
    if (!c.kept) {
      EXPECT_EQ(p, nullptr) << c.df;
      continue;
    }
    ASSERT_NE(p, nullptr) << c.df;
    // The pair's df must equal the exact frequency difference of the two peaks.
    EXPECT_DOUBLE_EQ(p->df, c.df);
    EXPECT_NEAR(p->depth, c.depth, 0.01) << c.df;
  }
}

TEST(ChladniPlate, EnergyIsNormalisedAndBeats) {
  // Peaks 2 Hz apart beat with a 0.5 s period.
  const std::vector<Peak> top{{440, 1}, {442, 1}};
  PlateField F(64);
  F.build(top);
  F.energy(0);
  const std::vector<float> a(F.E().begin(), F.E().end());
  // energy() must keep every cell within [0, 1].
  for (float v : a) {
    EXPECT_GE(v, 0);
    EXPECT_LE(v, 1);
  }
  // Half a beat period later the cross term has turned over.
  F.energy(0.25);
  double diff = 0;
  for (std::size_t i = 0; i < a.size(); ++i) diff += std::fabs(a[i] - F.E()[i]);
  // The mean absolute change per cell must exceed 0.01, so the field really moves with time.
  EXPECT_GT(diff / static_cast<double>(a.size()), 0.01);
  // Silence: all zeros.
  PlateField S(32);
  S.build({});
  S.energy(1);
  // With no peaks, the energy at any time stays exactly zero.
  EXPECT_TRUE(std::all_of(S.E().begin(), S.E().end(), [](float v) { return v == 0; }));
}

TEST(ChladniPlate, WeakPartialUnderThreePercentAddsNothing) {
  // 333 Hz rings the (2,2) mode; a partial at 1 % of its level adds nothing.
  PlateField alone(48), with(48);
  alone.build(std::vector<Peak>{{333, 1}});
  // The 700 Hz partial has 1 % of the level of the 333 Hz one. It must not be counted, and E0 must
  // match bit for bit.
  with.build(std::vector<Peak>{{333, 1}, {700, 0.01}});
  EXPECT_EQ(with.partials(), 1);
  for (std::size_t i = 0; i < alone.E0().size(); ++i) ASSERT_EQ(alone.E0()[i], with.E0()[i]);
}

TEST(ChladniPlate, CentreDrivenFiguresAreSquareSymmetric) {
  // The (0,2) ring and the (2,2) figure: E0 is unchanged by a transpose and by mirrors.
  for (double f : {162.0, 333.0}) {
    // An odd side puts a cell exactly at the centre, so the transpose and the mirror map cells
    // onto cells.
    const int G = 41;
    auto E = chladniStillField(std::vector<Peak>{{f, 1}}, G);
    double mx = *std::max_element(E.begin(), E.end());
    ASSERT_GT(mx, 0);
    for (int j = 0; j < G; ++j)
      for (int i = 0; i < G; ++i) {
        const float v = E[static_cast<std::size_t>(j * G + i)];
        // Tolerances scale with the field's maximum because the field here is raw, not normalised.
        EXPECT_NEAR(v, E[static_cast<std::size_t>(i * G + j)], 1e-4 * mx);
        EXPECT_NEAR(v, E[static_cast<std::size_t>(j * G + (G - 1 - i))], 1e-4 * mx);
      }
  }
}

TEST(ChladniPlate, StillFieldLeavesTheLivePlateAlone) {
  ChladniPlate plate;
  const std::vector<Peak> live{{333, 1}};
  // The live plate gets version 7. The checks below must not disturb its 32-cell record.
  plate.setSound(live, 7);
  const auto before = std::vector<float>(plate.energyGrid(32, 0).begin(), plate.energyGrid(32, 0).end());
  const auto empty = chladniStillField(std::vector<Peak>{}, 20.7);
  // A side of 20.7 is truncated to 20, giving 20 × 20 = 400 cells.
  EXPECT_EQ(empty.size(), 400u);
  EXPECT_TRUE(std::all_of(empty.begin(), empty.end(), [](float v) { return v == 0; }));
  EXPECT_EQ(chladniStillField(std::vector<Peak>{}, 0).size(), 4u);  // at least 2 × 2
  // Raw, so it scales with a².
  const auto one = chladniStillField(std::vector<Peak>{{333, 1}}, 16);
  const auto two = chladniStillField(std::vector<Peak>{{333, 2}}, 16);
  // Doubling the second peak value multiplies every cell by four. The tolerance grows with the
  // cell value.
  for (std::size_t i = 0; i < one.size(); ++i) EXPECT_NEAR(two[i], 4 * one[i], 1e-4 * (1 + one[i]));
  EXPECT_TRUE(plate.current(32));
  const auto after = plate.energyGrid(32, 0);
  // The live record is still current and unchanged after the still-field calls.
  EXPECT_TRUE(std::equal(before.begin(), before.end(), after.begin()));
}

TEST(ChladniPlate, RecordsRebuildOnlyOnANewVersion) {
  ChladniPlate plate;
  plate.setSound(std::vector<Peak>{{333, 1}}, 1);
  PlateField& a = plate.field(48);
  EXPECT_TRUE(plate.current(48));
  plate.setSound(std::vector<Peak>{{333, 1}}, 1);
  // Setting the same version again keeps the record current.
  EXPECT_TRUE(plate.current(48));
  plate.setSound(std::vector<Peak>{{162, 1}}, 2);
  EXPECT_FALSE(plate.current(48));
  // After a version change, field() rebuilds the same record in place instead of allocating a new
  // one, and the record then carries version 2.
  EXPECT_EQ(&plate.field(48), &a);  // the record is reused
  EXPECT_EQ(a.ver, 2);
}

TEST(ChladniSand, TierChangeKeepsTheFirstGrains) {
  ChladniSand sand;
  sand.resize(12000);
  // The first 3000 positions are captured before the shrink so they can be compared afterwards.
  const std::vector<float> x(sand.x().begin(), sand.x().begin() + 3000);
  const std::vector<float> y(sand.y().begin(), sand.y().begin() + 3000);
  sand.vx()[0] = 0.1f;
  sand.resize(3000);
  EXPECT_TRUE(std::equal(x.begin(), x.end(), sand.x().begin()));
  EXPECT_TRUE(std::equal(y.begin(), y.end(), sand.y().begin()));
  // Resizing clears velocities even for grains that keep their positions.
  EXPECT_EQ(sand.vx()[0], 0);
  for (float v : sand.x()) {
    EXPECT_GE(v, 0);
    EXPECT_LT(v, 1);
  }
}

TEST(ChladniSand, EdgesMirrorAndSilenceOnlyDamps) {
  PlateField silent(16);
  // A silent field has no gradient, so step() only damps and reflects.
  silent.build({});
  silent.energy(0);
  silent.gradient();
  ChladniSand sand;
  sand.resize(4);
  auto x = sand.x(), y = sand.y(), vx = sand.vx(), vy = sand.vy();
  x[0] = 0.01f; vx[0] = -0.05f;   // past the left edge
  x[1] = 0.99f; vx[1] = 0.05f;    // past the right edge
  y[2] = 0.02f; vy[2] = -0.1f;    // past the top
  x[3] = 0.5f; y[3] = 0.5f; vx[3] = 1e-31f;
  sand.step(silent);
  // −0.05 · 0.86 = −0.043 moves x from 0.01 to −0.033. The edge reflects this to 0.033 and flips
  // the velocity sign.
  EXPECT_NEAR(x[0], (0.05f * 0.86f) - 0.01f, 1e-6);
  EXPECT_GT(vx[0], 0);
  // 0.99 + 0.043 = 1.033 goes past 1 and reflects to 2 − 1.033 = 0.967.
  EXPECT_NEAR(x[1], 2 - (0.99f + 0.05f * 0.86f), 1e-6);
  EXPECT_LT(vx[1], 0);
  EXPECT_NEAR(y[2], 0.1f * 0.86f - 0.02f, 1e-6);
  EXPECT_GT(vy[2], 0);
  // A velocity this tiny must come out exactly zero and must not move the grain.
  EXPECT_EQ(vx[3], 0);  // flushed, not subnormal
  EXPECT_EQ(x[3], 0.5f);
}

TEST(ChladniSand, GrainsGatherOnTheNodalLines) {
  // After a few seconds on the (2,2) resonance most grains sit where the plate is quiet.
  ChladniPlate plate;
  plate.setSound(std::vector<Peak>{{333, 1}}, 1);
  ChladniView view(plate);
  // 240 frames at 1/60 s each cover 4 s of plate time on a 96 grid.
  for (int f = 0; f < 240; ++f) view.frame(0, f / 60.0, 96, 96);
  const PlateField& F = plate.field(96);
  const int G = F.side();
  int quiet = 0;
  const auto xs = view.grains().x(), ys = view.grains().y();
  for (int k = 0; k < view.grains().count(); ++k) {
    // Each grain is mapped to its nearest cell by rounding x · (G − 1).
    const int i = static_cast<int>(std::lround(xs[static_cast<std::size_t>(k)] * (G - 1)));
    const int j = static_cast<int>(std::lround(ys[static_cast<std::size_t>(k)] * (G - 1)));
    if (F.E()[static_cast<std::size_t>(j * G + i)] < 0.1f) ++quiet;
  }
  // More than three quarters of the grains must lie in cells below 0.1 energy.
  EXPECT_GT(quiet, view.grains().count() * 3 / 4);
}

TEST(ChladniView, LayersSizedAndPainted) {
  ChladniPlate plate;
  plate.setSound(std::vector<Peak>{{333, 1}}, 1);
  ChladniView view(plate);
  view.frame(1, 0, 301, 301);
  // Tier 1 gives a 112-cell simulation grid and 7000 grains, whatever the 301-pixel output size.
  EXPECT_EQ(view.side(), 112);
  EXPECT_EQ(view.grains().count(), 7000);
  EXPECT_EQ(view.sand().size(), 301u * 301u);
  std::uint64_t alpha = 0;
  for (std::uint32_t w : view.sand()) {
    EXPECT_EQ(w & 0xffffffu, 0xd8eaf3u);  // sand (243, 234, 216)
    alpha += w >> 24;
  }
  EXPECT_GT(alpha, 0u);
  const auto& heat = chladniHeatTable();
  EXPECT_EQ(heat[0] >> 24, 0u);
  // Heat alpha rises with the table index: 0, 65, 99 and 150 at indices 0, 64, 128 and 255.
  EXPECT_EQ(heat[64] >> 24, 65u);
  EXPECT_EQ(heat[128] >> 24, 99u);
  EXPECT_EQ(heat[255] >> 24, 150u);
  EXPECT_EQ(heat[255] & 0xffffffu, 0x5ab4d9u);  // brass (217, 180, 90)
  // A silent plate: the heat layer is transparent.
  plate.setSound({}, 2);
  view.frame(1, 0, 301, 301);
  // A version-2 silent sound must clear the whole heat layer on the next frame.
  EXPECT_TRUE(std::all_of(view.heat().begin(), view.heat().end(), [](std::uint32_t w) { return (w >> 24) == 0; }));
}

TEST(ChladniView, SymmetryGridReadsSquareSymmetry) {
  ChladniPlate plate;
  plate.setSound(std::vector<Peak>{{333, 1}}, 1);
  ChladniView view(plate);
  const auto E = view.symmetryEnergy(2);
  std::array<float, SYM_CELLS> sym{};
  // The energy is read as a 128-cell side here.
  ASSERT_TRUE(chladniSymmetryGrid(E, 128, sym));
  // Rotating a quarter turn leaves the figure as it is.
  double err = 0, mag = 0;
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      // The quarter turn maps cell (x, y) to (63 − y, x). Error is summed relative to the grid's
      // total magnitude.
      err += std::fabs(sym[static_cast<std::size_t>(y * 64 + x)] - sym[static_cast<std::size_t>(x * 64 + (63 - y))]);
      mag += std::fabs(sym[static_cast<std::size_t>(y * 64 + x)]);
    }
  EXPECT_LT(err, 1e-3 * mag);
}

}  // namespace
}  // namespace ondaleum::views
