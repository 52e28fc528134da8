/*
 * Turns either a measured power spectrum or a list of ideal tones into a Snapshot of per-band
 * power shares over logarithmic bands. logBands cleans up count and range and builds the edges and
 * centres. It then fills one accumulator with either addMeasured (the record is present and
 * measured) or addAnalytic (the peaks). Both helpers add every power they count to a shared total,
 * so dividing by it gives shares. The strongest band, the silence flag and the gain are then
 * derived from those shares.
 */
#include "views/measure/bands.hpp"

#include <algorithm>
#include <cmath>

namespace ondaleum::views::measure::bands {
namespace {

bool validPeak(const Peak& p) noexcept {
  return std::isfinite(p.f) && p.f > 0 && std::isfinite(p.a) && p.a > 0 && p.a <= 1e6;
}

void addMeasured(std::vector<double>& acc, int count, const Features& f, double minHz, double maxHz, double inv, double& total) {
  if (f.power.empty() || !(std::isfinite(f.binHz) && f.binHz > 0)) return;
  // Starting at k = 1 keeps the bin at 0 Hz out of both the total and the bands; bins with
  // non-finite or non-positive power are skipped.
  for (std::size_t k = 1; k < f.power.size(); ++k) {
    const double p = f.power[k];
    if (!(std::isfinite(p) && p > 0)) continue;
    total += p;
    const double hz = static_cast<double>(k) * f.binHz;
    if (hz < minHz || hz > maxHz) continue;
    // Example: minHz 20, maxHz 20000, count 72 and a bin at 300 Hz give ln(15)·72/ln(1000) ≈ 28.2,
    // so band 28; the clamp keeps a bin exactly at maxHz in the last band.
    const int j = std::clamp(static_cast<int>(std::floor(std::log(hz / minHz) * inv)), 0, count - 1);
    acc[static_cast<std::size_t>(j)] += p;
  }
}

void addAnalytic(std::vector<double>& acc, int count, std::span<const Peak> peaks, double minHz, double maxHz, double inv,
                 double& total) {
  std::vector<Peak> tones;
  for (const Peak& p : peaks) {
    if (validPeak(p)) tones.push_back(p);
  }
  // Sorting by frequency lets the merge compare each tone only with the last merged one; tones
  // within 0.01 Hz of a group's first tone add their amplitudes to it.
  std::stable_sort(tones.begin(), tones.end(), [](const Peak& a, const Peak& b) { return a.f < b.f; });
  // Merged before squaring: a unison of two equal tones is one louder tone.
  std::vector<Peak> merged;
  for (const Peak& t : tones) {
    if (!merged.empty() && t.f - merged.back().f < 0.01) {
      merged.back().a += t.a;
    } else {
      merged.push_back(t);
    }
  }
  std::vector<double> w(8);
  for (const Peak& t : merged) {
    const double energy = t.a * t.a;
    total += energy;
    // The energy enters the total before the range test, so a tone outside minHz..maxHz lowers
    // every band's share without appearing in any band.
    if (t.f < minHz || t.f > maxHz) continue;
    // Subtracting 0.5 puts band j's centre at c = j: a tone at the geometric centre of band 10
    // gives c = 10.
    const double c = std::log(t.f / minHz) * inv - 0.5;
    const int lo = std::max(0, static_cast<int>(std::floor(c - 2)));
    const int hi = std::min(count - 1, static_cast<int>(std::ceil(c + 2)));
    double sum = 0;
    w.assign(static_cast<std::size_t>(std::max(0, hi - lo + 1)), 0.0);
    for (int j = lo; j <= hi; ++j) {
      const double d = (j - c) / LINE_WIDTH;
      sum += w[static_cast<std::size_t>(j - lo)] = std::exp(-0.5 * d * d);
    }
    if (!(sum > 0)) continue;
    // The weights are divided by their own sum over the window, which reaches two bands either
    // side of c. A tone near the range ends therefore keeps its whole energy in the bands even
    // though the window is clipped.
    for (int j = lo; j <= hi; ++j) acc[static_cast<std::size_t>(j)] += energy * w[static_cast<std::size_t>(j - lo)] / sum;
  }
}

}  // namespace

Snapshot logBands(const Features& f, std::span<const Peak> peaks, double count, double minHz, double maxHz) {
  Snapshot s;
  s.count = std::isfinite(count) ? static_cast<int>(std::clamp(std::trunc(count), 4.0, 256.0)) : COUNT;
  if (!(std::isfinite(minHz) && minHz > 0)) minHz = LOW_HZ;
  if (!(std::isfinite(maxHz) && maxHz > minHz)) maxHz = minHz * 1000;
  const double span = std::log(maxHz / minHz);
  const double inv = s.count / span;
  s.power.assign(static_cast<std::size_t>(s.count), 0.0f);
  s.edges.resize(static_cast<std::size_t>(s.count) + 1);
  s.centers.resize(static_cast<std::size_t>(s.count));
  for (int i = 0; i <= s.count; ++i) s.edges[static_cast<std::size_t>(i)] = minHz * std::exp(span * i / s.count);
  for (int i = 0; i < s.count; ++i) {
    s.centers[static_cast<std::size_t>(i)] = std::sqrt(s.edges[static_cast<std::size_t>(i)] * s.edges[static_cast<std::size_t>(i) + 1]);
  }

  const bool measured = f.present && f.measured;
  const bool hasTone = std::any_of(peaks.begin(), peaks.end(), validPeak);
  // A missing measurement is unknown data, never observed silence.
  s.available = !f.availableFalse && (f.present || hasTone);
  // A NaN rmsDb alone never makes the snapshot silent.
  const bool silent = f.silent || (std::isinf(f.rmsDb) && f.rmsDb < 0) || (std::isfinite(f.rmsDb) && f.rmsDb <= -70);

  double total = 0;
  // Unavailable or silent snapshots keep all-zero power, which leaves strongest at −1 and so marks
  // the snapshot silent below.
  if (s.available && !silent) {
    std::vector<double> acc(static_cast<std::size_t>(s.count), 0.0);
    if (measured) {
      addMeasured(acc, s.count, f, minHz, maxHz, inv, total);
    } else {
      addAnalytic(acc, s.count, peaks, minHz, maxHz, inv, total);
    }
    // The record's shares are normalised already; dividing again keeps an
    // unnormalised spectrum safe too.
    if (total > 0) {
      for (std::size_t j = 0; j < acc.size(); ++j) s.power[j] = static_cast<float>(acc[j] / total);
    }
  }

  double best = 0;
  for (int j = 0; j < s.count; ++j) {
    if (s.power[static_cast<std::size_t>(j)] > best) {
      best = s.power[static_cast<std::size_t>(j)];
      s.strongest = j;
    }
  }
  s.source = !s.available ? Source::unavailable : measured ? Source::measured : Source::analytic;
  s.silent = silent || s.strongest < 0;
  s.strongestHz = s.strongest >= 0 ? s.centers[static_cast<std::size_t>(s.strongest)] : 0;
  if (std::isfinite(f.rmsDb)) {
    // Linear from −70 dB (0) to −12 dB (1), clamped; e.g. −41 dB gives 29/58 = 0.5.
    s.gain = std::clamp((f.rmsDb + 70) / 58, 0.0, 1.0);
  } else {
    s.gain = s.strongest >= 0 ? 0.75 : 0.0;
  }
  return s;
}

double heightOf(double power) noexcept {
  const double p = std::isfinite(power) ? std::max(0.0, power) : 0.0;
  // E.g. a share of 0.01 gives ln(6.12)/ln(513) ≈ 0.29.
  return std::log1p(512 * p) / std::log(513.0);
}

}  // namespace ondaleum::views::measure::bands
