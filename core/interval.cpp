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

std::optional<Ratio> simplestRatio(double r) {
  std::optional<Ratio> best;
  if (!(r > 0) || !std::isfinite(r)) return best;
  double bestCost = std::numeric_limits<double>::infinity();
  // Cheap bounds a little wider than ±20 cents skip most candidates before
  // the logarithm; the exact test below still decides.
  constexpr double kLo = 0.98803;  // below 2^(−20/1200) = 0.98851
  constexpr double kHi = 1.01209;  // above 2^(+20/1200) = 1.01162
  for (int q = 1; q <= 16; ++q) {
    const int pMax = std::min(16, 2 * q);
    for (int p = q; p <= pMax; ++p) {
      const double x = r / (static_cast<double>(p) / q);
      if (!(x > kLo && x < kHi)) continue;
      const double c = cents(x);
      if (std::abs(c) > 20 || gcd(p, q) != 1) continue;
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
