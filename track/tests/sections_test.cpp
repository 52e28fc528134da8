/*
 * Checks how sectionBounds cuts a track of T frames into sections and what noveltyCurve reports,
 * using synthetic chroma and loudness. Each test fills a Track, may inspect the novelty window,
 * values and threshold, then compares the bounds, which in every case here start at 0 and end at
 * T.
 */
#include "track/sections.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace ondaleum::track {
namespace {

struct Track {
  std::vector<float> chroma, loud;
  explicit Track(std::size_t T) : chroma(12 * T, 0.0f), loud(T, -20.0f) {}
  // Adds energy e to pitch class c (0..11) at step s; adding rather than setting lets classes
  // stack in one step.
  void pc(std::size_t s, int c, float e = 1) { chroma[12 * s + static_cast<std::size_t>(c)] += e; }
};

TEST(Sections, WithoutChangeTheTrackIsCutIntoAbout30Seconds) {
  struct Case {
    std::size_t T;
    std::vector<int> bounds;
  };
  // A steady tone is cut into near-equal pieces of about 30 steps: 45 splits at 23, 44 and shorter
  // stay whole, and 600 gives 12 pieces of 50 rather than 20 of 30.
  for (const Case& c : {Case{240, {0, 30, 60, 90, 120, 150, 180, 210, 240}}, Case{44, {0, 44}},
                        Case{45, {0, 23, 45}}, Case{1, {0, 1}}, Case{5, {0, 5}}, Case{3, {0, 3}},
                        Case{600, {0, 50, 100, 150, 200, 250, 300, 350, 400, 450, 500, 550, 600}}}) {
    Track t(c.T);
    for (std::size_t s = 0; s < c.T; ++s) t.pc(s, 9);  // a steady tone
    EXPECT_EQ(sectionBounds(t.chroma, t.loud, c.T), c.bounds) << "T=" << c.T;
  }
}

TEST(Sections, TwentySecondsKeepsBoundariesAwayFromEndsAndEachOther) {
  // Changes at 2, 8, 10 and 18 s: 2 and 18 lie too close to the ends, and
  // 8 and 10 too close to each other for both to stand.
  Track t(20);
  // Class 0 for steps 0–1, 5 for 2–7, 7 for 8–9, 2 for 10–17 and 9 for 18–19.
  for (std::size_t s = 0; s < 20; ++s) t.pc(s, s < 2 ? 0 : s < 8 ? 5 : s < 10 ? 7 : s < 18 ? 2 : 9);
  const Novelty n = noveltyCurve(t.chroma, t.loud, 20);
  EXPECT_EQ(n.w, 2);
  for (std::size_t s : {2u, 8u, 10u, 18u}) EXPECT_GT(n.nov[s], n.thr) << s;
  const std::vector<int> b = sectionBounds(t.chroma, t.loud, 20);
  ASSERT_EQ(b.size(), 3u);
  EXPECT_TRUE(b[1] == 8 || b[1] == 10) << b[1];
}

TEST(Sections, AtMostTwelveSections) {
  std::mt19937 gen(3);
  const std::size_t T = 600;
  Track t(T);
  // The pitch class moves by five every 6 steps, with energy 1 to 3 from a fixed seed so the run
  // repeats.
  for (std::size_t s = 0; s < T; ++s) t.pc(s, static_cast<int>((s / 6) * 5 % 12), 1 + static_cast<float>(gen() % 3));
  const std::vector<int> b = sectionBounds(t.chroma, t.loud, T);
  EXPECT_GT(b.size(), 2u);
  EXPECT_LE(b.size(), 13u);
  const double gap = 600.0 / 12;
  for (std::size_t i = 1; i < b.size(); ++i) EXPECT_GE(b[i] - b[i - 1], gap);
}

TEST(Sections, LoudnessAloneMakesABoundary) {
  Track t(60);
  for (std::size_t s = 0; s < 60; ++s) {
    t.pc(s, 4);
    t.loud[s] = s < 30 ? -20.0f : -14.0f;
  }
  const Novelty n = noveltyCurve(t.chroma, t.loud, 60);
  EXPECT_DOUBLE_EQ(n.nov[30], 0.25);  // 6 dB: a quarter
  EXPECT_EQ(n.thr, 0.05);
  EXPECT_EQ(sectionBounds(t.chroma, t.loud, 60), (std::vector<int>{0, 30, 60}));

  // A change big enough to saturate makes a plateau; it counts at its start.
  for (std::size_t s = 30; s < 60; ++s) t.loud[s] = 20;
  // The expected cut moves back from 30 to 26, where the saturated stretch begins.
  EXPECT_EQ(sectionBounds(t.chroma, t.loud, 60), (std::vector<int>{0, 26, 60}));
}

TEST(Sections, SoundStartingAfterSilence) {
  Track t(40);
  for (std::size_t s = 12; s < 40; ++s) t.pc(s, 7);
  const Novelty n = noveltyCurve(t.chroma, t.loud, 40);
  EXPECT_EQ(n.w, 4);
  EXPECT_DOUBLE_EQ(n.nov[8], 0);   // both windows silent
  EXPECT_DOUBLE_EQ(n.nov[9], 1);   // one window silent: cosine 0
  EXPECT_DOUBLE_EQ(n.nov[12], 1);
  EXPECT_DOUBLE_EQ(n.nov[20], 0);  // both windows the same
  // The cut lands at 9, the first step where novelty reaches 1, not at 12 where sound starts.
  EXPECT_EQ(sectionBounds(t.chroma, t.loud, 40), (std::vector<int>{0, 9, 40}));
}

}  // namespace
}  // namespace ondaleum::track
