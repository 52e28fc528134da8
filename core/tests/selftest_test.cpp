// The self-test's cases measured natively the way the window measures them:
// the analyser's Blackman-windowed 8192-point spectrum through the live
// analysis, the decoded samples through the integrity check. Every row
// must pass on the ideal chain, and a wrong expectation must fail.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>
#include <span>
#include <vector>

#include "core/integrity.hpp"
#include "core/live.hpp"
#include "core/rate_of.hpp"
#include "core/selftest.hpp"

namespace ondaleum::core {
namespace {

constexpr double kRate = 48000;
constexpr int kN = 8192;
constexpr double kBin = kRate / kN;

// The analyser's decibel spectrum of kN samples from `at`: Blackman window,
// |X[k]| / N.
std::vector<float> analyserDb(const std::vector<float>& x, std::size_t at) {
  // Every case sounds below 1.1 kHz; higher bins stay at the floor.
  const auto bins = static_cast<std::size_t>(2000 / kBin);
  std::vector<double> w(kN), re(bins, 0), im(bins, 0);
  for (int i = 0; i < kN; ++i) {
    const double u = 2 * std::numbers::pi * i / kN;
    w[i] = (0.42 - 0.5 * std::cos(u) + 0.08 * std::cos(2 * u)) * x[at + i];
  }
  std::vector<float> db(kN / 2, -200.0f);
  for (std::size_t k = 0; k < bins; ++k) {
    for (int i = 0; i < kN; ++i) {
      const double ph = 2 * std::numbers::pi * static_cast<double>(k) * i / kN;
      re[k] += w[i] * std::cos(ph);
      im[k] -= w[i] * std::sin(ph);
    }
    const double mag = std::hypot(re[k], im[k]) / kN;
    db[k] = static_cast<float>(20 * std::log10(std::max(mag, 1e-10)));
  }
  return db;
}

SelfTestMeasured measure(int i) {
  const auto ch = selfTestSignal(i, kRate, kBin);
  SelfTestMeasured m;
  LiveAnalysis live;
  const auto db = analyserDb(ch[0], static_cast<std::size_t>(1.0 * kRate));
  const LiveFrame& r = live.frame(db, kBin, 440, 1.0, 0);
  selfTestTakeLive(r, m);
  const std::span<const float> chans[] = {ch[0], ch[1]};
  const Integrity integ = integrityOf(chans);
  m.peakDb = integ.peakDb;
  m.level = std::string(levelText(integ.level));
  for (const auto& f : integ.flags) m.flags.push_back(f.text);
  // The track insight comes from the whole-track scan, which is not part of the core.
  m.insight = r.sound ? "" : "Silence";
  return m;
}

TEST(SelfTest, EveryCasePassesOnTheIdealChain) {
  ASSERT_EQ(selfTestCaseCount(), 10);
  for (int i = 0; i < selfTestCaseCount(); ++i) {
    const auto rows = selfTestJudge(i, measure(i), kBin, 440);
    ASSERT_FALSE(rows.empty()) << selfTestCaseName(i);
    for (const auto& row : rows) {
      EXPECT_TRUE(row.pass) << selfTestCaseName(i) << ": " << row.quantity << " expected " << row.expected
                            << ", measured " << row.measured << " (" << row.tolerance << ")";
    }
  }
}

TEST(SelfTest, WrongExpectationsFail) {
  // A 440 Hz sine judged against 440 Hz a quarter tone sharp: the frequency row fails.
  const auto rows = selfTestJudge(0, measure(0), kBin, 440, 50);
  bool f1Failed = false;
  for (const auto& row : rows) f1Failed |= row.quantity == "f1" && !row.pass;
  EXPECT_TRUE(f1Failed);
  // Nothing measured at all fails every row of every case.
  for (int i = 0; i < selfTestCaseCount(); ++i) {
    for (const auto& row : selfTestJudge(i, SelfTestMeasured{}, kBin, 440)) {
      EXPECT_FALSE(row.pass) << selfTestCaseName(i) << ": " << row.quantity;
    }
  }
}

TEST(SelfTest, MissingFundamentalIsNamedByItsStrongestPartials) {
  const auto m = measure(7);
  EXPECT_NEAR(m.f1, 400, kBin / 2);
  EXPECT_NEAR(m.f2, 600, kBin / 2);
  EXPECT_EQ(m.p, 3);
  EXPECT_EQ(m.q, 2);
}

TEST(SelfTest, WavCarriesItsRateAndSamples) {
  const std::vector<std::vector<float>> ch = {{0.25f, -1.0f}, {0.5f, 0.0f}};
  const auto wav = floatWav(ch, 44100);
  ASSERT_EQ(wav.size(), 44u + 16u);
  EXPECT_EQ(rateOf(wav), 44100u);
  float second = 0;
  std::memcpy(&second, wav.data() + 44 + 4, 4);
  EXPECT_EQ(second, 0.5f);
}

TEST(SelfTest, SummaryCountsFailures) {
  EXPECT_EQ(selfTestSummary(10, 10), "All 10 cases passed.");
  EXPECT_EQ(selfTestSummary(8, 10), "2 of 10 cases failed.");
}

}  // namespace
}  // namespace ondaleum::core
