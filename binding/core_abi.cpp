// The sound analysis core's flat C ABI, as exported from core.wasm.
//
// Layouts crossing this boundary:
// - a peak list is n PeakRec, a ratio a RatioRec (binding/records.hpp);
// - texts (note names, tables, integrity records) leave through
//   binding/text_out.hpp;
// - integrity runs are ClipRunRec laid end to end in a module-owned buffer
//   (core_runs_ptr, core_runs_count).
// Nothing here keeps state between calls beyond the runs and the text.

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "binding/export.hpp"
#include "binding/records.hpp"
#include "binding/text_out.hpp"
#include "core/json_text.hpp"
#include "core/consonance.hpp"
#include "core/integrity.hpp"
#include "core/interval.hpp"
#include "core/file_header.hpp"
#include "core/note_axis.hpp"
#include "core/ogg_pages.hpp"
#include "core/rate_of.hpp"
#include "core/scala.hpp"
#include "core/tables.hpp"

namespace {

using ondaleum::core::jsonKey;
using ondaleum::core::jsonNumber;
using ondaleum::core::jsonString;
using ondaleum::core::jsonStrings;

using namespace ondaleum::core;

using ondaleum::binding::textOut;

std::vector<double> runs;  // ClipRunRec after ClipRunRec

std::span<const Peak> peaksAt(const double* fa, int n) {
  // Peak is two doubles with no padding, so the interleaved array is a
  // Peak array in place.
  static_assert(sizeof(Peak) == 2 * sizeof(double));
  return {reinterpret_cast<const Peak*>(fa), n > 0 ? static_cast<std::size_t>(n) : 0u};
}

int writePeaks(const std::vector<Peak>& peaks, double* out) {
  for (std::size_t i = 0; i < peaks.size(); ++i) ondaleum::binding::putRecordAt(out, i, ondaleum::binding::PeakRec{peaks[i].f, peaks[i].a});
  return static_cast<int>(peaks.size());
}

void jsonRgb(std::string& out, Rgb c) {
  out += '[' + std::to_string(c.r) + ',' + std::to_string(c.g) + ',' + std::to_string(c.b) + ']';
}

std::string tablesJson() {
  std::string o = "{\"NOTE\":[";
  for (std::size_t i = 0; i < NOTE.size(); ++i) {
    if (i) o += ',';
    jsonString(o, NOTE[i]);
  }
  o += "],\"INTERVALS\":[";
  for (std::size_t i = 0; i < INTERVALS.size(); ++i) {
    const Interval& iv = INTERVALS[i];
    if (i) o += ',';
    o += "{\"id\":";
    jsonString(o, iv.id);
    o += ",\"name\":";
    jsonString(o, iv.name);
    o += ",\"semis\":" + (iv.semis ? std::to_string(*iv.semis) : std::string("null"));
    o += ",\"just\":" + (iv.just ? '[' + std::to_string(iv.just->p) + ',' + std::to_string(iv.just->q) + ']'
                                 : std::string("null"));
    o += '}';
  }
  o += "],\"TIERS\":[";
  for (std::size_t i = 0; i < TIERS.size(); ++i) {
    if (i) o += ',';
    o += "{\"name\":";
    jsonString(o, TIERS[i].name);
    o += ",\"particles\":" + std::to_string(TIERS[i].particles) + ",\"grid\":" + std::to_string(TIERS[i].grid) +
         ",\"steps\":" + std::to_string(TIERS[i].steps) + '}';
  }
  o += "],\"PLATE\":{";
  const std::pair<const char*, double> plate[] = {{"side", PLATE.side}, {"thick", PLATE.thick}, {"E", PLATE.E},
                                                  {"rho", PLATE.rho},   {"nu", PLATE.nu},       {"Q", PLATE.Q},
                                                  {"split", PLATE.split}, {"M", PLATE.M}};
  for (std::size_t i = 0; i < std::size(plate); ++i) {
    if (i) o += ',';
    jsonString(o, plate[i].first);
    o += ':';
    jsonNumber(o, plate[i].second);
  }
  o += "},\"DISH\":{";
  const std::pair<const char*, double> dish[] = {{"R", DISH.R},       {"depth", DISH.depth}, {"sigma", DISH.sigma},
                                                 {"rhoW", DISH.rhoW}, {"g", DISH.g},         {"N", DISH.N}};
  for (std::size_t i = 0; i < std::size(dish); ++i) {
    if (i) o += ',';
    jsonString(o, dish[i].first);
    o += ':';
    jsonNumber(o, dish[i].second);
  }
  o += "},\"PAL\":{\"bg\":";
  jsonString(o, PAL.bg);
  o += ",\"sand\":";
  jsonRgb(o, PAL.sand);
  o += ",\"brass\":";
  jsonString(o, PAL.brass);
  o += ",\"brassRGB\":";
  jsonRgb(o, PAL.brassRGB);
  o += ",\"water\":";
  jsonRgb(o, PAL.water);
  o += "},\"HARMONY_BANDS\":[";
  for (std::size_t i = 0; i < std::size(HARMONY_BANDS); ++i) {
    if (i) o += ',';
    o += "{\"label\":";
    jsonString(o, HARMONY_BANDS[i].label);
    o += ",\"tone\":";
    jsonString(o, HARMONY_BANDS[i].tone);
    o += ",\"icon\":";
    jsonString(o, HARMONY_BANDS[i].icon);
    o += '}';
  }
  o += "]}";
  return o;
}

}  // namespace

