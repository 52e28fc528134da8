/*
 * Builds a Side, the flat per-recording data a comparison uses, from a track result, and
 * round-trips it through a line-based text form. encodeSide writes a magic line, escaped text
 * lines, and space-separated number lines whose lists begin with their count. decodeSide reads the
 * same lines in the same order through Reader, whose ok flag stays false once any line is
 * malformed. The whole side is refused on a bad count, time, range or array length. A field added
 * to Side must be written and read at the same position in both functions.
 */
#include "compare/side.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <type_traits>

#include "core/json_text.hpp"
#include "track/insight.hpp"

namespace ondaleum::compare {

Side sideOf(const track::TrackResult& r, const track::FileFacts& facts) {
  Side s;
  s.record = track::reportJson(facts, r);
  s.file = std::string(facts.file);
  s.duration = r.duration;
  s.peakDb = r.integ.peakDb;
  s.level = std::string(core::levelText(r.integ.level));
  for (const core::Flag& f : r.integ.flags) s.flags.push_back(f.text);
  s.clipped = r.clips.ranges;
  s.clipTruncated = r.clips.truncated;
  s.clippedSamples = static_cast<double>(r.integ.clipped);
  // The verdict labels and the track harmony (its mean) come from one verdict computed with
  // facts.why.
  const track::Verdict v = track::verdict(r, facts.why);
  s.verdictHarmony = v.harmony.label;
  s.verdictIntegrity = v.integrity.label;
  s.harmony = v.mean;
  for (std::size_t i = 0; i < r.sections.size(); ++i) {
    const track::Section& sec = r.sections[i];
    // Sections are lettered by their index through track::letter.
    s.sections.push_back({static_cast<double>(sec.start), sec.end, sec.harmony, track::letter(i), sec.pcs});
  }
  s.secHarmony = r.sec.harmony;
  s.secDb = r.sec.rmsDb;
  s.secClip = r.sec.clip;
  s.profile = r.profile;
  return s;
}

namespace {

constexpr std::string_view kMagic = "ondaleum-side 1";

// One line of text: backslash and line breaks escaped.
void putText(std::string& out, std::string_view t) {
  // Only backslash, \n and \r are escaped, which is enough to keep the value on one line.
  // Reader::text undoes this.
  for (const char c : t) {
    if (c == '\\') {
      out += "\\\\";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else {
      out += c;
    }
  }
  out += '\n';
}

void putNumber(std::string& out, double v, int digits) {
  // Counts and chroma shares are most of a side's numbers: no pow() for each.
  static constexpr double kTens[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,
                                     1e10, 1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18};
  // Whole numbers below 10^digits go through wholeNumber; the clamp keeps the table index within
  // 0..18. Everything else is printed with `digits` significant digits: 17 round-trips a double, 9
  // a float.
  if (v == std::trunc(v) && std::abs(v) < kTens[std::clamp(digits, 0, 18)]) {
    core::wholeNumber(out, v);
    return;
  }
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.*g", digits, v);
  out += buf;
}

template <typename T>
void putNumbers(std::string& out, const std::vector<T>& v, int digits) {
  // The count is written with 17 digits so any size prints whole.
  putNumber(out, static_cast<double>(v.size()), 17);
  for (const T x : v) {
    out += ' ';
    putNumber(out, static_cast<double>(x), digits);
  }
  out += '\n';
}

// Whether x converts to T without leaving T's range: the text comes from the
// page, and a number that does not fit must refuse the side, not wrap.
template <typename T>
bool fits(double x) {
  // For a floating T, NaN and infinities pass, and finite values must lie within max. For an
  // integer T the range is [lowest, max + 1), so 255.9 fits uint8 (the cast truncates) and 256
  // does not. NaN fails because every comparison with it is false.
  if constexpr (std::is_floating_point_v<T>) {
    return !std::isfinite(x) || std::fabs(x) <= static_cast<double>(std::numeric_limits<T>::max());
  } else {
    return x >= static_cast<double>(std::numeric_limits<T>::lowest()) &&
           x < static_cast<double>(std::numeric_limits<T>::max()) + 1.0;
  }
}

class Reader {
 public:
  explicit Reader(std::string_view t) : t_(t) {}
  bool ok() const { return ok_; }

  std::string_view line() {
    // After a failed read, pos_ stays past the end, so every later read fails as well.
    if (pos_ > t_.size()) {
      ok_ = false;
      return {};
    }
    const std::size_t end = t_.find('\n', pos_);
    // The last line must end with a newline, or it counts as missing.
    if (end == std::string_view::npos) {
      ok_ = false;
      pos_ = t_.size() + 1;
      return {};
    }
    const std::string_view l = t_.substr(pos_, end - pos_);
    pos_ = end + 1;
    return l;
  }
  std::string text() {
    const std::string_view l = line();
    std::string out;
    for (std::size_t i = 0; i < l.size(); ++i) {
      // A lone trailing backslash is kept as it is. Any other escaped character stands for itself,
      // so "\\\\" reads back as one backslash.
      if (l[i] != '\\' || i + 1 == l.size()) {
        out += l[i];
        continue;
      }
      const char e = l[++i];
      out += e == 'n' ? '\n' : e == 'r' ? '\r' : e;
    }
    return out;
  }
  // The numbers of one line.
  std::vector<double> numbers() {
    const std::string l(line());
    std::vector<double> out;
    const char* p = l.c_str();
    for (;;) {
      while (*p == ' ') ++p;
      if (*p == '\0') break;
      char* end = nullptr;
      // Text that strtod cannot read as a number fails the whole line.
      const double v = std::strtod(p, &end);
      if (end == p) {
        ok_ = false;
        break;
      }
      out.push_back(v);
      p = end;
    }
    return out;
  }
  // A counted list: its count first.
  std::vector<double> list() {
    std::vector<double> v = numbers();
    // The first number must equal the count of the rest: "3 1 2 3" passes, while an empty line or
    // "2 1" fails.
    if (v.empty() || v[0] != static_cast<double>(v.size() - 1)) {
      ok_ = false;
      return {};
    }
    v.erase(v.begin());
    return v;
  }
  template <typename T>
  std::vector<T> listOf() {
    const std::vector<double> v = list();
    std::vector<T> out;
    out.reserve(v.size());
    for (const double x : v) {
      if (!fits<T>(x)) {
        ok_ = false;
        return {};
      }
      out.push_back(static_cast<T>(x));
    }
    return out;
  }

 private:
  std::string_view t_;
  std::size_t pos_ = 0;
  bool ok_ = true;
};

}  // namespace

std::string encodeSide(const Side& s) {
  std::string o;
  putText(o, kMagic);
  putText(o, s.record);
  putText(o, s.file);
  putText(o, s.level);
  putText(o, s.verdictHarmony);
  putText(o, s.verdictIntegrity);
  // The six head numbers are in a fixed order that decodeSide reads by index.
  putNumbers(o, std::vector<double>{s.duration, s.peakDb, s.harmony, s.clippedSamples, s.clipTruncated ? 1.0 : 0.0,
                                    s.profile.step},
             17);
  // The flag count stands alone, because the flags follow as text lines rather than numbers.
  putNumber(o, static_cast<double>(s.flags.size()), 17);
  o += '\n';
  for (const std::string& f : s.flags) putText(o, f);
  std::vector<double> ranges;
  for (const track::ClipRange& c : s.clipped) {
    // Each clip range is flattened into four numbers; decodeSide requires a multiple of four.
    ranges.insert(ranges.end(), {c.start, c.end, static_cast<double>(c.runs), static_cast<double>(c.longest)});
  }
  putNumbers(o, ranges, 17);
  putNumber(o, static_cast<double>(s.sections.size()), 17);
  o += '\n';
  for (const SideSection& sec : s.sections) {
    putText(o, sec.letter);
    std::vector<double> v{sec.start, sec.end, sec.harmony};
    // Each section line is start, end, harmony, then its pitch classes.
    for (const int pc : sec.pcs) v.push_back(pc);
    putNumbers(o, v, 17);
  }
  putNumbers(o, s.secHarmony, 9);
  putNumbers(o, s.secDb, 9);
  putNumbers(o, s.secClip, 10);
  putNumbers(o, s.profile.db, 9);
  // Chroma values are uint8, so three digits print each one whole.
  putNumbers(o, s.profile.chroma, 3);
  return o;
}

std::optional<Side> decodeSide(std::string_view text) {
  Reader in(text);
  if (in.text() != kMagic) return std::nullopt;
  Side s;
  s.record = in.text();
  s.file = in.text();
  s.level = in.text();
  s.verdictHarmony = in.text();
  s.verdictIntegrity = in.text();
  const std::vector<double> head = in.list();
  if (head.size() != 6) return std::nullopt;
  s.duration = head[0];
  s.peakDb = head[1];
  s.harmony = head[2];
  s.clippedSamples = head[3];
  s.clipTruncated = head[4] != 0;
  s.profile.step = head[5];
  // Times index the per-second arrays: a side whose times could not come
  // from a scan is refused rather than read.
  const auto time = [](double t) { return std::isfinite(t) && t >= 0 && t <= 1e9; };
  if (!time(s.duration) || !time(s.profile.step)) return std::nullopt;
  // A frame is at least a sample long, and no scan takes a million samples
  // a second; finer steps only overflow the frame counts they divide.
  if (s.profile.step > 0 && s.profile.step < 1e-6) return std::nullopt;
  const std::vector<double> nf = in.numbers();
  if (nf.size() != 1 || !(nf[0] >= 0) || nf[0] > 1e6) return std::nullopt;
  // The loop stops once the reader fails, so a large count on short text ends quickly; ok is
  // checked at the end.
  for (std::size_t i = 0; i < static_cast<std::size_t>(nf[0]) && in.ok(); ++i) s.flags.push_back(in.text());
  const std::vector<double> ranges = in.list();
  if (ranges.size() % 4 != 0) return std::nullopt;
  for (std::size_t i = 0; i < ranges.size(); i += 4) {
    if (!time(ranges[i]) || !time(ranges[i + 1]) || !fits<std::uint32_t>(ranges[i + 2]) ||
        !fits<std::uint32_t>(ranges[i + 3])) {
      return std::nullopt;
    }
    s.clipped.push_back({ranges[i], ranges[i + 1], static_cast<std::size_t>(ranges[i + 2]),
                         static_cast<std::size_t>(ranges[i + 3])});
  }
  const std::vector<double> ns = in.numbers();
  if (ns.size() != 1 || !(ns[0] >= 0) || ns[0] > 1e6) return std::nullopt;
  for (std::size_t i = 0; i < static_cast<std::size_t>(ns[0]) && in.ok(); ++i) {
    SideSection sec;
    sec.letter = in.text();
    const std::vector<double> v = in.list();
    // A section needs at least start, end and harmony.
    if (v.size() < 3) return std::nullopt;
    // Times must be finite, within 0..1e9, and not run backwards.
    if (!time(v[0]) || !time(v[1]) || v[1] < v[0]) return std::nullopt;
    sec.start = v[0];
    sec.end = v[1];
    sec.harmony = v[2];
    for (std::size_t k = 3; k < v.size(); ++k) {
      // Pitch classes must lie in 0..11; NaN fails the negated test.
      if (!(v[k] >= 0 && v[k] < 12)) return std::nullopt;
      sec.pcs.push_back(static_cast<int>(v[k]));
    }
    s.sections.push_back(std::move(sec));
  }
  s.secHarmony = in.listOf<float>();
  s.secDb = in.listOf<float>();
  s.secClip = in.listOf<std::uint32_t>();
  s.profile.db = in.listOf<float>();
  s.profile.chroma = in.listOf<std::uint8_t>();
  // There must be twelve chroma shares per frame level, and the per-second arrays must have equal
  // lengths.
  if (!in.ok() || s.profile.chroma.size() != 12 * s.profile.db.size() || s.secDb.size() != s.secHarmony.size() ||
      s.secClip.size() != s.secHarmony.size()) {
    return std::nullopt;
  }
  return s;
}

}  // namespace ondaleum::compare
