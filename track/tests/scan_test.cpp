/*
 * Tests Scan, which reads channel spans step by step through advance(); each call returns a
 * ScanPoint with a stage, a progress fraction and quiet or forced marks, until it returns nothing
 * and the TrackResult is complete. First comes an integrity pass of quiet points up to 0.1, whose
 * record is collected with takeIntegrity. Forced points then mark where a stage begins, and
 * runStageInPieces may split that stage into tasks run by a caller-supplied RunAll. The tests
 * cover clip detection, phase cancellation, short, empty and invalid input, the example track's
 * sections and novelty, and bit-identical results when stages run in pieces.
 */
#include "track/scan.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <numbers>
#include <set>
#include <thread>
#include <vector>

#include "track/result_json.hpp"
#include "track/tests/scan_fixtures.hpp"

namespace ondaleum::track {
namespace {

using testing::drive;
using testing::spans;

std::vector<float> sine(double rate, double seconds, double f, double amp) {
  // The length truncates seconds·rate, and the phase is computed from the sample index, so tones
  // start at zero phase.
  std::vector<float> x(static_cast<std::size_t>(seconds * rate));
  for (std::size_t i = 0; i < x.size(); ++i) {
    x[i] = static_cast<float>(amp * std::sin(2 * std::numbers::pi * f * static_cast<double>(i) / rate));
  }
  return x;
}

void flatTop(std::vector<float>& x, std::size_t start, std::size_t len, float level) {
  // Overwrites [start, start+len) with one level, making a flat-topped run. The caller keeps the
  // range inside x.
  for (std::size_t i = start; i < start + len; ++i) x[i] = level;
}

TEST(Scan, PointsInOrderThenACompleteResult) {
  std::vector<std::vector<float>> ch{sine(48000, 20, 440, 0.3)};
  Scan scan({.id = 7, .rate = 48000}, spans(ch));
  const testing::Driven d = drive(scan);
  ASSERT_TRUE(d.integrity);
  EXPECT_TRUE(d.error.empty());
  ASSERT_GE(d.points.size(), d.integrityAt + 1);
  // The integrity pass stops only at quiet points; the forced point that
  // ends it is the first that may report progress.
  const ScanPoint& first = d.points[d.integrityAt - 1];
  EXPECT_TRUE(first.forced);
  EXPECT_FALSE(first.quiet);
  EXPECT_EQ(first.stage, Stage::Mix);
  EXPECT_DOUBLE_EQ(first.frac, 0.1);
  std::set<std::string> stages;
  double last = 0;
  // From that point on no point is quiet and frac rises strictly.
  for (std::size_t i = d.integrityAt - 1; i < d.points.size(); ++i) {
    const ScanPoint& p = d.points[i];
    EXPECT_FALSE(p.quiet);
    stages.insert(stageText(p.stage));
    EXPECT_GT(p.frac, last);
    last = p.frac;
  }
  EXPECT_GT(stages.size(), 1u);
  EXPECT_TRUE(scan.finished());
  EXPECT_EQ(scan.result().T, 20u);
  EXPECT_EQ(scan.id(), 7);
}

// Ten minutes must not hold the page thread for the whole integrity pass:
// it is read in slices (and read again for flat runs), each a point where
// the scan may pause, none of
// which reports progress before the integrity record is out.
TEST(Scan, IntegrityIsReadInQuietSlices) {
  std::vector<std::vector<float>> ch{sine(48000, 30, 440, 0.3), sine(48000, 30, 660, 0.3)};
  Scan scan({.rate = 48000}, spans(ch));
  std::vector<ScanPoint> before;
  std::optional<ScanPoint> p;
  while ((p = scan.advance()) && !p->forced) before.push_back(*p);
  ASSERT_TRUE(p && scan.takeIntegrity());
  ASSERT_GT(before.size(), 1u);
  double last = 0;
  for (const ScanPoint& q : before) {
    EXPECT_TRUE(q.quiet);
    EXPECT_GT(q.frac, last);
    EXPECT_LE(q.frac, 0.1);
    last = q.frac;
  }
  EXPECT_FALSE(p->quiet);
}

TEST(Scan, ForcedPointsAlwaysPause) {
  // At 3 s and 8000 Hz there are exactly three forced points: 0.1 ends integrity, 0.2 opens the
  // Frames stage and 0.92 comes last.
  std::vector<std::vector<float>> ch{sine(8000, 3, 440, 0.3)};
  Scan scan({.rate = 8000}, spans(ch));
  std::vector<ScanPoint> forced;
  while (const auto p = scan.advance()) {
    if (p->forced) forced.push_back(*p);
  }
  ASSERT_EQ(forced.size(), 3u);
  EXPECT_EQ(forced[0].frac, 0.1);
  EXPECT_EQ(forced[1].frac, 0.2);
  EXPECT_EQ(forced[1].stage, Stage::Frames);
  EXPECT_EQ(forced[2].frac, 0.92);
  EXPECT_TRUE(scan.finished());
}

TEST(Scan, ClippedPassagesMergeAcrossChannelsNotAcrossGaps) {
  // At 1000 Hz a sample index is a millisecond count, so run 10000 starts at 10.0 s.
  const double rate = 1000;
  std::vector<std::vector<float>> ch{sine(rate, 20, 50, 0.5), sine(rate, 20, 50, 0.5)};
  flatTop(ch[0], 10000, 5, 0.9f);  // left at 10.0 s
  flatTop(ch[1], 10300, 6, 0.9f);  // right at 10.3 s: the same passage
  flatTop(ch[0], 5000, 4, -0.9f);  // 0.6 s apart on one channel: two passages
  flatTop(ch[0], 5605, 3, 0.9f);
  Scan scan({.rate = rate, .lossless = true}, spans(ch));
  drive(scan);
  const TrackResult& r = scan.result();
  // The runs at 10.0 s and 10.3 s on different channels merge into one range ending at sample
  // 10306 (10.306 s), with 2 runs and the longest of 6. The runs at 5.0 and 5.605 s on one channel
  // stay apart, and the first ends at 5.004 s, one past its last sample.
  ASSERT_EQ(r.clips.ranges.size(), 3u);
  EXPECT_DOUBLE_EQ(r.clips.ranges[0].start, 5.0);
  EXPECT_DOUBLE_EQ(r.clips.ranges[0].end, 5.004);
  EXPECT_DOUBLE_EQ(r.clips.ranges[1].start, 5.605);
  EXPECT_EQ(r.clips.ranges[1].runs, 1u);
  EXPECT_DOUBLE_EQ(r.clips.ranges[2].start, 10.0);
  EXPECT_DOUBLE_EQ(r.clips.ranges[2].end, 10.306);
  EXPECT_EQ(r.clips.ranges[2].runs, 2u);
  EXPECT_EQ(r.clips.ranges[2].longest, 6u);
  // Runs in the order found: channel by channel, in sample order.
  EXPECT_EQ(r.clips.at, (std::vector<double>{5.0, 5.605, 10.0, 10.3}));
  EXPECT_EQ(r.clips.len, (std::vector<std::uint32_t>{4, 3, 5, 6}));
  EXPECT_EQ(r.clips.ch, (std::vector<std::uint8_t>{0, 0, 0, 1}));
  EXPECT_FALSE(r.clips.truncated);
  // Per-second totals add the run lengths (4+3 = 7 in second 5, 5+6 = 11 in second 10), while run
  // holds the longest run.
  EXPECT_EQ(r.sec.clip[5], 7u);
  EXPECT_EQ(r.sec.run[5], 4);
  EXPECT_EQ(r.sec.clip[10], 11u);
  EXPECT_EQ(r.sec.run[10], 6);
  EXPECT_TRUE(r.lossless);
}

TEST(Scan, LongRunIsCappedOnlyInTheRunArray) {
  const double rate = 48000;
  std::vector<std::vector<float>> ch{sine(rate, 3, 440, 0.5)};
  // A 70000-sample run starting at 1 s spans into second 2, but the whole length is counted in
  // second 1. Only sec.run is capped at 65535; the run list and range keep 70000.
  flatTop(ch[0], 48000, 70000, 0.8f);
  Scan scan({.rate = rate}, spans(ch));
  drive(scan);
  const TrackResult& r = scan.result();
  EXPECT_EQ(r.sec.run[1], 65535);
  EXPECT_EQ(r.sec.clip[1], 70000u);
  ASSERT_EQ(r.clips.len.size(), 1u);
  EXPECT_EQ(r.clips.len[0], 70000u);
  EXPECT_EQ(r.clips.ranges[0].longest, 70000u);
  EXPECT_EQ(r.integ.level, core::Level::Distorted);
}

TEST(Scan, OppositeStereoChannelsCancel) {
  const double rate = 16000;
  // The right channel is the negated left, so the mono sum is zero: monoLoss is 0, every second is
  // unscored, the phase flag marks the track distorted and the insight reads silence.
  std::vector<std::vector<float>> ch{sine(rate, 3, 440, 0.5), {}};
  ch[1] = ch[0];
  for (float& v : ch[1]) v = -v;
  Scan scan({.rate = rate}, spans(ch));
  drive(scan);
  const TrackResult& r = scan.result();
  EXPECT_EQ(r.monoLoss, 0);
  EXPECT_EQ(r.channels, 2u);
  for (std::size_t s = 0; s < r.T; ++s) {
    EXPECT_TRUE(std::isnan(r.sec.harmony[s]));
    EXPECT_EQ(r.sec.pc[4 * s], -1);
  }
  EXPECT_EQ(r.integ.level, core::Level::Distorted);
  bool phase = false;
  for (const core::Flag& f : r.integ.flags) phase = phase || f.text.find("phase problem") != std::string::npos;
  EXPECT_TRUE(phase);
  EXPECT_EQ(r.insight.label, "Silence");
  EXPECT_EQ(*r.insight.features.rmsDb, -std::numeric_limits<double>::infinity());
  // The outline still shows the raw channels.
  EXPECT_NEAR(*std::max_element(r.env.hi.begin(), r.env.hi.end()), 0.5, 1e-3);
  EXPECT_NEAR(*std::min_element(r.env.lo.begin(), r.env.lo.end()), -0.5, 1e-3);
}

TEST(Scan, MonoAndShortFiles) {
  const double rate = 44100;
  // 2205 samples give one frame and one second, and pitch class 9 is the 440 Hz A. There are more
  // outline bins than samples here.
  std::vector<std::vector<float>> ch{sine(rate, 0.05, 440, 0.5)};  // 2205 samples: one frame
  Scan scan({.rate = rate}, spans(ch));
  drive(scan);
  const TrackResult& r = scan.result();
  EXPECT_EQ(r.monoLoss, 1);
  EXPECT_EQ(r.frames, 1u);
  EXPECT_EQ(r.T, 1u);
  EXPECT_DOUBLE_EQ(r.spec.span, r.duration);
  EXPECT_NEAR(r.insight.soundingSeconds, 2205 / rate, 1e-12);
  EXPECT_EQ(r.sec.pc[0], 9);
  // Bins without samples of their own take the next bin's values.
  for (std::size_t b = 0; b < r.env.hi.size(); ++b) EXPECT_GE(r.env.hi[b], r.env.lo[b]) << b;
  EXPECT_EQ(r.env.lo[0], r.env.lo[1]);
  ASSERT_EQ(r.sections.size(), 1u);
  EXPECT_DOUBLE_EQ(r.sections[0].end, r.duration);
}

// The outline's extremes skip NaN samples, in the vectorised stereo loop
// and its tail alike.
TEST(Scan, OutlineSkipsNaNSamples) {
  const double rate = 8000;
  // bins is read from the result, and each bin covers [b·n/bins, (b+1)·n/bins). The reference
  // recomputes both channels' extremes there, skipping the NaNs placed every third left and every
  // fourth right sample.
  const std::size_t n = 4096 * 8 + 3;  // eight samples a bin, and a tail
  std::vector<std::vector<float>> ch(2, std::vector<float>(n));
  const float nan = std::numeric_limits<float>::quiet_NaN();
  for (std::size_t i = 0; i < n; ++i) {
    ch[0][i] = static_cast<float>(i % 7) * 0.01f;
    ch[1][i] = -static_cast<float>(i % 5) * 0.01f;
    if (i % 3 == 0) ch[0][i] = nan;
    if (i % 4 == 1) ch[1][i] = nan;
  }
  const std::vector<std::vector<float>> raw = ch;
  Scan scan({.rate = rate}, spans(ch));
  drive(scan);
  const TrackResult& r = scan.result();
  const std::size_t bins = r.env.lo.size();
  for (std::size_t b = 0; b < bins; ++b) {
    const std::size_t i0 = b * n / bins, i1 = (b + 1) * n / bins;
    float lo = std::numeric_limits<float>::infinity(), hi = -lo;
    for (std::size_t i = i0; i < i1; ++i) {
      for (const auto& c : raw) {
        if (std::isnan(c[i])) continue;
        lo = std::min(lo, c[i]);
        hi = std::max(hi, c[i]);
      }
    }
    ASSERT_EQ(r.env.lo[b], lo) << b;
    ASSERT_EQ(r.env.hi[b], hi) << b;
  }
}

TEST(Scan, EmptyInput) {
  // Zero channels and two empty channels must both give the same placeholder record: one second,
  // one frame, a zero outline and spectrum, hiU8 at 128, a single empty unscored section and an
  // unavailable insight.
  for (int channels : {0, 2}) {
    std::vector<std::vector<float>> ch(static_cast<std::size_t>(channels));
    Scan scan({.rate = 48000}, spans(ch));
    const testing::Driven d = drive(scan);
    EXPECT_TRUE(d.integrity);
    EXPECT_TRUE(d.error.empty());
    const TrackResult& r = scan.result();
    EXPECT_EQ(r.T, 1u);
    EXPECT_EQ(r.duration, 0);
    EXPECT_EQ(r.frames, 1u);
    EXPECT_TRUE(std::isnan(r.sec.harmony[0]));
    for (float v : r.env.lo) EXPECT_EQ(v, 0);
    for (float v : r.env.hi) EXPECT_EQ(v, 0);
    for (std::uint8_t v : r.spec.u8) EXPECT_EQ(v, 0);
    EXPECT_EQ(r.spec.hiU8, 128);
    ASSERT_EQ(r.sections.size(), 1u);
    EXPECT_EQ(r.sections[0].start, 0);
    EXPECT_EQ(r.sections[0].end, 0);
    EXPECT_TRUE(std::isnan(r.sections[0].harmony));
    EXPECT_EQ(r.insight.label, "Unavailable");
    EXPECT_FALSE(r.insight.features.rmsDb.has_value());
    EXPECT_EQ(r.monoLoss, 1);
  }
}

TEST(Scan, BadRequestsBecomeErrors) {
  struct Case {
    ScanRequest req;
    const char* message;
  };
  ScanRequest badN{.rate = 48000};
  badN.k.N = 1000;
  // Each bad request ends the scan at once: no points, no integrity record and only the error
  // message. The last case checks that A4 must be positive.
  for (const Case& c : {Case{{.rate = 0}, "invalid sample rate"},
                        Case{{.rate = std::numeric_limits<double>::quiet_NaN()}, "invalid sample rate"},
                        Case{badN, "invalid scan parameters"}, Case{{.rate = 48000, .a4 = -1}, "invalid scan parameters"}}) {
    std::vector<std::vector<float>> ch{sine(48000, 1, 440, 0.5)};
    Scan scan(c.req, spans(ch));
    const testing::Driven d = drive(scan);
    EXPECT_TRUE(d.points.empty());
    EXPECT_FALSE(d.integrity);
    EXPECT_EQ(d.error, c.message);
  }
  // Channels of unequal length are read only as far as the shortest.
  std::vector<std::vector<float>> uneven{sine(8000, 2, 440, 0.5), sine(8000, 1, 440, 0.5)};
  // 2 s and 1 s of audio give T = 1, as the shortest channel sets the length.
  Scan scan({.rate = 8000}, spans(uneven));
  drive(scan);
  EXPECT_EQ(scan.result().T, 1u);
}

TEST(Scan, ExampleTrack) {
  const double rate = 48000;
  std::vector<std::vector<float>> ch{testing::exampleTrack(rate)};
  Scan scan({.rate = rate, .lossless = true}, spans(ch));
  drive(scan);
  const TrackResult& r = scan.result();
  EXPECT_EQ(r.T, 20u);
  ASSERT_EQ(r.sections.size(), 4u);
  // The four chords of exampleTrack, 5 s each, and their expected harmony within ±2.
  const std::vector<std::set<int>> pcs{{0, 7}, {0, 4, 7}, {0, 1, 2}, {0, 7}};
  const double harmony[4] = {88, 60, 27, 77};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(r.sections[i].start, static_cast<int>(5 * i));
    EXPECT_EQ(std::set<int>(r.sections[i].pcs.begin(), r.sections[i].pcs.end()), pcs[i]) << i;
    EXPECT_NEAR(r.sections[i].harmony, harmony[i], 2) << i;
    EXPECT_FALSE(r.sections[i].f.empty());
  }
  EXPECT_EQ(r.sections[3].end, 20);

