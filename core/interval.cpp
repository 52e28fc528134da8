#include "core/interval.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace ondaleum::core {

namespace {
// A strict weak order even with NaN frequencies (NaN sorts last), so bad
// input cannot send the sort outside the range.
bool byFrequency(const Peak& x, const Peak& y) {
  return x.f < y.f || (!std::isnan(x.f) && std::isnan(y.f));
}
}  // namespace

Timbre timbreOf(std::string_view text) { return text == "sine" ? Timbre::Sine : Timbre::Harm; }

Tuning tuningOf(std::string_view text) { return text == "just" ? Tuning::Just : Tuning::Tet; }

std::size_t intervalIndex(std::string_view id) {
  for (std::size_t i = 0; i < INTERVALS.size(); ++i) {
    if (INTERVALS[i].id == id) return i;
  }
  return DEFAULT_INTERVAL;
}

double midiHz(double m, double a4) { return a4 * std::exp2((m - 69) / 12); }

std::string noteName(int m) {
  // Floor division, so negative MIDI numbers still name a real octave.
  const long long mm = m;
  const long long octave = (mm >= 0 ? mm / 12 : -((-mm + 11) / 12)) - 1;
  const auto pc = static_cast<std::size_t>(((mm % 12) + 12) % 12);
  std::string out(NOTE[pc]);
  out += std::to_string(octave);
  return out;
}

double cents(double r) { return 1200 * std::log2(r); }

int gcd(int a, int b) {
  while (b != 0) {
    const int t = a % b;
    a = b;
    b = t;
  }
  return a;
}

double foldOctave(double r) {
  if (!(r > 0) || !std::isfinite(r)) return std::numeric_limits<double>::quiet_NaN();
  while (r > 2 + 1e-9) r /= 2;
  while (r < 1 - 1e-9) r *= 2;
  return r;
}

namespace {

// The coprime candidates p:q of simplestRatio, ascending by p/q, each with
// its place in the search order q = 1..16, p = q..min(16, 2q), which breaks
// ties in cost.
struct Candidate {
  double t;  // p/q
  int p, q;
  int order;
  double th;  // log2(p·q)
};

struct Candidates {
  Candidate list[128];
  int count = 0;
};

const Candidates& candidates() {
  static const Candidates table = [] {
    Candidates c;
    int order = 0;
    for (int q = 1; q <= 16; ++q) {
      for (int p = q; p <= std::min(16, 2 * q); ++p, ++order) {
        if (gcd(p, q) != 1) continue;
        c.list[c.count++] =
            Candidate{static_cast<double>(p) / q, p, q, order, std::log2(static_cast<double>(p * q))};
      }
    }
    std::sort(c.list, c.list + c.count, [](const Candidate& x, const Candidate& y) { return x.t < y.t; });
    return c;
  }();
  return table;
}

}  // namespace

std::optional<Ratio> simplestRatio(double r) {
  std::optional<Ratio> best;
  if (!(r > 0) || !std::isfinite(r)) return best;
  // Cheap bounds a little wider than ±20 cents skip most candidates before
  // the logarithm; the exact test below still decides.
  constexpr double kLo = 0.98803;  // below 2^(−20/1200) = 0.98851
  constexpr double kHi = 1.01209;  // above 2^(+20/1200) = 1.01162
  // Only p/q near r can pass: a window a hair wider than r/kHi .. r/kLo,
  // found by bisection, so the division below stays the test.
  const Candidates& table = candidates();
  const Candidate* first = table.list;
  const Candidate* last = table.list + table.count;
  const Candidate* c = std::lower_bound(first, last, r / kHi * (1 - 1e-9),
                                        [](const Candidate& x, double v) { return x.t < v; });
  const double tMax = r / kLo * (1 + 1e-9);
  double bestCost = std::numeric_limits<double>::infinity();
  int bestOrder = 0;
  for (; c != last && c->t <= tMax; ++c) {
    const double x = r / c->t;
    if (!(x > kLo && x < kHi)) continue;
    const double cts = cents(x);
    if (std::abs(cts) > 20) continue;
    const double k = c->th + std::abs(cts) / 10;
    if (k < bestCost || (k == bestCost && c->order < bestOrder)) {
      bestCost = k;
      bestOrder = c->order;
      best = Ratio{c->p, c->q, c->th, cts};
    }
  }
  return best;
}

std::optional<Ratio> simplestRatioWide(double r) {
  if (!(r > 2.1)) return simplestRatio(r);
  return simplestRatioUpTo(r, 16, 16);
}

std::optional<Ratio> simplestRatioUpTo(double r, int maxP, int maxQ) {
  std::optional<Ratio> best;
  if (!(r > 0) || !std::isfinite(r)) return best;
  double bestCost = std::numeric_limits<double>::infinity();
  for (int q = 1; q <= maxQ; ++q) {
    for (int p = q; p <= maxP; ++p) {
      const double x = r / (static_cast<double>(p) / q);
      // The same cheap bounds as simplestRatio's before the logarithm.
      if (!(x > 0.98803 && x < 1.01209) || gcd(p, q) != 1) continue;
      const double c = cents(x);
      if (std::abs(c) > 20) continue;
      const double th = std::log2(static_cast<double>(p * q));
      const double k = th + std::abs(c) / 10;
      if (k < bestCost) {
        bestCost = k;
        best = Ratio{p, q, th, c};
      }
    }
  }
  return best;
}

std::vector<Peak> tonePartials(double f, Timbre timbre) {
  if (timbre == Timbre::Sine) return {Peak{f, 1}};
  std::vector<Peak> out;
  out.reserve(6);
  for (int n = 1; n <= 6; ++n) out.push_back(Peak{n * f, 1.0 / n});
  return out;
}

std::vector<Peak> mergePeaks(std::span<Peak> list) {
  std::stable_sort(list.begin(), list.end(), byFrequency);
  std::vector<Peak> out;
  out.reserve(list.size());
  for (const Peak& p : list) {
    if (!out.empty() && std::abs(p.f - out.back().f) < 0.01) {
      out.back().a += p.a;
    } else {
      out.push_back(p);
    }
  }
  return out;
}

int pcOf(double f, double a4) {
  const double x = 69 + 12 * std::log2(f / a4);
  if (!std::isfinite(x)) return 0;
  const double m = std::floor(x + 0.5);
  return static_cast<int>(std::fmod(std::fmod(m, 12.0) + 12.0, 12.0));
}

double intervalHz(double f1, std::string_view intervalId, Tuning tuning) {
  const Interval& iv = INTERVALS[intervalIndex(intervalId)];
  if (!iv.semis) return f1 * PHI;
  if (tuning == Tuning::Just && iv.just) return f1 * iv.just->p / iv.just->q;
  return f1 * std::exp2(*iv.semis / 12.0);
}

}  // namespace ondaleum::core