ONDALEUM_EXPORT const double* core_runs_ptr() { return runs.data(); }
ONDALEUM_EXPORT std::uint32_t core_runs_count() {
  return static_cast<std::uint32_t>(runs.size() / ondaleum::binding::kRecordSize<ondaleum::binding::ClipRunRec>);
}

// NOTE, INTERVALS, TIERS, PLATE, DISH, PAL and the harmony bands as JSON.
ONDALEUM_EXPORT int core_tables_json() { return textOut(tablesJson()); }
ONDALEUM_EXPORT double core_phi() { return PHI; }
ONDALEUM_EXPORT double core_th_max() { return TH_MAX; }
ONDALEUM_EXPORT double core_r_ref() { return R_REF; }

ONDALEUM_EXPORT double core_midi_hz(double m, double a4) { return midiHz(m, a4); }
ONDALEUM_EXPORT int core_note_name(int m) { return textOut(noteName(m)); }
ONDALEUM_EXPORT double core_cents(double r) { return cents(r); }
ONDALEUM_EXPORT int core_gcd(int a, int b) { return gcd(a < 0 ? 0 : a, b < 0 ? 0 : b); }
ONDALEUM_EXPORT double core_fold_octave(double r) { return foldOctave(r); }
ONDALEUM_EXPORT int core_pc_of(double f, double a4) { return pcOf(f, a4); }

// "A4 +31¢": the nearest note of f from a4 and its cents; "" without one.
ONDALEUM_EXPORT int core_note_cents(double f, double a4) { return textOut(noteCents(f, a4)); }

// The marks of a log frequency axis as JSON [{f, kind, text}], kind one of
// "octave", "note", "cent", "hz"; notes != 0 labels in notes from a4, else in hertz.
ONDALEUM_EXPORT int core_axis_marks(double flo, double fhi, double length, double a4, double gap, int notes) {
  const std::vector<AxisMark> marks = notes ? noteMarks(flo, fhi, length, a4, gap) : hzMarks(flo, fhi, length, gap);
  std::string o = "[";
  for (std::size_t i = 0; i < marks.size(); ++i) {
    if (i) o += ',';
    o += '{';
    jsonKey(o, "f");
    jsonNumber(o, marks[i].f);
    jsonKey(o, "kind");
    switch (marks[i].kind) {
      case MarkKind::Octave: jsonString(o, "octave"); break;
      case MarkKind::Note: jsonString(o, "note"); break;
      case MarkKind::Cent: jsonString(o, "cent"); break;
      case MarkKind::Hz: jsonString(o, "hz"); break;
    }
    jsonKey(o, "text");
    jsonString(o, marks[i].text);
    o += '}';
  }
  o += ']';
  return textOut(std::move(o));
}

namespace {

// 1 and a RatioRec in out for a ratio found, else 0.
template <typename R>
int putRatio(const R& sr, double* out) {
  if (!sr) return 0;
  ondaleum::binding::putRecord(out, ondaleum::binding::RatioRec{static_cast<double>(sr->p), static_cast<double>(sr->q), sr->th, sr->c});
  return 1;
}

}  // namespace

// 1 and a RatioRec in out when a ratio lies within ±20 cents, else 0.
ONDALEUM_EXPORT int core_simplest_ratio(double r, double* out) {
  return putRatio(simplestRatio(r), out);
}

// id is UTF-8 of idLen bytes; just != 0 selects just intonation.
ONDALEUM_EXPORT double core_interval_hz(double f1, const char* id, int idLen, int just) {
  const std::string_view sv(id, idLen > 0 ? static_cast<std::size_t>(idLen) : 0u);
  return intervalHz(f1, sv, just ? Tuning::Just : Tuning::Tet);
}

// out holds room for 6 peaks; harm != 0 selects six harmonics.
ONDALEUM_EXPORT int core_tone_partials(double f, int harm, double* out) {
  return writePeaks(tonePartials(f, harm ? Timbre::Harm : Timbre::Sine), out);
}