  // The fifth-to-triad change is moderate; only a robust threshold sees it.
  const FrameAccumulators* A = scan.accumulators();
  ASSERT_NE(A, nullptr);
  // Novelty is built from the frame chroma and per-second loudness; at each chord change (seconds
  // 5, 10 and 15) it rises above the second before and is not exceeded by the second after.
  const Novelty n = noveltyCurve(A->chroma, scan.loudness(), r.T);
  EXPECT_NEAR(n.nov[5], 0.24, 0.03);
  EXPECT_NEAR(n.thr, 0.12, 0.03);
  for (std::size_t s : {5u, 10u, 15u}) {
    EXPECT_GT(n.nov[s], n.nov[s - 1]);
    EXPECT_GE(n.nov[s], n.nov[s + 1]);
  }

  EXPECT_EQ(r.integ.level, core::Level::Distorted);
  // Only the last 5 s are driven into clipping, so there is one range near 15 s, seconds 0–14
  // count no clipped samples, and about 8.6 % of all samples are clipped.
  ASSERT_EQ(r.clips.ranges.size(), 1u);
  EXPECT_NEAR(r.clips.ranges[0].start, 15, 0.05);
  std::size_t clipped = 0;
  for (std::uint32_t c : r.sec.clip) clipped += c;
  EXPECT_NEAR(static_cast<double>(clipped) / (20 * rate), 0.086, 0.002);
  EXPECT_NEAR(static_cast<double>(*std::max_element(r.clips.len.begin(), r.clips.len.end())), 50, 5);
  for (std::size_t s = 0; s < 15; ++s) EXPECT_EQ(r.sec.clip[s], 0u);
  ASSERT_TRUE(r.insight.harmonyScore.has_value());
  EXPECT_NEAR(*r.insight.harmonyScore, 75, 1.5);  // the clipped section is the loudest
}


template <typename T>
bool sameBits(const std::vector<T>& a, const std::vector<T>& b) {
  // Compares byte representations, which is stricter than ==: matching NaNs compare equal and −0
  // differs from +0, as "the very bits" requires.
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0;
}

// Same byte comparison for a single double.
bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// The mix and the frames in pieces, in any order or at once on threads,
// give the very bits of one pass: the outline, every second, cell, section
// and the track's insight.
TEST(Scan, StagesInPiecesGiveTheSameResult) {
  const double rate = 48000;
  // Stereo made only of exactly rounded operations, so the reference and the split runs read
  // identical input.
  std::vector<std::vector<float>> stereo = testing::syntheticStereo(rate, 16);
  // Two silent seconds: a piece may open just after silence, whose frames
  // reset the spectral-change memory.
  for (auto& c : stereo) std::fill(c.begin() + 6 * 48000, c.begin() + 8 * 48000, 0.0f);

  struct Scanned {
    std::vector<std::vector<float>> ch;
    std::unique_ptr<Scan> scan;
  };
  std::vector<std::vector<float>> input;
  auto scanned = [&](std::size_t parts, const Scan::RunAll& runAll) {
    // The scan's spans point into s->ch, so each Scanned keeps its own copy of the channels alive
    // for as long as its scan.
    auto s = std::make_unique<Scanned>(Scanned{input, nullptr});
    s->scan = std::make_unique<Scan>(ScanRequest{.rate = rate, .lossless = true}, spans(s->ch));
    // Pieces are requested before the first advance and again at each forced point, where a new
    // stage begins. Zero parts gives the one-pass reference.
    s->scan->runStageInPieces(parts, runAll);
    while (const auto p = s->scan->advance()) {
      if (p->forced) s->scan->runStageInPieces(parts, runAll);
    }
    return s;
  };
  // Runs the tasks from last to first, to show that order does not change the result.
  const auto backwards = [](std::span<const std::function<void()>> tasks) {
    for (std::size_t i = tasks.size(); i-- > 0;) tasks[i]();
  };
  // Runs task 0 on the calling thread and the rest on new threads, and joins them all before
  // returning.
  const auto threads = [](std::span<const std::function<void()>> tasks) {
    std::vector<std::thread> others;
    for (std::size_t i = 1; i < tasks.size(); ++i) others.emplace_back(tasks[i]);
    tasks[0]();
    for (auto& t : others) t.join();
  };

  struct Case {
    std::size_t channels, parts;
    Scan::RunAll runAll;
  };
  for (const Case& c : {Case{2, 2, threads}, Case{2, 3, backwards}, Case{2, 7, backwards}, Case{2, 40, threads},
                        Case{1, 3, backwards}, Case{3, 2, threads}}) {
    SCOPED_TRACE(::testing::Message() << c.channels << " channels, " << c.parts << " pieces");
    input = {stereo[0]};
    if (c.channels > 1) input.push_back(stereo[1]);
    if (c.channels > 2) input.push_back(stereo[0]);
    const auto whole = scanned(0, backwards);
    const TrackResult& w = whole->scan->result();
    ASSERT_EQ(w.T, 16u);
    const auto split = scanned(c.parts, c.runAll);
    const TrackResult& r = split->scan->result();
    EXPECT_TRUE(split->scan->finished());
    // The JSON covers integrity, clips and the rest of the record. The byte checks that follow add
    // the fields where an exact float match matters.
    EXPECT_EQ(resultJson(r), resultJson(w)) << "integrity, clips and the rest of the record";
    EXPECT_TRUE(sameBits(r.integ.corr, w.integ.corr) && sameBits(r.integ.peakDb, w.integ.peakDb));
    EXPECT_TRUE(sameBits(r.env.lo, w.env.lo) && sameBits(r.env.hi, w.env.hi));
    EXPECT_TRUE(sameBits(r.monoLoss, w.monoLoss));
    EXPECT_TRUE(std::ranges::equal(split->scan->loudness(), whole->scan->loudness()));
    const FrameAccumulators& a = *whole->scan->accumulators();
    const FrameAccumulators& b = *split->scan->accumulators();
    // The frame accumulators must match bit for bit, not only the final result built from them.
    EXPECT_TRUE(sameBits(a.hS, b.hS) && sameBits(a.eS, b.eS) && sameBits(a.rS, b.rS) && sameBits(a.nfr, b.nfr));
    EXPECT_TRUE(sameBits(a.spec, b.spec) && sameBits(a.chroma, b.chroma));
    EXPECT_TRUE(sameBits(a.bestF, b.bestF) && sameBits(a.bestA, b.bestA));
    EXPECT_TRUE(sameBits(r.spec.u8, w.spec.u8));
    EXPECT_EQ(r.spec.hiU8, w.spec.hiU8);
    EXPECT_TRUE(sameBits(r.sec.harmony, w.sec.harmony) && sameBits(r.sec.rough, w.sec.rough));
    EXPECT_TRUE(sameBits(r.sec.pc, w.sec.pc) && sameBits(r.sec.pf, w.sec.pf) && sameBits(r.sec.pw, w.sec.pw));
    EXPECT_TRUE(sameBits(r.sec.rLo, w.sec.rLo) && sameBits(r.sec.rHi, w.sec.rHi) && sameBits(r.sec.rShare, w.sec.rShare));
    ASSERT_EQ(r.sections.size(), w.sections.size());
    for (std::size_t i = 0; i < r.sections.size(); ++i) {
      EXPECT_EQ(r.sections[i].start, w.sections[i].start);
      EXPECT_TRUE(sameBits(r.sections[i].harmony, w.sections[i].harmony));
      EXPECT_TRUE(sameBits(r.sections[i].f, w.sections[i].f) && sameBits(r.sections[i].a, w.sections[i].a));
    }
    // The insight comes from every frame's cues, summed in frame order.
    const vibe::TrackSummary& x = r.insight;
    const vibe::TrackSummary& y = w.insight;
    EXPECT_EQ(x.score, y.score);
    EXPECT_EQ(x.reason, y.reason);
    EXPECT_TRUE(sameBits(x.soundingSeconds, y.soundingSeconds));
    EXPECT_TRUE(sameBits(x.timeShares.silent, y.timeShares.silent) && sameBits(x.timeShares.high, y.timeShares.high));
    EXPECT_TRUE(sameBits(x.features.centroidHz, y.features.centroidHz));
    EXPECT_TRUE(sameBits(x.features.flux, y.features.flux));
    EXPECT_TRUE(sameBits(x.features.bassPercent, y.features.bassPercent));
  }
}

}  // namespace
}  // namespace ondaleum::track
