// libFuzzer target: the whole-track scan, driven as every caller drives it
// (advance() until it is finished), over arbitrary samples and request
// numbers, then the result put into words and JSON. Checks that the scan
// ends, refuses what it cannot scan, and that a result has its shape:
// T seconds in every per-second array, harmony NaN or within 0..100, at
// most twelve sections that tile the seconds, passages in order.
//
// Input layout (missing bytes read as 0):
//   0      channels (low two bits + 1) and sample encoding (bit 7 set: one
//          byte per sample mapped to ±1 in steps of 1/127, so flat runs and
//          silence are common; clear: raw float32, NaN, ±∞, denormals and
//          huge values included)
//   1..2   length in samples per channel: the value × 16, at most four
//          seconds (the sample data repeats to fill it, so short inputs
//          make long signals)
//   3..10  rate, a raw double; a finite positive one is clamped to 1..768000
//          Hz so that the number of seconds stays bounded
//   11..18 a4, raw double
//   19     N = 2^(value mod 17), or with bit 7 set the value itself (mostly
//          not a power of two)
//   20..21 rows (value mod 2048, 0 included), 22..23 envBins (value mod
//          16384, 0 included)
//   24..31 fmin, 32..39 fmax, raw doubles
//   40     bit 0: lossless
//   41..   sample data
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#include "track/insight.hpp"
#include "track/result_json.hpp"
#include "track/scan.hpp"

namespace {
void check(bool ok) {
  if (!ok) __builtin_trap();
}

struct Reader {
  const std::uint8_t* data;
  std::size_t size;
  std::uint8_t byte(std::size_t at) const { return at < size ? data[at] : 0; }
  std::uint16_t u16(std::size_t at) const { return static_cast<std::uint16_t>(byte(at) | byte(at + 1) << 8); }
  double f64(std::size_t at) const {
    std::uint64_t bits = 0;
    for (int i = 0; i < 8; ++i) bits |= std::uint64_t(byte(at + static_cast<std::size_t>(i))) << (8 * i);
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
  }
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace ondaleum::track;
  const Reader in{data, size};
  const std::size_t C = 1 + (in.byte(0) & 3);
  const bool bytesAsSamples = in.byte(0) & 0x80;
  std::size_t L = std::size_t(in.u16(1)) * 16;

  ScanRequest req;
  req.rate = in.f64(3);
  if (std::isfinite(req.rate) && req.rate > 0) {
    req.rate = std::clamp(req.rate, 1.0, 768000.0);
    L = std::min(L, static_cast<std::size_t>(std::ceil(4 * req.rate)));  // at most four seconds
  }
  req.a4 = in.f64(11);
  const std::uint8_t nByte = in.byte(19);
  req.k.N = nByte & 0x80 ? nByte : 1 << (nByte % 17);
  req.k.rows = in.u16(20) % 2048;
  req.k.envBins = in.u16(22) % 16384;
  req.k.fmin = in.f64(24);
  req.k.fmax = in.f64(32);
  req.lossless = in.byte(40) & 1;

  const std::size_t head = 41;
  const std::size_t avail = size > head ? size - head : 0;
  const std::size_t width = bytesAsSamples ? 1 : 4;
  const std::size_t have = avail / width;
  std::vector<std::vector<float>> chans(C, std::vector<float>(L));
  std::size_t at = 0;
  for (std::size_t c = 0; c < C; ++c) {
    for (std::size_t i = 0; i < L; ++i, ++at) {
      if (have == 0) break;
      const std::uint8_t* p = data + head + (at % have) * width;
      if (bytesAsSamples) {
        chans[c][i] = static_cast<float>(static_cast<int>(p[0]) - 128) / 127.0f;
      } else {
        std::memcpy(&chans[c][i], p, 4);
      }
    }
  }
  std::vector<std::span<float>> spans(chans.begin(), chans.end());
  Scan scan(req, spans);
  std::size_t steps = 0;
  while (scan.advance()) check(++steps < 50'000'000);
  if (!scan.error().empty()) return 0;

  const TrackResult& r = scan.result();
  const std::size_t T = r.T;
  check(T >= 1);
  for (const std::size_t n : {r.sec.harmony.size(), r.sec.rough.size(), r.sec.rmsDb.size(), r.sec.rLo.size(),
                              r.sec.clip.size(), r.sec.run.size()}) {
    check(n == T);
  }
  check(r.sec.pc.size() == 4 * T && r.sec.pf.size() == 4 * T);
  for (const float h : r.sec.harmony) check(std::isnan(h) || (h >= 0 && h <= 100));
  check(!r.sections.empty() && r.sections.size() <= 12);
  check(r.sections.front().start == 0);
  for (std::size_t i = 1; i < r.sections.size(); ++i) {
    check(r.sections[i].start > r.sections[i - 1].start);
    check(r.sections[i - 1].end == r.sections[i].start);
  }
  for (std::size_t i = 1; i < r.clips.ranges.size(); ++i) check(r.clips.ranges[i].start >= r.clips.ranges[i - 1].start);

  // The words and the records a caller prints.
  const Verdict v = verdict(r, r.lossless ? "" : "lossy");
  check(v.tensest.size() <= 3 && v.calmest.size() <= 3 && v.clipped.size() <= 6);
  std::string o = resultJson(r);
  insightTextsJson(o, insightTexts(r, "x"));
  verdictJson(o, v);
  for (std::size_t k = 0; k < T; ++k) (void)tableRow(r, k, true);
  for (const Section& s : r.sections) (void)sectionNotes(s, r.a4);
  return 0;
}
