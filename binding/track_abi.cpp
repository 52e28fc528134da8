// The whole-track scan's flat C ABI, as exported from core.wasm.
//
// A scan is a handle. The page creates it with the request's numbers and the
// channel count and length, copies each channel into the module buffer that
// tg_scan_channel() names (the scan owns these copies and overwrites channel
// 0 with the mono mix), then calls tg_scan_advance() until the scan is
// finished; where to pause and when to report progress is the driver's
// decision (binding/track.ts), from what each point says. Records with text
// (integrity, result scalars, sections, insight) cross as JSON through
// binding/text_out.hpp; in that JSON the non-finite numbers are the strings
// "NaN", "Infinity" and "-Infinity". The result's arrays stay in the scan
// and are read by id (binding::TrackArray) until tg_scan_free().

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "binding/export.hpp"
#include "binding/records.hpp"
#include "binding/text_out.hpp"
#include "compare/side.hpp"
#include "track/insight.hpp"
#include "track/report.hpp"
#include "track/result_json.hpp"
#include "track/scan.hpp"

namespace {

using namespace ondaleum;
using binding::textOut;
using binding::TrackArray;
using track::integrityJson;
using track::resultJson;
using track::Scan;

// The words a ClipWhy code stands for ("" when the clip check is exact).
const char* whyText(int why) {
  switch (binding::codeOf(why, binding::kClipWhy, binding::ClipWhy::none)) {
    case binding::ClipWhy::lossy:
      return "lossy";
    case binding::ClipWhy::resampled:
      return "resampled";
    case binding::ClipWhy::none:
      break;
  }
  return "";
}

struct Handle {
  // Left uninitialised: the page copies every sample in before the first
  // advance, and zero-filling minutes of audio first cost a visible pause.
  std::vector<std::unique_ptr<float[]>> chans;
  std::size_t length = 0;
  std::unique_ptr<Scan> scan;
  track::ScanPoint point;
};

struct ArrayRef {
  const void* data = nullptr;
  std::size_t count = 0;
};

template <typename T>
ArrayRef ref(const std::vector<T>& v) {
  return {v.data(), v.size()};
}

// The facade knows each array's element type.
ArrayRef arrayOf(const track::TrackResult& r, int id) {
  switch (static_cast<TrackArray>(id)) {
    case TrackArray::envLo: return ref(r.env.lo);
    case TrackArray::envHi: return ref(r.env.hi);
    case TrackArray::clipsAt: return ref(r.clips.at);
    case TrackArray::clipsLen: return ref(r.clips.len);
    case TrackArray::clipsCh: return ref(r.clips.ch);
    case TrackArray::harmony: return ref(r.sec.harmony);
    case TrackArray::rough: return ref(r.sec.rough);
    case TrackArray::rmsDb: return ref(r.sec.rmsDb);
    case TrackArray::pc: return ref(r.sec.pc);
    case TrackArray::pf: return ref(r.sec.pf);
    case TrackArray::pw: return ref(r.sec.pw);
    case TrackArray::rLo: return ref(r.sec.rLo);
    case TrackArray::rHi: return ref(r.sec.rHi);
    case TrackArray::rShare: return ref(r.sec.rShare);
    case TrackArray::clip: return ref(r.sec.clip);
    case TrackArray::run: return ref(r.sec.run);
    case TrackArray::spec: return ref(r.spec.u8);
  }
  return {};
}

}  // namespace

// The scan's constants as a ScanConstantsRec, so the page never writes them again.
ONDALEUM_EXPORT void tg_scan_constants(double* out) {
  const track::ScanConstants& k = track::kScan;
  binding::putRecord(out, binding::ScanConstantsRec{static_cast<double>(k.N), static_cast<double>(k.rows), k.fmin,
                                                    k.fmax, static_cast<double>(k.envBins), track::kLongestTrack,
                                                    static_cast<double>(track::MAXRUN)});
}

// A new scan with room for `nch` channels of `length` samples; 0 when the
// module cannot hold them.
ONDALEUM_EXPORT Handle* tg_scan_new(int id, double rate, double a4, int lossless, double step, int N, int rows, double fmin,
                                    double fmax, int envBins, int nch, std::uint32_t length) {
  if (nch < 0 || nch > 255) return nullptr;
  auto* h = new (std::nothrow) Handle;
  if (h == nullptr) return nullptr;
  h->length = length;
  for (int c = 0; c < nch; ++c) {
    h->chans.emplace_back(new (std::nothrow) float[length]);
    if (!h->chans.back()) {
      delete h;
      return nullptr;
    }
  }
  track::ScanRequest req;
  req.id = id;
  req.rate = rate;
  req.a4 = a4;
  req.lossless = lossless != 0;
  req.step = step > 0 && step < 1 ? step : 0;
  req.k = {N, rows, fmin, fmax, envBins};
  std::vector<std::span<float>> spans;
  for (auto& c : h->chans) spans.emplace_back(c.get(), h->length);
  h->scan = std::make_unique<Scan>(req, std::move(spans));
  return h;
}

