/*
 * Builds the labelled marks of a logarithmic frequency axis and the "note ±cents" text for a
 * frequency. noteMarks turns pixels per semitone and the minimum gap into a choice of octaves,
 * natural-note set, chromatic notes and cent ticks, then merges them in frequency order. hzMarks
 * tries decade ladders and 1-2-5 step grids and keeps the densest set whose neighbours stay at
 * least gap apart. nearestNote rounds a frequency to a MIDI note and cents; noteCents and hzText
 * format the results.
 */
#include "core/note_axis.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "core/format.hpp"
#include "core/interval.hpp"
#include "core/round.hpp"

namespace ondaleum::core {

namespace {

bool positive(double x) { return std::isfinite(x) && x > 0; }

// Pixels between the axis's top and f (from the top, fhi at 0).
struct LogAxis {
  double flo, fhi, length;
  // The axis length over its span in cents: 110 to 440 Hz is 2400 cents, so 240 px gives 0.1 px
  // per cent.
  double pxPerCent() const { return length / (1200 * std::log2(fhi / flo)); }
};

// Sets of pitch classes to label besides C, with the smallest step in
// semitones between two of them; densest first.
struct NaturalSet {
  int step;
  std::array<bool, 12> pcs;
};
constexpr std::array<NaturalSet, 4> NATURALS{{
    {1, {true, false, true, false, true, true, false, true, false, true, false, true}},
    {2, {true, false, true, false, true, false, false, true, false, true, false, false}},
    {3, {true, false, false, false, true, false, false, true, false, false, false, false}},
    {5, {true, false, false, false, false, false, false, true, false, false, false, false}},
}};

// Cent steps for ticks between notes, finest first.
constexpr std::array<int, 5> CENT_STEPS{5, 10, 20, 25, 50};

std::string stripZeros(std::string s) {
  // Only text with a decimal point loses trailing zeros, so "100" stays whole while "2.500"
  // becomes "2.5" and "3.0" becomes "3".
  if (s.find('.') == std::string::npos) return s;
  while (!s.empty() && s.back() == '0') s.pop_back();
  if (!s.empty() && s.back() == '.') s.pop_back();
  return s;
}

// Smallest gap in pixels between neighbouring frequencies of a sorted list.
double smallestGap(const std::vector<double>& fs, const LogAxis& ax) {
  // Fewer than two frequencies leave infinity, which passes any gap test in consider.
  double least = INFINITY;
  for (std::size_t i = 1; i < fs.size(); ++i) {
    least = std::min(least, 1200 * std::log2(fs[i] / fs[i - 1]) * ax.pxPerCent());
  }
  return least;
}

}  // namespace

std::optional<NoteAt> nearestNote(double f, double a4) {
  if (!positive(f) || !positive(a4)) return std::nullopt;
  const double m = 69 + 12 * std::log2(f / a4);
  const double mr = roundHalfUp(m);
  // Keeps the conversion to int in range for extreme ratios.
  if (std::fabs(mr) > 1e6) return std::nullopt;
  // Cents lie in −50..+50: 445 Hz at A4 440 gives m ≈ 69.196, note 69 and +20 cents.
  return NoteAt{static_cast<int>(mr), static_cast<int>(roundHalfUp(100 * (m - mr)))};
}

std::string noteCents(double f, double a4) {
  const auto n = nearestNote(f, a4);
  if (!n) return "";
  std::string out = noteName(n->midi);
  // The sign is written apart from the magnitude, as a typographic minus (U+2212).
  out += n->cents < 0 ? " \u2212" : " +";
  out += std::to_string(std::abs(n->cents));
  out += "\u00a2";
  return out;
}

std::vector<AxisMark> noteMarks(double flo, double fhi, double length, double a4, double gap) {
  std::vector<AxisMark> out;
  if (!positive(flo) || !positive(fhi) || !(fhi > flo) || !positive(length) || !positive(a4)) return out;
  const LogAxis ax{flo, fhi, length};
  const double semiPx = 100 * ax.pxPerCent();
  const double g = std::isfinite(gap) && gap > 0 ? gap : 0;

  // Every k-th octave, k the least that keeps octaves `gap` apart.
  int every = 1;
  while (every < 12 && 12 * every * semiPx < g) ++every;
  // The first, densest set whose smallest step still spans the gap; if none does, set stays null
  // and only octaves are labelled.
  const NaturalSet* set = nullptr;
  for (const NaturalSet& s : NATURALS) {
    if (s.step * semiPx >= g) {
      set = &s;
      break;
    }
  }
  // Every semitone is labelled only when it spans twice the gap.
  const bool chromatic = semiPx >= 2 * g;

  // The 1e-9 slack keeps a note that lies exactly on flo or fhi.
  const int mlo = static_cast<int>(std::ceil(69 + 12 * std::log2(flo / a4) - 1e-9));
  const int mhi = static_cast<int>(std::floor(69 + 12 * std::log2(fhi / a4) + 1e-9));
  for (int m = mlo; m <= mhi; ++m) {
    const int pc = ((m % 12) + 12) % 12;
    const double f = midiHz(m, a4);
    if (pc == 0) {
      // Floor division as in noteName, so MIDI 0..11 is octave −1.
      const int octave = (m >= 0 ? m / 12 : -((-m + 11) / 12)) - 1;
      // The modulo is normalised so negative octaves also follow the every-k-th rule.
      if (((octave % every) + every) % every == 0) out.push_back({f, MarkKind::Octave, noteName(m)});
    } else if (chromatic || (set && set->pcs[static_cast<std::size_t>(pc)])) {
      out.push_back({f, MarkKind::Note, noteName(m)});
    }
  }

  // Cent ticks need a semitone of at least four gaps and a positive gap; with gap 0 none are
  // drawn.
  if (semiPx >= 4 * g && g > 0) {
    int step = 0;
    for (int s : CENT_STEPS) {
      if (s * ax.pxPerCent() >= g) {
        step = s;
        break;
      }
    }
    if (step > 0) {
      // Starting one note below mlo adds the ticks between flo and the first whole note; each tick
      // is checked against the range.
      for (int m = mlo - 1; m <= mhi; ++m) {
        for (int c = step; c < 100; c += step) {
          const double f = midiHz(m + c / 100.0, a4);
          if (f < flo || f > fhi) continue;
          std::string text = "+";
          text += std::to_string(c);
          text += "\u00a2";
          out.push_back({f, MarkKind::Cent, std::move(text)});
        }
      }
    }
  }
  // Merges octaves, notes and cent ticks into one ascending list.
  std::stable_sort(out.begin(), out.end(), [](const AxisMark& x, const AxisMark& y) { return x.f < y.f; });
  return out;
}

std::vector<AxisMark> hzMarks(double flo, double fhi, double length, double gap) {
  std::vector<AxisMark> best;
  if (!positive(flo) || !positive(fhi) || !(fhi > flo) || !positive(length)) return best;
  const LogAxis ax{flo, fhi, length};
  const double g = std::isfinite(gap) && gap > 0 ? gap : 0;
  std::vector<double> bestF;

  // Keeps the candidate with the most marks whose closest pair is at least g apart; on equal
  // counts the earlier one stays.
  auto consider = [&](std::vector<double> fs) {
    if (fs.empty() || smallestGap(fs, ax) < g) return;
    if (fs.size() > bestF.size()) bestF = std::move(fs);
  };

  // Per decade: mantissas from a set.
  static const std::vector<std::vector<int>> LADDERS{{1, 2, 3, 4, 5, 6, 7, 8, 9}, {1, 2, 5}, {1, 2}, {1}};
  const int d0 = static_cast<int>(std::floor(std::log10(flo))), d1 = static_cast<int>(std::floor(std::log10(fhi)));
  for (const auto& ladder : LADDERS) {
    std::vector<double> fs;
    for (int d = d0; d <= d1; ++d) {
      for (int m : ladder) {
        const double f = m * std::pow(10.0, d);
        if (f >= flo * (1 - 1e-12) && f <= fhi * (1 + 1e-12)) fs.push_back(f);
      }
    }
    consider(std::move(fs));
  }
  // Zoomed in: every multiple of a 1-2-5 step.
  for (int e = static_cast<int>(std::floor(std::log10(fhi - flo))) - 2; e <= d1; ++e) {
    for (int m : {1, 2, 5}) {
      const double step = m * std::pow(10.0, e);
      const double first = std::ceil(flo / step - 1e-9);
      const double last = std::floor(fhi / step + 1e-9);
      if (last - first > 400 || last < first) continue;
      std::vector<double> fs;
      for (double k = first; k <= last; ++k) fs.push_back(k * step);
      consider(std::move(fs));
    }
  }
  for (double f : bestF) best.push_back({f, MarkKind::Hz, hzText(f)});
  return best;
}

std::string hzText(double hz) {
  // An en dash stands for a non-finite frequency.
  if (!std::isfinite(hz)) return "\u2013";
  if (hz < 1000) return stripZeros(toFixed(hz, 1));
  // Above 1 kHz in kilohertz with three decimals: 1250 gives "1.25k".
  return stripZeros(toFixed(hz / 1000, 3)) + "k";
}

}  // namespace ondaleum::core