// Sorts the n peaks at inout by frequency in place and writes the merged
// list to out (room for n peaks); returns its length.
ONDALEUM_EXPORT int core_merge_peaks(double* inout, int n, double* out) {
  if (n <= 0) return 0;
  std::span<Peak> list(reinterpret_cast<Peak*>(inout), static_cast<std::size_t>(n));
  return writePeaks(mergePeaks(list), out);
}

ONDALEUM_EXPORT double core_roughness(const double* peaks, int n) { return roughness(peaksAt(peaks, n)); }
ONDALEUM_EXPORT double core_harmony_score(double R, double thw, double her) { return harmonyScore(R, thw, her); }
ONDALEUM_EXPORT int core_harmony_band(double s) { return harmonyBandIndex(s); }
ONDALEUM_EXPORT double core_harmonic_energy_ratio(const double* peaks, int n) {
  return harmonicEnergyRatio(peaksAt(peaks, n));
}
ONDALEUM_EXPORT double core_weighted_tenney(const double* peaks, int n) { return weightedTenney(peaksAt(peaks, n)); }

// db holds n float32 bins; out has room for maxPeaks peaks.
ONDALEUM_EXPORT int core_pick_peaks(const float* db, int n, double binHz, int maxPeaks, double* out) {
  const std::span<const float> bins(db, n > 0 ? static_cast<std::size_t>(n) : 0u);
  return writePeaks(pickPeaks(bins, binHz, maxPeaks), out);
}

// chans: nch pointers to float32 channels of lens[c] samples. The record's
// level and flags go to the text buffer as JSON, its numbers to nums as an
// IntegrityRec. With wantRuns, the flat runs are left in the runs buffer.
ONDALEUM_EXPORT int core_integrity_of(const float* const* chans, const std::uint32_t* lens, int nch, int wantRuns,
                                      double* nums) {
  std::vector<std::span<const float>> channels;
  for (int c = 0; c < nch; ++c) channels.emplace_back(chans[c], lens[c]);
  runs.clear();
  RunCallback onRun;
  if (wantRuns) {
    onRun = [](std::size_t ch, std::size_t start, std::size_t len) {
      using ondaleum::binding::ClipRunRec;
      const std::size_t i = runs.size() / ondaleum::binding::kRecordSize<ClipRunRec>;
      runs.resize(runs.size() + ondaleum::binding::kRecordSize<ClipRunRec>);
      ondaleum::binding::putRecordAt(runs.data(), i,
                                     ClipRunRec{static_cast<double>(ch), static_cast<double>(start), static_cast<double>(len)});
    };
  }
  const Integrity r = integrityOf(channels, onRun);
  ondaleum::binding::putRecord(nums, ondaleum::binding::IntegrityRec{r.peakDb, r.corr, static_cast<double>(r.clipped),
                                                                   static_cast<double>(r.longestRun)});
  std::string o = "{\"level\":";
  jsonString(o, levelText(r.level));
  o += ",\"flags\":[";
  for (std::size_t i = 0; i < r.flags.size(); ++i) {
    if (i) o += ',';
    o += "{\"sev\":";
    jsonString(o, severityText(r.flags[i].sev));
    o += ",\"text\":";
    jsonString(o, r.flags[i].text);
    o += '}';
  }
  o += "]}";
  return textOut(std::move(o));
}

// bytes: the file's bytes from `offset` on; `more` receives where to read on
// from (0: nowhere). Returns the rate, 0 when not known.
ONDALEUM_EXPORT std::uint32_t core_rate_of(const std::uint8_t* bytes, std::uint32_t n, double offset, double* more) {
  const RateProbe p = probeRate(std::span<const std::uint8_t>(bytes, n), static_cast<std::uint64_t>(offset));
  *more = static_cast<double>(p.more);
  return p.rate;
}

// A Scala scale file of n bytes read as the JSON record of scalaJson, left
// in the text buffer.
ONDALEUM_EXPORT int core_read_scala(const std::uint8_t* bytes, std::uint32_t n) {
  return textOut(scalaJson(readScala(std::span<const std::uint8_t>(bytes, n))));
}

// 1 and a RatioRec in out when a ratio lies within ±20 cents, else 0;
// also above an octave.
ONDALEUM_EXPORT int core_simplest_ratio_wide(double r, double* out) {
  return putRatio(simplestRatioWide(r), out);
}