ONDALEUM_EXPORT float* tg_scan_channel(Handle* h, int c) {
  if (c < 0 || static_cast<std::size_t>(c) >= h->chans.size()) return nullptr;
  return h->chans[static_cast<std::size_t>(c)].get();
}

// Runs to the next point. Bit 0: a point was reached (else the scan is
// finished); bit 1: the integrity record became ready in this call; bit 2:
// the point is forced (always pause there); bit 3: it is quiet (never
// report progress there). Its stage (a binding::ScanStage) and fraction follow.
ONDALEUM_EXPORT int tg_scan_advance(Handle* h) {
  const std::optional<track::ScanPoint> p = h->scan->advance();
  if (p) h->point = *p;
  return (p ? 1 : 0) | (h->scan->takeIntegrity() ? 2 : 0) | (p && p->forced ? 4 : 0) | (p && p->quiet ? 8 : 0);
}

ONDALEUM_EXPORT int tg_scan_stage(Handle* h) {
  switch (h->point.stage) {
    case track::Stage::Mix: return static_cast<int>(binding::ScanStage::mix);
    case track::Stage::Frames: return static_cast<int>(binding::ScanStage::frames);
    case track::Stage::Summary: return static_cast<int>(binding::ScanStage::summary);
  }
  return static_cast<int>(binding::ScanStage::mix);
}
ONDALEUM_EXPORT double tg_scan_frac(Handle* h) { return h->point.frac; }

ONDALEUM_EXPORT int tg_scan_error(Handle* h) { return textOut(h->scan->error()); }

ONDALEUM_EXPORT int tg_scan_integrity_json(Handle* h) {
  std::string o;
  integrityJson(o, h->scan->integrity());
  return textOut(std::move(o));
}

ONDALEUM_EXPORT int tg_scan_result_json(Handle* h, double ms) {
  h->scan->result().ms = ms;
  return textOut(resultJson(h->scan->result()));
}

// The finished scan in words (track::wordsJson), computed here beside the
// scan so the worker and the page thread word a result alike. why: a ClipWhy
// code (binding/records.hpp); label: the track's name
// as UTF-8 (may be empty). Call after tg_scan_result_json, which sets the
// scan time its "Scanned in" note gives.
ONDALEUM_EXPORT int tg_scan_words_json(Handle* h, int why, const char* label, std::uint32_t labelLength) {
  const std::string_view name = label != nullptr ? std::string_view(label, labelLength) : std::string_view();
  return textOut(track::wordsJson(h->scan->result(), name, whyText(why), "in your browser"));
}

// The finished scan as the files the panel saves: the record `ondaleum
// analyze` prints for a file (file and format as the page names them; why as
// for tg_scan_words_json), and the per-second table as CSV.
ONDALEUM_EXPORT int tg_scan_record_json(Handle* h, const char* file, std::uint32_t fileLength, const char* format,
                                        std::uint32_t formatLength, int why) {
  const auto view = [](const char* p, std::uint32_t n) { return p != nullptr ? std::string_view(p, n) : std::string_view(); };
  const track::FileFacts facts{view(file, fileLength), view(format, formatLength), whyText(why)};
  return textOut(track::reportJson(facts, h->scan->result()));
}

ONDALEUM_EXPORT int tg_scan_table_csv(Handle* h) { return textOut(track::tableCsv(h->scan->result())); }

// The finished scan as one side of a comparison (compare::encodeSide), with
// the same record as tg_scan_record_json: the page keeps it and compares two
// such sides later in its own module (binding/compare_abi.cpp).
ONDALEUM_EXPORT int tg_scan_side(Handle* h, const char* file, std::uint32_t fileLength, const char* format,
                                 std::uint32_t formatLength, int why) {
  const auto view = [](const char* p, std::uint32_t n) { return p != nullptr ? std::string_view(p, n) : std::string_view(); };
  const track::FileFacts facts{view(file, fileLength), view(format, formatLength), whyText(why)};
  return textOut(compare::encodeSide(compare::sideOf(h->scan->result(), facts)));
}

ONDALEUM_EXPORT const void* tg_scan_array(Handle* h, int id) { return arrayOf(h->scan->result(), id).data; }
ONDALEUM_EXPORT std::uint32_t tg_scan_array_count(Handle* h, int id) {
  return static_cast<std::uint32_t>(arrayOf(h->scan->result(), id).count);
}

ONDALEUM_EXPORT void tg_scan_free(Handle* h) { delete h; }
