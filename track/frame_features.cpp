#include "track/frame_features.hpp"

#include <cmath>
#include <cstring>
#include <limits>

#include "core/simd.hpp"
#include "vibe/interpret.hpp"

namespace ondaleum::track {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

using namespace ondaleum::simd;

// p where it is a finite positive number, else 0 (NaN fails both tests).
inline v2d usable(v2d p) {
  const v2l ok = opaque(p > 0.0) & opaque(p <= std::numeric_limits<double>::max());
  return fromBits(bitsOf(p) & ok);
}

}  // namespace

PriorSpectrum priorSpectrum(int n, double binHz) {
  PriorSpectrum p;
  p.power.assign(static_cast<std::size_t>(n / 2), 0.0);
  p.binHz = binHz;
  return p;
}

vibe::AudioFeatures acousticFrame(std::span<const double> power, double binHz, std::optional<double> level,
                                    PriorSpectrum& prior) {
  const std::size_t half = power.empty() ? 0 : power.size() - 1;  // N/2
  const bool available = level.has_value() && (std::isfinite(*level) || *level == -kInf);
  const bool silent = available && *level <= vibe::CALIBRATION.silenceDb;

  // DC and Nyquist are left out, as the live analyser's features do. Both
  // passes run two bins at a time (even and odd k in separate lanes, added
  // at the end), so they vectorise the same way natively and in WebAssembly.
  const double* P = power.data();
  double total = 0, weighted = 0, bass = 0;
  const bool sounding = available && !silent;
  // Bass bins form a prefix: k·binHz ≤ 250 Hz.
  std::size_t kBass = 1;
  while (kBass < half && static_cast<double>(kBass) * binHz <= vibe::CALIBRATION.bassHz) ++kBass;
  // A frame whose sums come out finite has only finite, non-negative bins,
  // which usable() leaves as they are: such a frame skips the checks.
  bool clean = false;
  if (sounding) {
    auto sums = [&](auto use) {
      v2d sum = {0, 0}, wsum = {0, 0};
      v2d kv = {1, 2};  // bin numbers, exact in double
      std::size_t k = 1;
      for (; k + 1 < half; k += 2, kv += 2.0) {
        const v2d p = use(load2(P + k));
        const v2d f = kv * binHz;
        sum += p;
        wsum += f * p;
      }
      total = sum[0] + sum[1];
      weighted = wsum[0] + wsum[1];
      for (; k < half; ++k) {
        const double p = use(v2d{P[k], 0})[0];
        total += p;
        weighted += static_cast<double>(k) * binHz * p;
      }
    };
    sums([](v2d p) { return p; });
    clean = std::isfinite(total) && std::isfinite(weighted);
    if (!clean) sums(usable);
    for (std::size_t b = 1; b < kBass; ++b) bass += usable(v2d{P[b], 0})[0];
  }
  const bool compare = sounding && prior.available && !prior.silent && prior.binHz == binHz &&
                       prior.power.size() == half;
  if (prior.power.size() != half) prior.power.assign(half, 0.0);

  // A silent or level-less frame resets the prior to zeros, so the first
  // sounding frame after a gap reports no spectral-change impulse.
  double* prev = prior.power.data();
  v2d change = {0, 0};
  std::size_t k = 1;
  // One reciprocal instead of a division per bin (a division's throughput
  // is several multiplications'); a total so small that its reciprocal
  // overflows keeps the divisions.
  const double inv = 1.0 / total;
  const bool scaled = total > 0 && inv <= std::numeric_limits<double>::max();
  if (scaled) {
    const v2d t = {inv, inv};
    const v2d zero = {0, 0};
    auto normalise = [&](auto use) {
      for (; k + 1 < half; k += 2) {
        const v2d q = use(load2(P + k)) * t;
        const v2d rise = q - load2(prev + k);
        if (compare) change += max2(zero, rise);
        std::memcpy(prev + k, &q, sizeof q);
      }
    };
    if (clean) {
      normalise([](v2d p) { return p; });
    } else {
      normalise(usable);
    }
  } else if (total > 0) {
    const v2d t = {total, total};
    const v2d zero = {0, 0};
    for (; k + 1 < half; k += 2) {
      const v2d q = usable(load2(P + k)) / t;
      const v2d rise = q - load2(prev + k);
      if (compare) change += max2(zero, rise);
      std::memcpy(prev + k, &q, sizeof q);
    }
  } else {
    for (; k + 1 < half; k += 2) {
      const v2d rise = -load2(prev + k);
      if (compare) change += max2(v2d{0, 0}, rise);
      std::memset(prev + k, 0, 2 * sizeof(double));
    }
  }
  double flux = change[0] + change[1];
  for (; k < half; ++k) {
    const double p = usable(v2d{P[k], 0})[0];
    const double q = scaled ? p * inv : total > 0 ? p / total : 0.0;
    if (compare) flux += std::max(0.0, q - prev[k]);
    prev[k] = q;
  }
  prior.available = available;
  prior.silent = silent;
  prior.binHz = binHz;

  vibe::AudioFeatures r;
  r.available = available;
  r.silent = silent;
  r.levelMeasured = available;
  r.silenceBasis = vibe::SilenceBasis::Waveform;
  r.source = vibe::FeatureSource::Measured;
  if (available) {
    r.rmsDb = *level;
    r.rms = *level == -kInf ? 0.0 : std::pow(10.0, *level / 20);
  }
  r.centroidHz = total > 0 ? weighted / total : 0;
  r.bassPercent = total > 0 ? 100 * bass / total : 0;
  r.flux = vibe::clampNumber(flux);
  return r;
}

}  // namespace ondaleum::track
