/*
 * Turns a finished whole-track result into display text. Small formatters (half-up rounding, digit
 * grouping with no-break spaces, true minus signs, kHz, m:ss) feed the per-second descriptions,
 * table rows, summary texts, verdict, section cards and announcements. Per-second data comes from
 * the SecondRecord arrays, each read behind a bounds check, with four pitch-class slots per
 * second. describe() is shared by tableRow and by the verdict's moment chips, and
 * monoCancellation() switches several texts to warnings. No state is kept between calls beyond the
 * constant strings.
 */
#include "track/insight.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "core/consonance.hpp"
#include "core/format.hpp"
#include "core/round.hpp"

namespace ondaleum::track {
namespace {

// No-break space, used between digit groups and before "%", so a number never wraps across lines.
constexpr const char* kNbsp = "\u00a0";
// Marks a second with no harmony score; describe() falls back to it when k is past the end of the
// record.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Non-finite values print as "NaN". A rounded -0.0 is turned into 0.0 because "%.0f" would print
// "-0".
std::string roundText(double v) {
  if (!std::isfinite(v)) return "NaN";
  const double r = core::roundHalfUp(v);
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.0f", r == 0 ? 0.0 : r);
  return buf;
}

// The flag's text with its first letter capitalised and a full stop.
std::string sentence(std::string_view text) {
  std::string s(text);
  // Only an ASCII lowercase first letter is raised. Text that opens with any other character keeps
  // it, and empty text gives just ".".
  if (!s.empty() && s[0] >= 'a' && s[0] <= 'z') s[0] = static_cast<char>(s[0] - 'a' + 'A');
  return s + ".";
}

// The double modulo keeps the index in 0..11 for any int: -1 gives 11 and 13 gives 1.
std::string pcName(int pc) { return std::string(core::NOTE[static_cast<std::size_t>(((pc % 12) + 12) % 12)]); }

}  // namespace

// verdict() uses this for a lossy file unless `why` is "resampled", which selects
// VERDICT_RESAMPLED.
const char* const VERDICT_LOSSY =
    "Lossy file (MP3, AAC, OGG…): the codec rounds off the flat tops of clipped peaks, so clipping cannot be "
    "measured exactly here.";
const char* const VERDICT_RESAMPLED =
    "The file could not be decoded again at its own sample rate, and resampling smooths flat tops away, so clipping "
    "may be missed.";
const char* const VERDICT_METHOD =
    "Harmony is a heuristic: roughness between partials, how simple the strongest pitch ratios are, and how "
    "harmonic the spectrum is. “Tense” is not “bad”: plenty of good music lives there. “Distorted” is used only for "
    "signal problems such as clipping.";

// The 1e-6 nudges absorb float error at whole seconds. Ceil of 61.0000001 becomes ceil(60.9999991)
// = 61, giving "1:01" rather than "1:02". Floor of 59.9999999 becomes 60, giving "1:00".
std::string mmss(double t, Mmss how) {
  double s = 0;
  switch (how) {
    case Mmss::Floor: s = std::floor(t + 1e-6); break;
    case Mmss::Round: s = core::roundHalfUp(t + 1e-6); break;
    case Mmss::Ceil: s = std::ceil(t - 1e-6); break;
  }
  // Written as !(s > 0) so a NaN time becomes 0 as well as a negative one.
  if (!(s > 0)) s = 0;
  const auto whole = static_cast<long long>(s);
  char buf[48];
  // Minutes are not wrapped into hours: 3725 s reads "62:05".
  std::snprintf(buf, sizeof buf, "%lld:%02lld", whole / 60, whole % 60);
  return buf;
}

std::string group(double n) {
  // The value is rounded first, so grouping works on the digits roundText produces.
  std::string digits = roundText(n);
  std::string sign;
  if (!digits.empty() && digits[0] == '-') {
    sign = "-";
    digits.erase(0, 1);
  }
  // roundText's "NaN" is passed through rather than grouped.
  if (digits == "NaN") return digits;
  std::string out;
  const std::size_t len = digits.size();
  for (std::size_t i = 0; i < len; ++i) {
    // A separator goes before each digit that has a multiple of three digits after it. For seven
    // digits that is at i = 1 and i = 4, so 1234567 becomes "1 234 567".
    if (i > 0 && (len - i) % 3 == 0) out += kNbsp;
    out += digits[i];
  }
  return sign + out;
}

// Takes a fraction rather than a percentage: 0.256 becomes "26 %".
std::string pct(double v) { return roundText(100 * v) + kNbsp + "%"; }

std::string num(double v) {
  std::string s = roundText(v);
  // A leading hyphen is swapped for U+2212, the typographic minus.
  if (!s.empty() && s[0] == '-') s.replace(0, 1, "\u2212");
  return s;
}

std::string khz(double rate) {
  std::string s = core::toFixed(rate / 1000, 1);
  // Drops a trailing ".0": 48000 gives "48", while 44100 stays "44.1". The size guard keeps a lone
  // ".0" intact.
  if (s.size() > 2 && s.ends_with(".0")) s.resize(s.size() - 2);
  return s;
}

// Wraps after Z: index 26 gives "A" again.
std::string letter(std::size_t i) { return std::string(1, static_cast<char>('A' + i % 26)); }

std::string noteOf(double f, double a4) {
  // MIDI note number with A4 = 69, so twice a4 gives 81. A zero, negative or NaN frequency makes m
  // non-finite and returns "".
  const double m = core::roundHalfUp(69 + 12 * std::log2(f / a4));
  if (!std::isfinite(m)) return "";
  return core::noteName(static_cast<int>(m));
}

// Returns the first entry in core::INTERVALS whose semis is set and matches. Entries without semis
// are skipped, and nullptr means no match.
const core::Interval* ivOf(int semis) {
  for (const core::Interval& iv : core::INTERVALS) {
    if (iv.semis && *iv.semis == semis) return &iv;
  }
  return nullptr;
}

std::vector<PitchEntry> byPitch(const std::vector<int>& pcs, const std::vector<double>& pf) {
  std::vector<PitchEntry> out;
  // A pitch class without a matching frequency gets 0, which byPitch treats as "unknown" and never
  // moves by frequency.
  for (std::size_t i = 0; i < pcs.size(); ++i) out.push_back({pcs[i], i < pf.size() ? pf[i] : 0});
  // Insertion sort: an entry moves before an earlier one only when both
  // have frequencies and its own is lower.
  const auto below = [](const PitchEntry& a, const PitchEntry& b) { return a.f > 0 && b.f > 0 && a.f < b.f; };
  for (std::size_t i = 1; i < out.size(); ++i) {
    for (std::size_t j = i; j > 0 && below(out[j], out[j - 1]); --j) std::swap(out[j], out[j - 1]);
  }
  return out;
}

// With other than two entries, only pitch-class names are given, space-separated; none gives "".
std::string ivText(const std::vector<int>& pcs, const std::vector<double>& pf) {
  const std::vector<PitchEntry> e = byPitch(pcs, pf);
  if (e.size() != 2) {
    std::string out;
    for (std::size_t i = 0; i < e.size(); ++i) {
      if (i) out += " ";
      out += pcName(e[i].pc);
    }
    return out;
  }
  const bool both = e[0].f > 0 && e[1].f > 0;
  const PitchEntry* lo = &e[0];
  const PitchEntry* hi = &e[1];
  // Orders the pair by frequency when both are known, otherwise by pitch-class number. This
  // ordering decides which way the interval is measured.
  if (both ? e[1].f < e[0].f : e[1].pc < e[0].pc) std::swap(lo, hi);
  // Upward distance mod 12 from lo to hi. For lo = 9 and hi = 0: (0 − 9) % 12 = −9, then +12 gives
  // 3 semitones.
  const core::Interval* iv = ivOf(((hi->pc - lo->pc) % 12 + 12) % 12);
  std::string out = pcName(lo->pc);
  out += "–";
  out += pcName(hi->pc);
  out += " (";
  out += iv ? std::string(iv->id) : std::string("?");
  if (both) {
    // Appended only when both frequencies are known and simplestRatio yields a value for the
    // octave-folded ratio.
    if (const auto sr = core::simplestRatio(core::foldOctave(hi->f / lo->f))) {
      out += " " + std::to_string(sr->p) + ":" + std::to_string(sr->q);
    }
  }
  return out + ")";
}

std::string pairText(double lo, double hi, double a4) {
  // Also rejects NaN, since every comparison with it is false.
  if (!(lo > 0 && lo < hi)) return "";
  const std::string a = noteOf(lo, a4), b = noteOf(hi, a4);
  const double semis = core::roundHalfUp(12 * std::log2(hi / lo));
  // Two peaks that share a note name, or round to 0 semitones, are reported by their gap in Hz.
  // 440 and 445 Hz are about 0.2 semitones apart, round to 0, and give "(5.0 Hz apart)".
  if (a == b || semis == 0) return a + " (" + core::toFixed(hi - lo, 1) + " Hz apart)";
  // The finiteness and size checks keep the cast to int in range.
  const core::Interval* iv = std::isfinite(semis) && std::abs(semis) < 1000 ? ivOf(static_cast<int>(semis)) : nullptr;
  if (!iv) return a + "–" + b;
  std::string name(iv->name);
  // Lowercases only ASCII capitals in the interval name.
  for (char& c : name) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return a + "–" + b + " " + name;
}

// A second past the end of any array gets neutral values: NaN harmony (ok false), no pitches,
// share 0 and clip 0.
SecondText describe(const TrackResult& r, std::size_t k) {
  SecondText d;
  const SecondRecord& s = r.sec;
  d.h = k < s.harmony.size() ? s.harmony[k] : kNaN;
  d.ok = !std::isnan(d.h);
  if (d.ok) d.band = std::string(core::harmonyBand(d.h).label);
  // Second k owns slots 4k..4k+3. Reading stops at the first negative slot, which marks no more
  // pitches, or at the end of pc.
  for (std::size_t j = 0; j < 4 && 4 * k + j < s.pc.size() && s.pc[4 * k + j] >= 0; ++j) {
    d.pcs.push_back(s.pc[4 * k + j]);
    d.pf.push_back(4 * k + j < s.pf.size() ? s.pf[4 * k + j] : 0);
  }
  d.iv = ivText(d.pcs, d.pf);
  d.share = k < s.rShare.size() ? s.rShare[k] : 0;
  // A roughest pair is only given for a scored second whose share of roughness is positive.
  if (d.ok && d.share > 0 && k < s.rLo.size() && k < s.rHi.size()) d.pair = pairText(s.rLo[k], s.rHi[k], r.a4);
  d.clip = k < s.clip.size() ? s.clip[k] : 0;
  return d;
}

std::string sectionNotes(const Section& s, double a4) {
  std::vector<double> pf(s.pf.begin(), s.pf.end());
  const std::vector<PitchEntry> e = byPitch(s.pcs, pf);
  std::string out;
  for (std::size_t i = 0; i < e.size(); ++i) {
    {
      if (i) out += " · ";
      // A pitch with a known frequency is named with its octave through noteOf, otherwise only by
      // its class.
      out += (e[i].f > 0 ? noteOf(e[i].f, a4) : pcName(e[i].pc));
    }
  }
  if (e.size() == 2) {
    // Unlike ivText, the interval is measured from e[0] to e[1] in byPitch order, without
    // reordering the pair.
    if (const core::Interval* iv = ivOf(((e[1].pc - e[0].pc) % 12 + 12) % 12)) out += " · " + std::string(iv->id);
  }
  return out;
}

std::string sectionBand(const Section& s) {
  // A NaN section harmony means nothing in the section was scored.
  return std::isnan(s.harmony) ? "Silent" : std::string(core::harmonyBand(s.harmony).label);
}

TableRow tableRow(const TrackResult& r, std::size_t k, bool plainNumbers) {
  const SecondText d = describe(r, k);
  TableRow row;
  row.time = mmss(static_cast<double>(k));
  row.harmony = d.ok ? roundText(d.h) : "–";
  row.band = d.ok ? d.band : "Silent";
  std::string names;
  const std::vector<PitchEntry> e = byPitch(d.pcs, d.pf);
  for (std::size_t i = 0; i < e.size(); ++i) {
    {
      if (i) names += " ";
      names += (e[i].f > 0 ? noteOf(e[i].f, r.a4) : pcName(e[i].pc));
    }
  }
  std::string inner;
  if (d.pcs.size() == 2) {
    // Reuses the bracketed part of ivText, the interval id and any p:q ratio, only when there are
    // exactly two pitches.
    const auto open = d.iv.find('('), close = d.iv.rfind(')');
    if (open != std::string::npos && close != std::string::npos && close > open) inner = d.iv.substr(open + 1, close - open - 1);
  }
  row.pitches = names;
  if (!inner.empty()) {
    if (!row.pitches.empty()) row.pitches += " · ";
    row.pitches += inner;
  }
  if (row.pitches.empty()) row.pitches = "–";
  row.pair = d.pair.empty() ? "–" : d.pair + " (" + pct(d.share) + ")";
  // plainNumbers gives bare digits; otherwise the count is grouped with no-break spaces.
  row.clipped = plainNumbers ? std::to_string(d.clip) : group(d.clip);
  return row;
}

// Multichannel audio whose mono mix has lost this much, with monoLoss under 0.1, is treated as
// cancelling. That replaces the energy label, response and feelings texts with warnings.
bool monoCancellation(const TrackResult& r) { return r.channels > 1 && r.monoLoss < 0.1; }

InsightTexts insightTexts(const TrackResult& r, std::string_view label, bool finished) {
  const vibe::TrackSummary& v = r.insight;
  const vibe::TrackFeatureMeans& f = v.features;
  const bool cancel = monoCancellation(r);
  InsightTexts t;
  t.status = finished ? "Playback finished" : "Whole-track result";
  t.scope = (label.empty() ? std::string("Your track") : std::string(label)) +
            " · Calculated from the complete recording, including passages you skip.";
  const bool harmonyFinite = v.harmonyScore && std::isfinite(*v.harmonyScore);
  t.harmonyScore = harmonyFinite ? roundText(*v.harmonyScore) : "–";
  t.harmonyLabel = harmonyFinite ? std::string(core::harmonyBand(*v.harmonyScore).label)
                   : v.silent    ? "No sounding audio to score"
                                 : "No audio above the harmony threshold";
  t.energyScore = v.score ? std::to_string(*v.score) : "–";
  t.energyLabel = cancel ? "Quiet mono mix · see evidence" : v.label;
  t.integrityLabel = std::string(core::levelText(r.integ.level));
  t.integrityNote = "No recording issues detected.";
  // Only the first flag above Info severity becomes the note; later flags are left to verdict().
  for (const core::Flag& flag : r.integ.flags) {
    if (flag.sev != core::Severity::Info) {
      t.integrityNote = sentence(flag.text);
      break;
    }
  }
  // Appended even to "No recording issues detected."
  if (!r.lossless) t.integrityNote += " Exact clipping check unavailable.";
  t.responseLabel = cancel ? "Listening response is uncertain" : v.arousal;
  if (cancel) {
    t.feelings = "The channels largely cancel in the mono analysis; these cues cannot represent what you hear in stereo.";
  } else if (!v.emotions.empty()) {
    for (std::size_t i = 0; i < v.emotions.size(); ++i) {
      if (i) t.feelings += " · ";
      t.feelings += v.emotions[i];
    }
  } else {
    t.feelings = v.silent ? "No feeling estimate for silence." : "No feeling estimate available.";
  }
  t.responseReason = cancel ? "Keep the recording's channel-phase warning in mind when reading its scores." : v.reason;
  // A −∞ RMS is digital silence and gets its own text; an absent or NaN value reads "Unavailable".
  if (f.rmsDb && std::isinf(*f.rmsDb) && *f.rmsDb < 0) {
    t.rms = "\u2212∞ dBFS";
  } else if (f.rmsDb && std::isfinite(*f.rmsDb)) {
    t.rms = core::toFixed(*f.rmsDb, 1) + " dBFS";
  } else {
    t.rms = "Unavailable";
  }
  const bool sounding = v.soundingSeconds > 0;
  // Spectral cues are shown only when some second sounded, since they average sounding frames.
  t.centroid = sounding && std::isfinite(f.centroidHz) ? roundText(f.centroidHz) + " Hz" : "–";
  t.bass = sounding && std::isfinite(f.bassPercent) ? core::toFixed(f.bassPercent, 0) + "%" : "–";
  t.flux = sounding && std::isfinite(f.flux) ? core::toFixed(100 * f.flux, 1) + "%" : "–";
  const vibe::TimeShares& s = v.timeShares;
  t.shares = "Low " + pct(s.low) + " · Moderate " + pct(s.balanced) + " · High " + pct(s.high) + " · Silent " +
             pct(s.silent);
  if (s.unavailable > 0) t.shares += " · Unavailable " + pct(s.unavailable);
  t.coverage = pct(v.harmonyCoverage) + " of the track has scored harmony";
  t.caution =
      "Energy averages calibrated audio cues over time, including silence. Spectral evidence averages sounding "
      "frames. Spectral change depends on the scan's frame spacing; it is separate from tempo. Harmony and recording "
      "integrity describe different properties.";
  return t;
}

namespace {

// A level outside the three named cases still gets a pill, with levelText and the "good" tone.
Pill integrityPill(core::Level level) {
  switch (level) {
    case core::Level::Clean: return {"✓", "Clean", "good"};
    case core::Level::MinorIssues: return {"!", "Minor issues", "warn"};
    case core::Level::Distorted: return {"✕", "Distorted", "bad"};
  }
  return {"✓", std::string(core::levelText(level)), "good"};
}

// A run of W seconds starting at second a: m is the mean of its scored seconds, and lowest/highest
// are the indices of its extreme scored seconds.
struct Window {
  std::size_t a = 0;
  double m = 0;
  std::size_t lowest = 0, highest = 0;
};

// Moments of the verdict: greedily up to three windows whose starts lie at
// least 5 s from every window already taken.
std::vector<Window> pickMoments(std::vector<Window> list) {
  std::vector<Window> taken;
  for (const Window& w : list) {
    // The input is taken in its given order, so callers sort by preference first.
    if (taken.size() >= 3) break;
    bool far = true;
    for (const Window& t : taken) {
      const double gap = std::abs(static_cast<double>(w.a) - static_cast<double>(t.a));
      // Starts closer than 5 s to a taken window reject the candidate, so moments are at least 5 s
      // apart.
      if (gap < 5) far = false;
    }
    if (far) taken.push_back(w);
  }
  return taken;
}

}  // namespace

Verdict verdict(const TrackResult& r, std::string_view why) {
  Verdict v;
  const SecondRecord& sec = r.sec;
  const std::size_t T = sec.harmony.size();
  double sw = 0, swh = 0, lo = std::numeric_limits<double>::infinity(), hi = -lo;
  std::size_t tense = 0, calm = 0;
  for (std::size_t k = 0; k < T; ++k) {
    const double h = sec.harmony[k];
    if (std::isnan(h)) continue;
    ++v.scored;
    // Power weight from the second's RMS decibels. A second at −20 dB weighs 0.01 against 1 at 0
    // dB, so loud passages dominate the mean.
    const double w = std::pow(10.0, static_cast<double>(sec.rmsDb[k]) / 10);
    sw += w;
    swh += w * h;
    lo = std::min(lo, h);
    hi = std::max(hi, h);
    if (h < 40) ++tense;
    if (h >= 70) ++calm;
  }
  const std::size_t n = v.scored;
  // With no scored seconds, sw stays 0 and the mean is NaN.
  v.mean = sw != 0 ? swh / sw : kNaN;
  if (n > 0) {
    const core::HarmonyBand& b = core::harmonyBand(v.mean);
    v.harmony = {std::string(b.icon), std::string(b.label), std::string(b.tone)};
  } else {
    v.harmony = {"○", "Silent", "muted"};
  }
  v.integrity = integrityPill(r.integ.level);
  if (n > 0) {
    v.hero = std::isfinite(v.mean) ? roundText(v.mean) : "–";
    v.heroText = "/ 100 track harmony · range " + roundText(lo) + "–" + roundText(hi);
    v.sharesNote = "Tense " + pct(static_cast<double>(tense) / static_cast<double>(n)) + " / harmonious " +
                   pct(static_cast<double>(calm) / static_cast<double>(n)) +
                   " of sounding time (1-second averages, weighted by loudness).";
  } else {
    v.hero = "–";
    v.heroText = "/ 100 track harmony · nothing above \u221250 dBFS to score";
  }

  // Moments.
  const std::size_t W = std::min<std::size_t>(3, T);
  std::vector<Window> windows;
  // Windows slide one second at a time and are W = min(3, T) wide. For T = 0 the W > 0 test skips
  // the loop.
  for (std::size_t a = 0; W > 0 && a + W <= T; ++a) {
    Window w{a, 0, 0, 0};
    std::size_t count = 0;
    double sum = 0;
    for (std::size_t k = a; k < a + W; ++k) {
      const double h = sec.harmony[k];
      if (std::isnan(h)) continue;
      // The extremes are tracked only over scored seconds; count == 0 seeds them with the first
      // one.
      if (count == 0 || h < sec.harmony[w.lowest]) w.lowest = k;
      if (count == 0 || h > sec.harmony[w.highest]) w.highest = k;
      ++count;
      sum += h;
    }
    // A window needs two scored seconds, or one when the whole track is a single second.
    if (count >= std::min<std::size_t>(2, W)) {
      w.m = sum / static_cast<double>(count);
      windows.push_back(w);
    }
  }
  if (windows.size() >= 2) {
    double mn = windows[0].m, mx = windows[0].m;
    for (const Window& w : windows) {
      mn = std::min(mn, w.m);
      mx = std::max(mx, w.m);
    }
    // A spread of window means under 5 points yields a note instead of chips.
    if (mx - mn < 5) {
      v.momentsNote = "Harmony stays within 5 points across the track, so no moment stands out as tenser or calmer.";
    } else {
      std::vector<Window> below, above;
      for (const Window& w : windows) {
        // A window exactly at the mean is in neither list.
        if (w.m < v.mean) below.push_back(w);
        if (w.m > v.mean) above.push_back(w);
      }
      // Stable sorts keep the earlier window first among equal means, which pickMoments then
      // prefers.
      std::stable_sort(below.begin(), below.end(), [](const Window& a, const Window& b) { return a.m < b.m; });
      std::stable_sort(above.begin(), above.end(), [](const Window& a, const Window& b) { return a.m > b.m; });
      // The end is clamped to the duration and rounded up. With W = 3, a = 10 and a duration of
      // 11.4 s, the span reads "0:10–0:12".
      const auto span = [&](const Window& w) {
        return mmss(static_cast<double>(w.a)) + "–" +
               mmss(std::min(static_cast<double>(w.a + W), r.duration), Mmss::Ceil) + " · " + roundText(w.m);
      };
      for (const Window& w : pickMoments(below)) {
        // Tense chips describe the window's lowest second, to name its roughest pair; calm chips
        // use its highest second, to name its interval.
        const SecondText d = describe(r, w.lowest);
        Chip c{span(w), "Play from " + mmss(static_cast<double>(w.a)) + ": harmony " + roundText(w.m),
               static_cast<double>(w.a)};
        if (!d.pair.empty()) {
          c.text += " · roughest " + d.pair + ", " + pct(d.share) + " of roughness";
          c.label += ", roughest " + d.pair;
        }
        v.tensest.push_back(std::move(c));
      }
      for (const Window& w : pickMoments(above)) {
        const SecondText d = describe(r, w.highest);
        Chip c{span(w), "Play from " + mmss(static_cast<double>(w.a)) + ": harmony " + roundText(w.m),
               static_cast<double>(w.a)};
        if (!d.iv.empty()) {
          c.text += " · " + d.iv;
          c.label += ", " + d.iv;
        }
        v.calmest.push_back(std::move(c));
      }
    }
  }

  // Signal integrity.
  for (const core::Flag& flag : r.integ.flags) {
    if (flag.sev != core::Severity::Info) v.integrityNotes.push_back(sentence(flag.text));
  }
  // Used only when no flag above Info severity exists.
  if (v.integrityNotes.empty()) v.integrityNotes.emplace_back("No clipping, missing headroom, DC offset or phase problem found.");
  if (!r.lossless) v.exactness = why == "resampled" ? VERDICT_RESAMPLED : VERDICT_LOSSY;
  const auto& ranges = r.clips.ranges;
  // Only the first six clipped ranges become chips; the rest are counted in moreClipped.
  for (std::size_t i = 0; i < ranges.size() && i < 6; ++i) {
    const ClipRange& c = ranges[i];
    const std::string runs = group(static_cast<double>(c.runs)), longest = group(static_cast<double>(c.longest));
    // The end is at least start + 1 so that a zero-length range still shows a span: start and end
    // at 12.0 read "0:12–0:13".
    v.clipped.push_back({mmss(c.start) + "–" + mmss(std::max(c.end, c.start + 1), Mmss::Ceil) + " · " + runs +
                             " run" + (c.runs == 1 ? "" : "s") + " · longest " + longest + " samples",
                         "Play the clipped passage at " + mmss(c.start) + ": " + runs +
                             " flat-topped runs, the longest " + longest + " samples",
                         c.start});
  }
  if (ranges.size() > 6) {
    v.moreClipped = "…and " + std::to_string(ranges.size() - 6) + " more clipped passages, marked in red on the timeline.";
  }
  if (monoCancellation(r)) {
    v.cancellation =
        "Left and right largely cancel when mixed to mono (opposite phase), so this analysis, like the live one, "
        "hears much less than the speakers play.";
  }
  v.method = VERDICT_METHOD;
  return v;
}

std::string finishedAnnouncement(const TrackResult& r) {
  const vibe::TrackSummary& v = r.insight;
  std::string s = "Playback finished. The whole-track result is open below the timeline. ";
  // A missing or non-finite overall harmony gives the fallback sentence instead of a number.
  s += v.harmonyScore && std::isfinite(*v.harmonyScore) ? "Overall harmony " + roundText(*v.harmonyScore) + " of 100."
                                                         : "No overall harmony score.";
  s += " ";
  s += v.score ? "Acoustic energy " + std::to_string(*v.score) + " of 100." : "Acoustic energy is unavailable.";
  return s;
}

CardText cardText(const Section& s, std::size_t i, std::string_view plate) {
  std::vector<double> pf(s.pf.begin(), s.pf.end());
  std::string names;
  for (const PitchEntry& e : byPitch(s.pcs, pf)) {
    if (!names.empty()) names += " ";
    // Card names use pitch classes only, ordered by byPitch.
    names += pcName(e.pc);
  }
  const bool silent = std::isnan(s.harmony);
  // Ends are whole seconds except the last, the duration, which reads as
  // the file-name label rounds it (6.18 s is 0:06 there and here).
  const std::string from = mmss(s.start), to = mmss(s.end, Mmss::Round);
  CardText t;
  t.title = letter(i) + " · " + from + "–" + to;
  t.caption = silent ? "Silent" : "Harmony " + roundText(s.harmony);
  if (!names.empty()) t.caption += " · " + names;
  t.label = "Section " + letter(i) + ", " + from + " to " + to + ", " +
            (silent ? std::string("silent") : "harmony " + roundText(s.harmony));
  if (!names.empty()) t.label += ", notes " + names;
  // "blank" is a special value; an empty plate adds nothing to either text.
  if (plate == "blank") {
    t.caption += " · No plate resonance here";
    t.label += ", no plate resonance";
  } else if (!plate.empty()) {
    t.caption += " · " + std::string(plate) + " symmetry";
    t.label += ", symmetry " + std::string(plate);
  }
  t.label += ". Play from " + from + ".";
  return t;
}

std::string scannedNote(double ms, std::string_view where) {
  // Milliseconds are shown as seconds with one decimal, followed by the caller's place text.
  return "Scanned in " + core::toFixed(ms / 1000, 1) + " s, " + std::string(where) + ".";
}

}  // namespace ondaleum::track
