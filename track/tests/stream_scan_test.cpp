// A recording read twice in blocks gives the record the whole-buffer scan
// gives, to the bit, wherever the windows happen to end: inside a clipped
// run, inside a silence, on a second's edge, with and without spare
// threads.

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

#include "track/report.hpp"
#include "track/stream_scan.hpp"
#include "track/tests/scan_fixtures.hpp"

namespace ondaleum::track {
namespace {

using testing::spans;

constexpr double kRate = 16384;  // one second = one integrity stretch, so chunks can end on seconds
constexpr std::size_t kSecond = 16384;

TrackResult whole(std::vector<std::vector<float>> ch, const ScanRequest& req) {
  Scan scan(req, spans(ch));
  testing::drive(scan);
  EXPECT_EQ(scan.error(), "");
  return std::move(scan.result());
}

void runTogether(std::span<const std::function<void()>> tasks) {
  std::vector<std::thread> others;
  for (std::size_t i = 1; i < tasks.size(); ++i) others.emplace_back(tasks[i]);
  if (!tasks.empty()) tasks[0]();
  for (auto& t : others) t.join();
}

// Reads `ch` into a StreamScan as often as it asks, `block` samples per
// write. known: the length it is promised (0: none); seeks: the reader
// goes where wanted() points.
TrackResult streamed(const std::vector<std::vector<float>>& ch, const ScanRequest& req, std::size_t chunk,
                     std::size_t block, bool threads, std::size_t known = 0, bool seeks = false,
                     int* readings = nullptr) {
  SpareThreads spare;
  if (threads) spare = {[](unsigned) { return 1u; }, [](unsigned) {}, runTogether};
  StreamScan s(req, ch.size(), spare, chunk, known);
  int n = 0;
  for (bool again = true; again && n < 3;) {
    ++n;
    for (std::size_t at = 0; at < ch[0].size();) {
      if (seeks && s.wanted() > at) {
        at = s.wanted();
        s.skipTo(at);
        continue;
      }
      const auto room = s.space();
      const std::size_t k = std::min({block, room[0].size(), ch[0].size() - at});
      for (std::size_t c = 0; c < ch.size(); ++c) std::copy_n(ch[c].data() + at, k, room[c].data());
      s.wrote(k);
      at += k;
    }
    again = s.endReading();
  }
  EXPECT_FALSE(s.endReading());
  EXPECT_EQ(s.reading(), 3);
  if (readings) *readings = n;
  EXPECT_EQ(s.error(), "");
  return std::move(s.result());
}

void expectSame(const TrackResult& a, const TrackResult& b) {
  const FileFacts facts{"x.wav", "WAV", ""};
  TrackResult a0 = a, b0 = b;
  a0.ms = b0.ms = 0;
  const std::string ja = reportJson(facts, a0), jb = reportJson(facts, b0);
  if (ja != jb) {
    // Where they part, not two pages of record.
    std::size_t i = 0;
    while (i < ja.size() && i < jb.size() && ja[i] == jb[i]) ++i;
    const std::size_t from = i > 80 ? i - 80 : 0;
    ADD_FAILURE() << "records differ at " << i << ":\n  whole:    …" << ja.substr(from, 160) << "\n  streamed: …"
                  << jb.substr(from, 160);
  }
  EXPECT_EQ(a.env.lo, b.env.lo);
  EXPECT_EQ(a.env.hi, b.env.hi);
  EXPECT_EQ(a.clips.at, b.clips.at);
  EXPECT_EQ(a.clips.len, b.clips.len);
  EXPECT_EQ(a.clips.ch, b.clips.ch);
  EXPECT_EQ(a.spec.u8, b.spec.u8);
  EXPECT_EQ(a.spec.hiU8, b.spec.hiU8);
  EXPECT_EQ(a.integ.clipped, b.integ.clipped);
}

// Stereo at 16384 Hz, 12 s: a chord at 0.4, a 6 s silence-free stretch, a
// flat run in each channel across the 2 s edge (a chunk boundary for every
// chunk below), a run across a 1024-sample run-search block, a silence
// from 2.7 s to 3.3 s (over the 3 s edge), and a run that ends the file.
std::vector<std::vector<float>> boundaryFixture() {
  const std::size_t L = 12 * kSecond;
  std::vector<std::vector<float>> ch(2, std::vector<float>(L));
  for (std::size_t i = 0; i < L; ++i) {
    const double t = static_cast<double>(i) / kRate;
    ch[0][i] = static_cast<float>(0.2 * std::sin(2 * M_PI * 261.63 * t) + 0.2 * std::sin(2 * M_PI * 392 * t));
    ch[1][i] = static_cast<float>(0.2 * std::sin(2 * M_PI * 329.63 * t) + 0.2 * std::sin(2 * M_PI * 523.25 * t));
  }
  auto flat = [&](std::size_t c, std::size_t from, std::size_t to, float v) {
    for (std::size_t i = from; i < to; ++i) ch[c][i] = v;
  };
  flat(0, 2 * kSecond - 40, 2 * kSecond + 40, 0.9f);
  flat(1, 2 * kSecond - 3, 2 * kSecond + 2, -0.9f);
  flat(0, 5 * 1024 * 16 - 2, 5 * 1024 * 16 + 9, -0.9f);
  flat(0, 8 * kSecond + 1020, 8 * kSecond + 1030, 0.9f);
  for (auto& c : ch) std::fill(c.begin() + 27 * kSecond / 10, c.begin() + 33 * kSecond / 10, 0.0f);
  flat(1, L - 5, L, 0.9f);
  return ch;
}

TEST(StreamScan, EveryWindowingGivesTheWholeScansRecord) {
  ScanRequest req;
  req.rate = kRate;
  req.lossless = true;
  const auto fixture = boundaryFixture();
  const TrackResult expected = whole(fixture, req);
  ASSERT_GE(expected.clips.ranges.size(), 3u);
  struct Case {
    std::size_t chunk, block;
    bool threads;
  };
  // chunk 1 s: every window ends on a second's edge, one inside the runs at
  // 2 s and one in the silence at 3 s; 3 s: a window ends in the silence
  // only; the default chunk covers the file in one window. The blocks the
  // reader writes do not line up with anything.
  for (const Case& c : {Case{kSecond, 1000, false}, Case{kSecond, kSecond, true}, Case{3 * kSecond, 4097, false},
                        Case{3 * kSecond, 70000, true}, Case{StreamScan::kChunk, 12345, false},
                        Case{StreamScan::kChunk, 1 << 20, true}}) {
    SCOPED_TRACE(::testing::Message() << "chunk " << c.chunk << ", block " << c.block << ", threads " << c.threads);
    expectSame(expected, streamed(fixture, req, c.chunk, c.block, c.threads));
    // Length known up front: the stages go along with the first reading.
    expectSame(expected, streamed(fixture, req, c.chunk, c.block, c.threads, fixture[0].size()));
  }
}

// With the length known, the runs come from what the first reading
// gathered; when that overflows, a second reading finds them, reading only
// the blocks near the peak when it can seek; a header that promised
// another length starts the scan over the usual way. The fixture grows
// louder: a stretch at the earlier peak (0.9) runs on over a chunk's edge
// at a louder one (0.95), so what was gathered must be split by the final
// threshold, and the earlier runs no longer count.
TEST(StreamScan, KnownLengthReadsOnceOrSeeksToThePeaks) {
  ScanRequest req;
  req.rate = kRate;
  req.lossless = true;
  auto ch = boundaryFixture();
  const std::size_t L = ch[0].size();
  auto flat = [&](std::size_t c, std::size_t from, std::size_t to, float v) {
    for (std::size_t i = from; i < to; ++i) ch[c][i] = v;
  };
  flat(0, 6 * kSecond - 10, 6 * kSecond, 0.9f);
  flat(0, 6 * kSecond, 6 * kSecond + 8, 0.95f);
  flat(1, 10 * kSecond, 10 * kSecond + 7, -0.95f);
  const TrackResult expected = whole(ch, req);
  ASSERT_EQ(expected.clips.at.size(), 2u);

  int readings = 0;
  expectSame(expected, streamed(ch, req, kSecond, 3000, true, L, true, &readings));
  EXPECT_EQ(readings, 1);
  ScanRequest tight = req;
  tight.gatherBytes = 0;
  for (bool seeks : {false, true}) {
    SCOPED_TRACE(seeks ? "seeking" : "reading through");
    expectSame(expected, streamed(ch, tight, kSecond, 3000, false, L, seeks, &readings));
    EXPECT_EQ(readings, 2);
  }
  // Nothing near full scale, nothing to read again.
  std::vector<std::vector<float>> quiet(2, std::vector<float>(L));
  for (std::size_t i = 0; i < L; ++i) quiet[0][i] = quiet[1][i] = static_cast<float>(0.01 * std::sin(0.03 * i));
  expectSame(whole(quiet, tight), streamed(quiet, tight, kSecond, 3000, false, L, true, &readings));
  EXPECT_EQ(readings, 1);
  for (std::size_t promised : {L - 1000, L + 1000}) {
    SCOPED_TRACE(promised);
    expectSame(expected, streamed(ch, req, kSecond, 3000, false, promised, true, &readings));
    EXPECT_EQ(readings, 3);
  }
}

TEST(StreamScan, GoldenSignalsAndShortFilesMatchTheWholeScan) {
  struct Case {
    const char* name;
    std::vector<std::vector<float>> ch;
    double rate;
    double step;
  };
  std::vector<Case> cases;
  cases.push_back({"synthetic stereo, 16-bit grid", testing::syntheticStereo(44100, 30), 44100, std::ldexp(1.0, -15)});
  cases.push_back({"example track, mono", {testing::exampleTrack(48000)}, 48000, 0});
  cases.push_back({"shorter than a frame", {std::vector<float>(3000, 0.25f), std::vector<float>(3000, -0.25f)}, 8000, 0});
  cases.push_back({"fewer samples than outline bins", {std::vector<float>(1000, 0.5f)}, 8000, 0});
  std::vector<std::vector<float>> three(3, std::vector<float>(5 * 22050));
  for (std::size_t c = 0; c < 3; ++c) {
    for (std::size_t i = 0; i < three[c].size(); ++i) three[c][i] = static_cast<float>(0.3 * std::sin(0.01 * (c + 1) * i));
  }
  cases.push_back({"three channels", three, 22050, 0});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScanRequest req;
    req.rate = c.rate;
    req.lossless = true;
    req.step = c.step;
    const TrackResult expected = whole(c.ch, req);
    expectSame(expected, streamed(c.ch, req, 2 * 16384, 5000, false));
    expectSame(expected, streamed(c.ch, req, StreamScan::kChunk, 1 << 16, true));
    expectSame(expected, streamed(c.ch, req, 2 * 16384, 5000, true, c.ch[0].size(), true));
  }
}

}  // namespace
}  // namespace ondaleum::track
