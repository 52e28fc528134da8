#include "core/integrity.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "core/format.hpp"

namespace ondaleum::core {
namespace {

struct FlatRun {
  std::size_t ch, start, len;
  bool operator==(const FlatRun&) const = default;
};

// Checks with and without a callback; both must give the same record.
Integrity check(const std::vector<std::vector<float>>& chans, std::vector<FlatRun>* runs = nullptr) {
  std::vector<std::span<const float>> spans(chans.begin(), chans.end());
  const Integrity plain = integrityOf(spans);
  std::vector<FlatRun> got;
  const Integrity withRuns = integrityOf(spans, [&](std::size_t c, std::size_t s, std::size_t n) { got.push_back({c, s, n}); });
  EXPECT_EQ(plain.level, withRuns.level);
  EXPECT_EQ(plain.flags.size(), withRuns.flags.size());
  EXPECT_EQ(plain.clipped, withRuns.clipped);
  std::size_t sum = 0;
  for (const FlatRun& r : got) sum += r.len;
  EXPECT_EQ(sum, plain.clipped) << "reported runs must add up to the clipped count";
  if (runs) *runs = got;
  return withRuns;
}

std::vector<std::string> texts(const Integrity& r) {
  std::vector<std::string> out;
  for (const Flag& f : r.flags) out.push_back(std::string(severityText(f.sev)) + ": " + f.text);
  return out;
}

// Alternating ±amp: no DC, no runs.
std::vector<float> buzz(std::size_t n, float amp) {
  std::vector<float> x(n);
  for (std::size_t i = 0; i < n; ++i) x[i] = (i % 2) ? -amp : amp;
  return x;
}

TEST(Integrity, QuietFileIsNeverClipped) {
  std::vector<float> x(1000, 0.04f);
  for (std::size_t i = 0; i < x.size(); i += 2) x[i] = -0.04f;
  const auto r = check({x});
  EXPECT_EQ(r.level, Level::Clean);
  EXPECT_TRUE(r.flags.empty());
  EXPECT_EQ(r.clipped, 0u);
  EXPECT_NEAR(r.peakDb, 20 * std::log10(0.04), 1e-5);
}

TEST(Integrity, FullScaleSineWithoutRunsHasNoHeadroomOnly) {
  std::vector<float> x(48000);
  for (std::size_t i = 0; i < x.size(); ++i) x[i] = float(std::sin(2 * std::numbers::pi * double(i) / 48));
  const auto r = check({x});
  EXPECT_EQ(r.clipped, 0u);
  EXPECT_EQ(texts(r), std::vector<std::string>{"low: sample peak 0.0 dBFS (no headroom)"});
  EXPECT_EQ(r.level, Level::MinorIssues);
}

TEST(Integrity, ShortRunsAreMinorLongOnesDistort) {
  auto x = buzz(100000, 0.25f);
  for (std::size_t i : {1000u, 50000u})
    for (std::size_t k = 0; k < 3; ++k) x[i + k] = 0.5f;
  std::vector<FlatRun> runs;
  auto r = check({x}, &runs);
  EXPECT_EQ(texts(r), std::vector<std::string>{"low: a few flat-topped runs (longest 3)"});
  EXPECT_EQ(r.level, Level::MinorIssues);
  EXPECT_EQ(runs, (std::vector<FlatRun>{{0, 1000, 3}, {0, 50000, 3}}));

  auto y = buzz(100000, 0.25f);
  for (std::size_t k = 0; k < 8; ++k) y[2000 + k] = -0.5f;
  r = check({y}, &runs);
  EXPECT_EQ(texts(r), std::vector<std::string>{"high: clipping: 0.008 % of samples, longest flat run 8"});
  EXPECT_EQ(r.level, Level::Distorted);
  EXPECT_EQ(runs, (std::vector<FlatRun>{{0, 2000, 8}}));

  // Many short runs pass 0.01 % of all samples: high although none reaches 8.
  auto z = buzz(100000, 0.25f);
  for (std::size_t i : {10u, 20u, 30u, 40u})
    for (std::size_t k = 0; k < 3; ++k) z[i + k] = 0.5f;
  r = check({z});
  EXPECT_EQ(texts(r), std::vector<std::string>{"high: clipping: 0.012 % of samples, longest flat run 3"});
}

// 16-bit samples as two decoders read them: one divides by 32768, the other
// divides positive values by 32767 so that +32767 reads 1.
enum class Reader { By32768, Positive32767 };
std::vector<float> read16(const std::vector<int>& v, Reader how) {
  std::vector<float> x(v.size());
  for (std::size_t i = 0; i < v.size(); ++i) {
    const bool up = how == Reader::Positive32767 && v[i] > 0;
    x[i] = static_cast<float>(v[i] / (up ? 32767.0 : 32768.0));
  }
  return x;
}

// f(t) in full-scale units, quantised to 16 bits and clamped as a recorder does.
template <typename F>
std::vector<int> pcm16(std::size_t n, double rate, F f) {
  std::vector<int> v(n);
  for (std::size_t i = 0; i < n; ++i) {
    const double s = std::round(f(static_cast<double>(i) / rate) * 32768);
    v[i] = static_cast<int>(std::clamp(s, -32768.0, 32767.0));
  }
  return v;
}

TEST(Integrity, QuantisedCrestsAreNotClippingButFullScaleRunsAre) {
  const double rate = 44100, tau = 2 * std::numbers::pi;
  const SampleGrid grid{std::ldexp(1.0, -15), rate};
  // A logarithmic sweep 20 Hz → 2 kHz over 4 s: its slow start has crests
  // of several equal samples once quantised.
  const auto sweep = [&](double amp) {
    return [=](double t) { return amp * std::sin(tau * 20 * 4 / std::log(100) * (std::pow(100, t / 4) - 1)); };
  };
  const auto sine = [&](double amp, double hz) { return [=](double t) { return amp * std::sin(tau * hz * t); }; };
  // Driven twice past full scale, with a slow swell so that runs vary.
  const auto driven = [&](double t) { return 2 * (0.6 + 0.4 * std::sin(tau * 0.5 * t)) * std::sin(tau * 220 * t); };
  // Hard-limited at half scale: long flat tops, well below full scale.
  const auto limited = [&](double t) { return std::clamp(std::sin(tau * 200 * t), -0.5, 0.5); };
  struct Case {
    const char* what;
    std::vector<int> pcm;
    Level level;
  };
  const std::size_t n = static_cast<std::size_t>(4 * rate);
  const Case cases[] = {
      {"sweep at -6 dBFS", pcm16(n, rate, sweep(0.5)), Level::Clean},
      {"20 Hz sine at -1 dBFS", pcm16(n, rate, sine(std::pow(10, -1 / 20.0), 20)), Level::Clean},
      {"440 Hz sine at -1 dBFS", pcm16(n, rate, sine(std::pow(10, -1 / 20.0), 440)), Level::Clean},
      {"quiet 15 Hz sine at -24 dBFS", pcm16(n, rate, sine(std::pow(10, -24 / 20.0), 15)), Level::Clean},
      {"driven into full scale", pcm16(n, rate, driven), Level::Distorted},
      {"limited at half scale", pcm16(n, rate, limited), Level::Distorted},
  };
  for (const Case& c : cases) {
    const auto a = read16(c.pcm, Reader::By32768), b = read16(c.pcm, Reader::Positive32767);
    const std::span<const float> sa[] = {a}, sb[] = {b};
    std::vector<FlatRun> runsA, runsB;
    const Integrity ra = integrityOf(sa, [&](std::size_t ch, std::size_t s, std::size_t len) { runsA.push_back({ch, s, len}); }, grid);
    const Integrity rb = integrityOf(sb, [&](std::size_t ch, std::size_t s, std::size_t len) { runsB.push_back({ch, s, len}); }, grid);
    EXPECT_EQ(ra.level, c.level) << c.what << ": " << (ra.flags.empty() ? "" : ra.flags[0].text);
    // Both readings of the same file give the same record.
    EXPECT_EQ(ra.level, rb.level) << c.what;
    EXPECT_EQ(ra.clipped, rb.clipped) << c.what;
    EXPECT_EQ(ra.longestRun, rb.longestRun) << c.what;
    EXPECT_EQ(runsA, runsB) << c.what;
    EXPECT_EQ(texts(ra), texts(rb)) << c.what;
  }
  // The same quantised sweep judged as float samples shows why the grid matters.
  const auto a = read16(cases[0].pcm, Reader::By32768);
  const std::span<const float> sa[] = {a};
  EXPECT_EQ(integrityOf(sa).level, Level::Distorted);
  EXPECT_EQ(crestLimit(0.5, grid), 25);
  EXPECT_EQ(crestLimit(0.5, {}), 0);
}

TEST(Integrity, RunsAcrossChannelsAndAtTheEnds) {
  auto l = buzz(1000, 0.3f);
  auto r = buzz(1000, 0.3f);
  for (std::size_t k = 0; k < 4; ++k) l[k] = 0.9f;             // at the start
  for (std::size_t k = 995; k < 1000; ++k) l[k] = -0.9f;       // through the end
  for (std::size_t k = 500; k < 503; ++k) r[k] = 0.9f;         // other channel
  for (std::size_t k = 600; k < 602; ++k) r[k] = 0.9f;         // too short
  r[700] = -0.9f;
  std::vector<FlatRun> runs;
  const auto res = check({l, r}, &runs);
  EXPECT_EQ(runs, (std::vector<FlatRun>{{0, 0, 4}, {0, 995, 5}, {1, 500, 3}}));
  EXPECT_EQ(res.clipped, 12u);
  EXPECT_EQ(res.longestRun, 5u);
}

// Long files are searched for runs block by block; a run must survive
// crossing a block edge, and one ending at an edge must end there. The
// offsets cover both sides of the 1024-sample edges and an odd tail.
TEST(Integrity, RunsAtBlockEdges) {
  auto x = buzz(5000, 0.3f);
  const std::vector<FlatRun> want = {{0, 1022, 4}, {0, 2045, 3}, {0, 3100, 1100}, {0, 4997, 3}};
  for (const FlatRun& w : want)
    for (std::size_t k = 0; k < w.len; ++k) x[w.start + k] = 0.9f;
  std::vector<FlatRun> runs;
  const auto res = check({x}, &runs);
  EXPECT_EQ(runs, want);
  EXPECT_EQ(res.longestRun, 1100u);
}

TEST(Integrity, InvertedStereoIsAPhaseProblem) {
  std::vector<float> l(4800), r(4800);
  for (std::size_t i = 0; i < l.size(); ++i) {
    l[i] = float(0.5 * std::sin(2 * std::numbers::pi * 440 * double(i) / 48000));
    r[i] = -l[i];
  }
  const auto res = check({l, r});
  EXPECT_DOUBLE_EQ(res.corr, -1);
  EXPECT_EQ(texts(res), std::vector<std::string>{"high: stereo correlation -1.00 (phase problem)"});
  EXPECT_EQ(res.level, Level::Distorted);
}

TEST(Integrity, SilenceAndDcOffset) {
  const auto silent = check({std::vector<float>(1000, 0.0f), std::vector<float>(1000, 0.0f)});
  EXPECT_EQ(silent.level, Level::Clean);
  EXPECT_DOUBLE_EQ(silent.peakDb, -180);
  EXPECT_EQ(silent.corr, 1);
  EXPECT_TRUE(silent.flags.empty());

  const auto none = check({});
  EXPECT_EQ(none.level, Level::Clean);
  EXPECT_DOUBLE_EQ(none.peakDb, -180);

  auto x = buzz(1000, 0.02f);
  for (float& v : x) v += 0.0123f;
  const auto dc = check({x});
  EXPECT_EQ(texts(dc), std::vector<std::string>{"low: DC offset 1.23 % FS"});
  EXPECT_EQ(dc.level, Level::MinorIssues);
}

// A NaN sample never becomes the peak, wherever it falls in a block.
TEST(Integrity, NaNSamplesNeverSetThePeak) {
  std::vector<float> x(5000);
  for (std::size_t i = 0; i < x.size(); ++i) x[i] = 0.25f * static_cast<float>(std::sin(0.01 * static_cast<double>(i)));
  for (std::size_t i = 0; i < x.size(); i += 7) x[i] = std::nanf("");
  x[3077] = -0.5f;  // and a NaN later in the same lane of the same block
  x[3085] = std::nanf("");
  const Integrity r = check({x});
  EXPECT_DOUBLE_EQ(r.peakDb, 20 * std::log10(0.5));
  EXPECT_EQ(r.clipped, 0u);
}

// Channels go through the file together a stretch at a time; one channel
// running on past the other must keep its peak, runs and sum, and the
// correlation must cover just the samples both have.
TEST(Integrity, ChannelsOfUnequalLengthOverManyStretches) {
  std::vector<float> l(40003), r(20011);
  for (std::size_t i = 0; i < l.size(); ++i) l[i] = 0.3f * static_cast<float>(std::sin(0.013 * static_cast<double>(i)));
  for (std::size_t i = 0; i < r.size(); ++i) r[i] = 0.2f * static_cast<float>(std::sin(0.013 * static_cast<double>(i) + 0.7)) + 0.01f;
  for (std::size_t k = 0; k < 6; ++k) l[1000 + k] = -0.95f;
  for (std::size_t k = 0; k < 3; ++k) l[39000 + k] = 0.95f;
  double sl = 0, sr = 0, lr = 0, ll = 0, rr = 0;
  for (float v : l) sl += v;
  for (float v : r) sr += v;
  for (std::size_t i = 0; i < r.size(); i += 4) {
    lr += double(l[i]) * r[i];
    ll += double(l[i]) * l[i];
    rr += double(r[i]) * r[i];
  }
  std::vector<FlatRun> runs;
  const auto res = check({l, r}, &runs);
  EXPECT_NEAR(res.corr, lr / std::sqrt(ll * rr), 1e-12);
  EXPECT_EQ(runs, (std::vector<FlatRun>{{0, 1000, 6}, {0, 39000, 3}}));
  EXPECT_DOUBLE_EQ(res.peakDb, 20 * std::log10(double(0.95f)));
  const double dc = std::max(std::fabs(sl / double(l.size())), std::fabs(sr / double(r.size())));
  EXPECT_EQ(texts(res)[1], "low: DC offset " + toFixed(dc * 100, 2) + " % FS");

  // Taken in slices of any size, the record is the same to the bit.
  const std::vector<std::span<const float>> spans = {l, r};
  for (const std::vector<std::size_t>& stops :
       std::vector<std::vector<std::size_t>>{{}, {1}, {16384}, {1000, 16385, 20011, 39999}, {99999}}) {
    IntegrityScanner scanner(spans);
    for (std::size_t s : stops) {
      scanner.advance(s);
      EXPECT_LE(scanner.done(), std::min(s, l.size())) << "reads only what is ready";
    }
    std::vector<FlatRun> sliced;
    const Integrity got = scanner.finish([&](std::size_t c, std::size_t s, std::size_t n) { sliced.push_back({c, s, n}); });
    EXPECT_EQ(scanner.done(), l.size());
    EXPECT_EQ(sliced, runs);
    EXPECT_EQ(got.corr, res.corr);
    EXPECT_EQ(got.peakDb, res.peakDb);
    EXPECT_EQ(texts(got), texts(res));
  }
}

TEST(Integrity, FlagsComeInOrder) {
  // Clipped at full scale, offset and inverted: every kind at once.
  std::vector<float> l(1000, 0.6f), r(1000, -0.6f);
  for (std::size_t k = 100; k < 120; ++k) l[k] = 1.0f;
  const auto res = check({l, r});
  ASSERT_EQ(res.flags.size(), 4u);
  EXPECT_EQ(res.flags[0].text.rfind("clipping: 1.000 % of samples, longest flat run 20", 0), 0u);
  EXPECT_EQ(res.flags[1].text, "sample peak 0.0 dBFS (no headroom)");
  EXPECT_EQ(res.flags[2].text.rfind("DC offset ", 0), 0u);
  EXPECT_EQ(res.flags[3].text, "stereo correlation -1.00 (phase problem)");
  EXPECT_EQ(levelText(res.level), "Distorted");
}

TEST(ToFixed, RoundsTheExactValueWithHalvesAwayFromZero) {
  const struct {
    double x;
    int d;
    const char* want;
  } cases[] = {
      {0.125, 2, "0.13"},  {-0.125, 2, "-0.13"}, {2.5, 0, "3"},      {1.005, 2, "1.00"},  // 1.00499…
      {-0.0001, 2, "-0.00"}, {0, 3, "0.000"},    {99.95, 1, "100.0"}, {9.995, 2, "9.99"},
      {0.008, 3, "0.008"}, {-1, 2, "-1.00"},     {std::nan(""), 1, "NaN"},
      {HUGE_VAL, 1, "Infinity"}, {-HUGE_VAL, 1, "-Infinity"},
  };
  for (const auto& c : cases) EXPECT_EQ(toFixed(c.x, c.d), c.want) << c.x;
}

}  // namespace
}  // namespace ondaleum::core
