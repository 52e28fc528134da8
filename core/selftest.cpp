#include "core/selftest.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <string_view>

#include "core/consonance.hpp"
#include "core/format.hpp"
#include "core/interval.hpp"
#include "core/live.hpp"

namespace ondaleum::core {
namespace {

// Raised-cosine fades at both ends keep the start and stop from splashing
// over the spectrum; 20 ms is gone long before the measurement.
constexpr double kFadeS = 0.02;

enum class Kind { Sine440, Fifth440, JustC4, TetC4, Clipped, Inverted, Silence, Missing, BetweenBins, Quiet };

struct Case {
  Kind kind;
  const char* name;
};

constexpr Case kCases[] = {
    {Kind::Sine440, "440 Hz sine"},
    {Kind::Fifth440, "440 + 660 Hz"},
    {Kind::JustC4, "Just fifth on C4"},
    {Kind::TetC4, "12-TET fifth on C4"},
    {Kind::Clipped, "Sine clipped at ±0.5"},
    {Kind::Inverted, "Left and right inverted"},
    {Kind::Silence, "Silence"},
    {Kind::Missing, "Missing fundamental (400, 600, 800 Hz)"},
    {Kind::BetweenBins, "Tone halfway between two bins"},
    {Kind::Quiet, "440 Hz at −60 dBFS"},
};
constexpr int kCount = static_cast<int>(std::size(kCases));

// Every case's pitches are built on A4 = 440 Hz, whatever the lab's reference.
constexpr double kA4 = 440;

// The tone halfway between two analyser bins: bin k + ½ nearest 1 kHz.
double betweenBinsHz(double binHz) {
  return (std::round(1000 / binHz) + 0.5) * binHz;
}

// The Interval Lab's pair on C4 with sine timbre, as its own analysis computes it.
struct LabPair {
  double f1, f2, harmony;
};
LabPair labFifth(Tuning tuning) {
  const double f1 = midiHz(60, kA4);
  const double f2 = intervalHz(f1, "P5", tuning);
  std::vector<Peak> all = tonePartials(f1, Timbre::Sine);
  for (const Peak& p : tonePartials(f2, Timbre::Sine)) all.push_back(p);
  const std::vector<Peak> peaks = mergePeaks(all);
  const double R = roughness(peaks);
  double thw = TH_MAX;
  if (tuning == Tuning::Just) {
    thw = std::log2(3.0 * 2.0);
  } else if (const auto r = simplestRatio(f2 / f1)) {
    thw = r->th;
  }
  return {f1, f2, harmonyScore(R, thw, 1)};
}

// Partials (f, amplitude) of each case; the clip and the inversion come after.
std::vector<Peak> partials(Kind k, double binHz) {
  switch (k) {
    case Kind::Sine440: return {{440, 0.5}};
    case Kind::Fifth440: return {{440, 0.3}, {660, 0.3}};
    case Kind::JustC4: {
      const LabPair l = labFifth(Tuning::Just);
      return {{l.f1, 0.3}, {l.f2, 0.3}};
    }
    case Kind::TetC4: {
      const LabPair l = labFifth(Tuning::Tet);
      return {{l.f1, 0.3}, {l.f2, 0.3}};
    }
    case Kind::Clipped: return {{440, 1.0}};
    case Kind::Inverted: return {{440, 0.5}};
    case Kind::Silence: return {};
    // Harmonics 2, 3, 4 of 200 Hz with amplitude 0.8/n: the strongest is 400 Hz.
    case Kind::Missing: return {{400, 0.4}, {600, 0.8 / 3}, {800, 0.2}};
    case Kind::BetweenBins: return {{betweenBinsHz(binHz), 0.5}};
    case Kind::Quiet: return {{440, 0.001}};
  }
  return {};
}

// Typographic minus, as every expected value is written.
std::string fixed(double x, int digits) {
  std::string s = toFixed(x, digits);
  if (!s.empty() && s[0] == '-') s.replace(0, 1, "−");
  return s;
}

std::string hz(double f) { return fixed(f, 1) + " Hz"; }

std::string names(const std::vector<int>& pcs) {
  std::string s;
  for (int pc : pcs) {
    if (!s.empty()) s += " · ";
    s += (pc >= 0 && pc < 12) ? std::string(NOTE[static_cast<std::size_t>(pc)]) : "?";
  }
  return s.empty() ? "none" : s;
}

std::string ratioText(const SelfTestMeasured& m) {
  return m.hasRatio ? std::to_string(m.p) + ":" + std::to_string(m.q) : "none";
}

std::string beatText(double b) { return b > 0 ? toFixed(b, 2) + " Hz" : "≈ 0 Hz"; }

bool hasFlag(const SelfTestMeasured& m, std::string_view part) {
  return std::any_of(m.flags.begin(), m.flags.end(), [&](const std::string& f) { return f.find(part) != std::string::npos; });
}

struct Rows {
  std::vector<SelfTestRow> v;
  double binHz, shift;