// {"rate":…,"step":…,"recognised":…,"problem":"…"[,"samples":{…}]} of a
// file's first n bytes and its whole size.
ONDALEUM_EXPORT int core_file_header(const std::uint8_t* bytes, std::uint32_t n, double size) {
  const FileHeader h = readHeader(std::span<const std::uint8_t>(bytes, n),
                                  size > 0 ? static_cast<std::uint64_t>(size) : 0);
  std::string o = "{\"rate\":" + std::to_string(h.rate) + ",\"step\":";
  jsonNumber(o, h.step);
  o += h.recognised ? ",\"recognised\":true,\"problem\":" : ",\"recognised\":false,\"problem\":";
  jsonString(o, h.problem);
  const WaveSamples& s = h.samples;
  if (s.frameBytes > 0) {
    o += ",\"samples\":{\"fmtAt\":" + std::to_string(s.fmtAt) + ",\"fmtBytes\":" + std::to_string(s.fmtBytes) +
         ",\"at\":" + std::to_string(s.at) + ",\"bytes\":" + std::to_string(s.bytes) +
         ",\"frameBytes\":" + std::to_string(s.frameBytes) + ",\"channels\":" + std::to_string(s.channels);
    if (s.format != 0) {
      o += ",\"format\":" + std::to_string(s.format) + ",\"bits\":" + std::to_string(s.bits) +
           (s.bigEndian ? ",\"bigEndian\":true" : ",\"bigEndian\":false");
    }
    o += '}';
  }
  const FlacStream& f = h.flac;
  if (f.channels > 0) {
    o += ",\"flac\":{\"infoAt\":" + std::to_string(f.infoAt) + ",\"framesAt\":" + std::to_string(f.framesAt) +
         ",\"more\":" + std::to_string(f.more) + ",\"minBlock\":" + std::to_string(f.minBlock) +
         ",\"maxBlock\":" + std::to_string(f.maxBlock) + ",\"maxFrameBytes\":" + std::to_string(f.maxFrameBytes) +
         ",\"rate\":" + std::to_string(f.rate) + ",\"channels\":" + std::to_string(f.channels) +
         ",\"bits\":" + std::to_string(f.bits) + ",\"total\":" + std::to_string(f.total) + '}';
  }
  o += '}';
  return textOut(o);
}

namespace {
FlacStream flacStream(const double* s) {
  FlacStream f;
  f.minBlock = static_cast<std::uint32_t>(s[0]);
  f.maxBlock = static_cast<std::uint32_t>(s[1]);
  f.rate = static_cast<std::uint32_t>(s[2]);
  f.channels = static_cast<std::uint32_t>(s[3]);
  f.bits = static_cast<std::uint32_t>(s[4]);
  return f;
}
}  // namespace

// The FLAC metadata walk over n bytes read from `offset`, from the block
// header at `at`: out = {framesAt, more}.
ONDALEUM_EXPORT void core_flac_walk(const std::uint8_t* bytes, std::uint32_t n, double offset, double at, double* out) {
  const FlacWalk w = walkFlacMetadata(std::span<const std::uint8_t>(bytes, n), static_cast<std::uint64_t>(offset),
                                      static_cast<std::uint64_t>(at));
  out[0] = static_cast<double>(w.framesAt);
  out[1] = static_cast<double>(w.more);
}

// The first confirmed FLAC frame in n bytes read from `offset`, for the
// stream in io = {minBlock, maxBlock, rate, channels, bits}; 1 and
// io = {at, sample, block} when found, else 0.
ONDALEUM_EXPORT int core_flac_frame(const std::uint8_t* bytes, std::uint32_t n, double offset, double* io) {
  const FlacFrame f = findFlacFrame(std::span<const std::uint8_t>(bytes, n), static_cast<std::uint64_t>(offset),
                                    flacStream(io));
  if (f.block == 0) return 0;
  io[0] = static_cast<double>(f.at);
  io[1] = static_cast<double>(f.sample);
  io[2] = f.block;
  return 1;
}

// A plain Ogg Vorbis stream in the n bytes of the file's start: 1 and
// out = {serial, channels, rate, audioAt}, else 0.
ONDALEUM_EXPORT int core_ogg_vorbis(const std::uint8_t* bytes, std::uint32_t n, double* out) {
  const OggVorbis v = readOggVorbis(std::span<const std::uint8_t>(bytes, n));
  if (v.audioAt == 0) return 0;
  out[0] = v.serial;
  out[1] = v.channels;
  out[2] = v.rate;
  out[3] = static_cast<double>(v.audioAt);
  return 1;
}

// A page of stream `serial` in n bytes read from `offset`: the first one
// chained to the next (last == 0), or the last page ending the bytes
// (last == 1). 1 and out = {at, bytes, granule, sequence, flags}, else 0.
ONDALEUM_EXPORT int core_ogg_page(const std::uint8_t* bytes, std::uint32_t n, double offset, double serial, int last,
                                  double* out) {
  const std::span<const std::uint8_t> b(bytes, n);
  const auto s = static_cast<std::uint32_t>(serial);
  const auto o = static_cast<std::uint64_t>(offset);
  const OggPage p = last != 0 ? lastOggPage(b, o, s) : findOggPage(b, o, s);
  if (p.bytes == 0) return 0;
  out[0] = static_cast<double>(p.at);
  out[1] = p.bytes;
  out[2] = static_cast<double>(p.granule);
  out[3] = p.sequence;
  out[4] = p.flags;
  return 1;
}