  // The pitch classes, as a set: order and strength do not matter.
  void classes(const SelfTestMeasured& m, std::vector<int> want) {
    std::vector<int> got = m.pcs;
    std::sort(got.begin(), got.end());
    std::vector<int> sorted = want;
    std::sort(sorted.begin(), sorted.end());
    v.push_back({"Pitch classes", names(want), names(m.pcs), "exactly", m.sound && got == sorted});
  }
  void freq(const char* what, double got, double want, double tol, const std::string& tolText) {
    want *= shift;
    v.push_back({what, hz(want), got > 0 ? hz(got) : "none", tolText, got > 0 && std::abs(got - want) <= tol});
  }
  void halfBin(const char* what, double got, double want) {
    freq(what, got, want, binHz / 2, "± ½ bin (" + toFixed(binHz / 2, 2) + " Hz)");
  }
  void ratio(const SelfTestMeasured& m, int p, int q) {
    v.push_back({"Ratio", std::to_string(p) + ":" + std::to_string(q), ratioText(m), "exactly",
                 m.hasRatio && m.p == p && m.q == q});
  }
  void noBeat(const SelfTestMeasured& m) {
    v.push_back({"Beat", "≈ 0 Hz", beatText(m.beatHz), "below the peaks' error", m.sound && m.beatHz == 0});
  }
  void level(const SelfTestMeasured& m, const char* want) {
    v.push_back({"Integrity", want, m.level.empty() ? "none" : m.level, "exactly", m.level == want});
  }
  void flag(const SelfTestMeasured& m, const char* what, std::string_view part) {
    const bool found = hasFlag(m, part);
    v.push_back({what, "found", found ? "found" : "not found", "exactly", found});
  }
};

}  // namespace

int selfTestCaseCount() { return kCount; }

std::string selfTestCaseName(int i) { return i >= 0 && i < kCount ? kCases[i].name : ""; }

std::vector<std::vector<float>> selfTestSignal(int i, double rate, double binHz) {
  const auto n = static_cast<std::size_t>(std::lround(kSelfTestSeconds * rate));
  std::vector<std::vector<float>> out(2, std::vector<float>(n, 0.0f));
  if (i < 0 || i >= kCount || !(rate > 0)) return out;
  const Kind k = kCases[i].kind;
  const std::vector<Peak> ps = partials(k, binHz);
  const double fadeN = kFadeS * rate;
  for (std::size_t s = 0; s < n; ++s) {
    const double t = static_cast<double>(s) / rate;
    double x = 0;
    for (const Peak& p : ps) x += p.a * std::sin(2 * std::numbers::pi * p.f * t);
    const double edge = std::min(static_cast<double>(s), static_cast<double>(n - 1 - s));
    if (edge < fadeN) x *= 0.5 - 0.5 * std::cos(std::numbers::pi * edge / fadeN);
    if (k == Kind::Clipped) x = std::clamp(x, -0.5, 0.5);
    out[0][s] = static_cast<float>(x);
    out[1][s] = static_cast<float>(k == Kind::Inverted ? -x : x);
  }
  return out;
}

std::vector<std::uint8_t> floatWav(const std::vector<std::vector<float>>& channels, std::uint32_t rate) {
  const auto nch = static_cast<std::uint32_t>(channels.size());
  const std::size_t frames = channels.empty() ? 0 : channels[0].size();
  const auto data = static_cast<std::uint32_t>(frames * nch * 4);
  std::vector<std::uint8_t> out;
  out.reserve(44 + data);
  auto u32 = [&](std::uint32_t v) { for (int b = 0; b < 4; ++b) out.push_back(static_cast<std::uint8_t>(v >> (8 * b))); };
  auto u16 = [&](std::uint32_t v) { for (int b = 0; b < 2; ++b) out.push_back(static_cast<std::uint8_t>(v >> (8 * b))); };
  auto tag = [&](const char* t) { for (int b = 0; b < 4; ++b) out.push_back(static_cast<std::uint8_t>(t[b])); };
  tag("RIFF");
  u32(36 + data);
  tag("WAVE");
  tag("fmt ");
  u32(16);
  u16(3);  // WAVE_FORMAT_IEEE_FLOAT
  u16(nch);
  u32(rate);
  u32(rate * nch * 4);
  u16(nch * 4);
  u16(32);
  tag("data");
  u32(data);
  for (std::size_t s = 0; s < frames; ++s) {
    for (const auto& ch : channels) {
      std::uint32_t bits = 0;
      std::memcpy(&bits, &ch[s], 4);
      u32(bits);
    }
  }
  return out;
}

std::vector<SelfTestRow> selfTestJudge(int i, const SelfTestMeasured& m, double binHz, double a4, double shiftCents) {
  Rows r{{}, binHz, std::exp2(shiftCents / 1200)};
  if (i < 0 || i >= kCount) return {};
  // The classes below are named at A4 = 440 Hz; another reference renames them.
  const auto pc = [&](double f) { return pcOf(f, a4); };
  switch (kCases[i].kind) {
    case Kind::Sine440:
      r.classes(m, {pc(440)});
      r.halfBin("f1", m.f1, 440);
      r.ratio(m, 1, 1);
      r.noBeat(m);
      r.level(m, "Clean");
      break;
    case Kind::Fifth440:
      r.classes(m, {pc(440), pc(660)});
      r.halfBin("f1", m.f1, 440);
      r.halfBin("f2", m.f2, 660);
      r.ratio(m, 3, 2);
      break;
    case Kind::JustC4:
    case Kind::TetC4: {
      const LabPair l = labFifth(kCases[i].kind == Kind::JustC4 ? Tuning::Just : Tuning::Tet);
      r.ratio(m, 3, 2);
      // The lab scores its pair with her = 1 and the ratio's own height; the
      // live analysis estimates both from the spectrum, so allow 3 points.
      r.v.push_back({"Harmony", toFixed(l.harmony, 1), m.sound ? toFixed(m.harmony, 1) : "none", "± 3",
                     m.sound && std::abs(m.harmony - l.harmony) <= 3});
      break;
    }
    case Kind::Clipped:
      r.flag(m, "Clipping", "clipping:");
      r.level(m, "Distorted");
      break;
    case Kind::Inverted:
      r.flag(m, "Phase problem", "(phase problem)");
      break;
    case Kind::Silence:
      r.v.push_back({"Track", "Silence", m.insight.empty() ? "none" : m.insight, "exactly", m.insight == "Silence"});
      break;
    case Kind::Missing:
      // Worked by hand: 400 and 800 Hz are both G, 600 Hz is D. G holds
      // 0.4² + 0.2² = 0.20 of the energy, D 0.267² = 0.071 (36 % of G's, above
      // the 15 % cut), so the classes are G and D. The pair is the strongest
      // peak of each: 400 Hz (louder than 800) and 600 Hz, so f1 = 400,
      // f2 = 600, ratio 3:2. An octave error would give f1 = 200 or 800.
      r.classes(m, {pc(400), pc(600)});
      r.halfBin("f1", m.f1, 400);
      r.halfBin("f2", m.f2, 600);
      r.ratio(m, 3, 2);
      break;
    case Kind::BetweenBins: {
      // Halfway between bins the parabola through the two equal bins peaks
      // exactly between them; the interpolation is stated to 0.01 bin.
      const double f = betweenBinsHz(binHz);
      r.freq("f1", m.f1, f, 0.01 * binHz, "± 0.01 bin (" + toFixed(0.01 * binHz, 3) + " Hz)");
      break;
    }
    case Kind::Quiet:
      r.classes(m, {pc(440)});
      r.v.push_back({"Level", "−60.0 dBFS", fixed(m.peakDb, 1) + " dBFS", "± 0.5 dB", std::abs(m.peakDb + 60) <= 0.5});
      break;
  }
  return r.v;
}

std::string selfTestSummary(int passed, int total) {
  const int failed = total - passed;
  if (failed <= 0) return "All " + std::to_string(total) + " cases passed.";
  return std::to_string(failed) + " of " + std::to_string(total) + (total == 1 ? " case" : " cases") + " failed.";
}

void selfTestTakeLive(const LiveFrame& r, SelfTestMeasured& m) {
  m.sound = r.sound;
  if (!r.sound) return;
  for (const auto& p : r.pcs) m.pcs.push_back(p.pc);
  m.f1 = r.f1;
  m.f2 = r.f2;
  m.hasRatio = r.ratio.has_value();
  if (r.ratio) {
    m.p = r.ratio->p;
    m.q = r.ratio->q;
  }
  m.beatHz = r.beatHz;
  m.harmony = r.harmony;
}

}  // namespace ondaleum::core
