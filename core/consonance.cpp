#include "core/consonance.hpp"
#include "core/round.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <utility>

namespace ondaleum::core {

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

// Math.min semantics: a NaN argument gives NaN (std::min would drop it).
double minPropagatingNaN(double a, double b) {
  if (std::isnan(a) || std::isnan(b)) return std::numeric_limits<double>::quiet_NaN();
  return a < b ? a : b;
}

// Strict weak orders that stay valid with NaN fields (NaN sorts last).
bool byFrequency(const Peak& x, const Peak& y) {
  return x.f < y.f || (!std::isnan(x.f) && std::isnan(y.f));
}
bool byAmplitudeDescending(const Peak& x, const Peak& y) {
  return x.a > y.a || (!std::isnan(x.a) && std::isnan(y.a));
}

// What std::stable_sort gives (a stable order is unique), without its
// buffer: the lists here are a frame's few dozen peaks, sorted for every
// frame of a scan, where allocating the buffer costs more than the sort.
template <typename Less>
void stableSort(std::vector<Peak>& v, Less less) {
  if (v.size() > 64) {
    std::stable_sort(v.begin(), v.end(), less);
    return;
  }
  for (std::size_t i = 1; i < v.size(); ++i) {
    const Peak x = v[i];
    std::size_t j = i;
    for (; j > 0 && less(x, v[j - 1]); --j) v[j] = v[j - 1];
    v[j] = x;
  }
}

// At most five peaks, in place.
struct FewPeaks {
  std::array<Peak, 5> p;
  std::size_t n = 0;
  const Peak* begin() const { return p.data(); }
  const Peak* end() const { return p.data() + n; }
  std::size_t size() const { return n; }
  const Peak& operator[](std::size_t i) const { return p[i]; }
};

// The first `count` peaks of a stable sort by amplitude, loudest first,
// into out[0..count): each peak is inserted behind every one it does not
// beat, and one that would land past the end is dropped (a frame has many
// candidates and keeps few, so most are dropped after one comparison).
// Returns how many there are.
std::size_t loudestHead(std::span<const Peak> peaks, std::size_t count, Peak* out) {
  std::size_t n = 0;
  for (const Peak& x : peaks) {
    std::size_t j = n;
    while (j > 0 && byAmplitudeDescending(x, out[j - 1])) --j;
    if (j >= count) continue;
    for (std::size_t k = std::min(n, count - 1); k > j; --k) out[k] = out[k - 1];
    out[j] = x;
    n = std::min(n + 1, count);
  }
  return n;
}

// The `count` (≤ 5) strongest peaks, loudest first; equal amplitudes keep
// the input (ascending frequency) order.
FewPeaks strongest(std::span<const Peak> peaks, std::size_t count) {
  FewPeaks out;
  out.n = loudestHead(peaks, std::min(count, out.p.size()), out.p.data());
  return out;
}

// f lies within 25 cents of a harmonic h ≥ 1 of f0 (h rounded half up).
bool near(double f, double f0) {
  const double h = std::floor(f / f0 + 0.5);
  if (!(h >= 1)) return false;
  const double x = f / (h * f0);
  // 2^(±25/1200) are 0.98566320 and 1.01454533: the logarithm is only
  // needed within a hair of them (these bounds are 0.0005 cents or more
  // away, far beyond its rounding).
  if (!(x > 0.98566 && x < 1.014546)) return false;
  if (x > 0.98567 && x < 1.014545) return true;
  return std::abs(cents(x)) <= 25;
}

double referenceRoughness() {
  const double c4 = 261.6256;
  std::vector<Peak> both = tonePartials(c4, Timbre::Harm);
  const std::vector<Peak> upper = tonePartials(c4 * std::pow(2.0, 1.0 / 12), Timbre::Harm);
  both.insert(both.end(), upper.begin(), upper.end());
  const std::vector<Peak> merged = mergePeaks(both);
  return roughness(merged);
}

// The key of rank ⌊count/2⌋ among the values at lo, lo+3, … below hi, where
// key(k) gives {counts, key} for the value at k: values that do not count
// rank below all others, and keys order as their values do. None when the
// rank falls among the values that do not count. A selection, not a sort:
// this runs for every frame of a scan. The keys are first counted into 256
// buckets by their top bits, so only the bucket holding the wanted rank
// needs the comparison-heavy selection.
template <typename KeyOf>
std::optional<std::uint64_t> upperMedianKey(std::size_t lo, std::size_t hi, KeyOf key) {
  // A frame's band fits the stack arrays; longer inputs use per-thread
  // scratch vectors.
  constexpr std::size_t kLocal = 1024;
  thread_local std::vector<std::uint64_t> sampleHeap;
  thread_local std::vector<std::uint8_t> bucketHeap;
  const std::size_t most = hi > lo ? (hi - lo + 2) / 3 : 0;
  std::uint64_t sampleLocal[kLocal];
  std::uint8_t bucketLocal[kLocal];
  std::uint64_t* sample = sampleLocal;
  std::uint8_t* bucket = bucketLocal;
  if (most > kLocal) {
    sampleHeap.resize(most);
    bucketHeap.resize(most);
    sample = sampleHeap.data();
    bucket = bucketHeap.data();
  }
  std::size_t n = 0, count = 0;
  std::uint64_t kmin = ~std::uint64_t{0}, kmax = 0;
  for (std::size_t k = lo; k < hi; k += 3) {
    ++count;
    const auto [ok, b] = key(k);
    sample[n] = b;
    n += ok ? 1 : 0;
    kmin = ok && b < kmin ? b : kmin;
    kmax = ok && b > kmax ? b : kmax;
  }
  const std::size_t silent = count - n;
  const std::size_t rank = count / 2;
  if (rank < silent) return std::nullopt;
  std::size_t want = rank - silent;

  const std::uint64_t spread = kmax - kmin;
  const int shift = spread > 255 ? 64 - __builtin_clzll(spread) - 8 : 0;
  std::uint32_t hist[256] = {};
  for (std::size_t i = 0; i < n; ++i) {
    const auto j = static_cast<std::uint8_t>((sample[i] - kmin) >> shift);
    bucket[i] = j;
    ++hist[j];
  }
  int b = 0;
  while (want >= hist[b]) want -= hist[b++];
  // The wanted bucket's keys, gathered in place at the front.
  std::size_t m = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint64_t x = sample[i];
    sample[m] = x;
    m += bucket[i] == b ? 1 : 0;
  }
  std::uint64_t* const mid = sample + want;
  std::nth_element(sample, mid, sample + m);
  return *mid;
}

// Doubles mapped to unsigned keys in the same order (negatives reversed
// below the positives), and back.
inline std::uint64_t orderedKey(double v) {
  const auto b = __builtin_bit_cast(std::uint64_t, v);
  return b >> 63 ? ~b : b | (std::uint64_t{1} << 63);
}
inline double fromOrderedKey(std::uint64_t k) {
  return __builtin_bit_cast(double, k >> 63 ? k & ~(std::uint64_t{1} << 63) : ~k);
}

// The element of rank ⌊n/2⌋ (ascending, NaN taken as −∞) of db[lo],
// db[lo+3], … below hi.
template <typename T>
double upperMedianOfEveryThird(std::span<const T> db, std::size_t lo, std::size_t hi) {
  const auto key = upperMedianKey(lo, hi, [&](std::size_t k) {
    const double v = db[k];
    return std::pair{v > -kInf, orderedKey(v)};  // NaN and −∞ are silent
  });
  return key ? fromOrderedKey(*key) : -kInf;
}

}  // namespace

double upperMedianOfPowers(std::span<const double> power, std::size_t lo, std::size_t hi) {
  // Non-negative doubles order as their bit patterns do: no mapping needed.
  const auto key = upperMedianKey(lo, hi, [&](std::size_t k) {
    const double v = power[k];
    return std::pair{v >= 0, __builtin_bit_cast(std::uint64_t, v)};  // NaN (and a negative value) ranks lowest
  });
  return key ? __builtin_bit_cast(double, *key) : -kInf;
}

std::optional<PeakBand> peakBand(std::size_t bins, double binHz) {
  if (!(binHz > 0) || !std::isfinite(binHz) || bins < 4) return std::nullopt;
  // Band 40 Hz .. 9 kHz, kept at least one bin inside either end so that
  // both neighbours of every examined bin exist.
  const double loD = std::max(2.0, std::floor(40 / binHz));
  const double hiD = std::min(static_cast<double>(bins - 2), std::floor(9000 / binHz));
  if (!(loD < hiD)) return std::nullopt;
  return PeakBand{static_cast<std::size_t>(loD), static_cast<std::size_t>(hiD)};
}

bool peakAt(double a0, double b, double c0, std::size_t k, double binHz, double thr, Peak& out) {
  if (!(b >= thr && b >= a0 && b > c0)) return false;  // a plateau counts at its right end
  // Parabola through the three bins in dB; with a −∞ neighbour the
  // parabola is undefined, so the bin itself is taken.
  double p = 0;
  double peakDb = b;
  if (std::isfinite(a0) && std::isfinite(c0)) {
    const double den = a0 - 2 * b + c0;
    p = den != 0 ? 0.5 * (a0 - c0) / den : 0;
    peakDb = b - 0.25 * (a0 - c0) * p;
  }
  const double f = (static_cast<double>(k) + p) * binHz;
  const double a = std::pow(10.0, peakDb / 20);
  if (!(f > 0 && std::isfinite(f) && a > 0 && std::isfinite(a))) return false;
  out = Peak{f, a};
  return true;
}

void keepLoudest(std::vector<Peak>& peaks, int maxPeaks) {
  const auto keep = static_cast<std::size_t>(std::max(0, maxPeaks));
  if (peaks.size() > keep) {
    std::vector<Peak> head(keep);
    head.resize(loudestHead(peaks, keep, head.data()));
    peaks = std::move(head);
  } else {
    stableSort(peaks, byAmplitudeDescending);
  }
  stableSort(peaks, byFrequency);
}

namespace {

template <typename T>
std::vector<Peak> pickPeaksImpl(std::span<const T> db, double binHz, int maxPeaks) {
  std::vector<Peak> peaks;
  if (maxPeaks <= 0) return peaks;
  const std::optional<PeakBand> band = peakBand(db.size(), binHz);
  if (!band) return peaks;
  const std::size_t lo = band->lo, hi = band->hi;

  // The maximum in the input's own type is exact and keeps this loop free
  // of conversions; NaN bins never win the comparison.
  T mxT = -std::numeric_limits<T>::infinity();
  for (std::size_t k = lo; k < hi; ++k) {
    const T v = db[k];
    mxT = v > mxT ? v : mxT;
  }
  const double mx = mxT;
  if (!std::isfinite(mx) || mx < -90) return peaks;

  // Noise floor: upper median of every third bin, plus 6 dB. NaN bins count
  // as silence (−∞).
  const double floorDb = upperMedianOfEveryThird(db, lo, hi) + 6;
  const double thr = std::max(floorDb, mx - 60);

  Peak found;
  for (std::size_t k = lo; k < hi; ++k) {
    if (peakAt(db[k - 1], db[k], db[k + 1], k, binHz, thr, found)) peaks.push_back(found);
  }
  keepLoudest(peaks, maxPeaks);
  return peaks;
}

}  // namespace

const double TH_MAX = std::log2(240.0);
const double R_REF = referenceRoughness();

double roughness(std::span<const Peak> peaks) {
  // Σ_{i<j} min(ai, aj)·(e^(−3.5x) − e^(−5.75x)), x = s_i·(fj − fi),
  // s_i = 0.24 / (0.0207·fi + 18.96), over Σ ai. Beyond x = 4 the kernel is
  // below e^−14 and, the list being sorted, every later peak is farther.
  double num = 0;
  double den = 0;
  const std::size_t n = peaks.size();
  for (std::size_t i = 0; i < n; ++i) {
    const double fi = peaks[i].f;
    const double ai = peaks[i].a;
    den += ai;
    const double s = 0.24 / (0.0207 * fi + 18.96);
    for (std::size_t j = i + 1; j < n; ++j) {
      const double x = s * (peaks[j].f - fi);
      if (x > 4) break;
      num += std::min(ai, peaks[j].a) * (std::exp(-3.5 * x) - std::exp(-5.75 * x));
    }
  }
  return den == 0 ? 0 : num / den;
}

double harmonyScore(double R, double thWeighted, double her) {
  const double rn = minPropagatingNaN(1, R / R_REF);
  const double thn = minPropagatingNaN(1, thWeighted / TH_MAX);
  const double score = 100 * (0.5 * (1 - rn) + 0.3 * her + 0.2 * (1 - thn));
  if (!(score > 0)) return 0;  // also NaN
  return score < 100 ? score : 100;
}

int harmonyBandIndex(double s) {
  // A score is shown as a whole number beside its band, so the band is the
  // shown number's: 39.91 reads "40" and must read "Balanced tension" too.
  s = roundHalfUp(s);
  if (s >= 70) return 0;
  if (s >= 40) return 1;
  return 2;
}

const HarmonyBand& harmonyBand(double s) { return HARMONY_BANDS[harmonyBandIndex(s)]; }

std::vector<Peak> pickPeaks(std::span<const float> db, double binHz, int maxPeaks) {
  return pickPeaksImpl(db, binHz, maxPeaks);
}

std::vector<Peak> pickPeaks(std::span<const double> db, double binHz, int maxPeaks) {
  return pickPeaksImpl(db, binHz, maxPeaks);
}

double harmonicEnergyRatio(std::span<const Peak> peaks) {
  if (peaks.empty()) return 0;
  const FewPeaks strong = strongest(peaks, 5);

  // Subharmonics f/2, f/3, f/4 can explain the same peaks without being
  // multiples of each other, so each is its own candidate.
  double candidates[5 * 4];
  std::size_t nc = 0;
  for (const Peak& p : strong) {
    for (int d = 1; d <= 4; ++d) {
      const double f0 = p.f / d;
      if (f0 >= 40) candidates[nc++] = f0;
    }
  }

  // Which peaks lie near a harmonic of which candidate: both slots and the
  // covering ask the same questions. As bits (peak i is bit i % 64 of word
  // i / 64), so a score adds the amplitudes of the peaks that count, in
  // peak order, without a branch per peak.
  const std::size_t n = peaks.size();
  const std::size_t W = (n + 63) / 64;
  // A frame's peaks fit one word; longer lists take the heap.
  std::uint64_t isNearLocal[5 * 4], coveredLocal[1];
  std::vector<std::uint64_t> isNearHeap, coveredHeap;
  std::uint64_t* isNear = isNearLocal;
  std::uint64_t* covered = coveredLocal;
  if (W > 1) {
    isNearHeap.resize(nc * W);
    coveredHeap.resize(W);
    isNear = isNearHeap.data();
    covered = coveredHeap.data();
  }
  std::fill(isNear, isNear + nc * W, 0);
  std::fill(covered, covered + W, 0);
  for (std::size_t c = 0; c < nc; ++c) {
    // Most pairs are far from any harmonic, and a product says so without
    // near()'s two divisions: near() needs f/f0 within 1.6 % of one. r can
    // round to another harmonic than f/f0 only a hair from a half, 0.5 from
    // both: below harmonic 25 that is over 2 % and both reject the pair;
    // above it the margin leaves the answer to near().
    const double inv = 1 / candidates[c];
    for (std::size_t i = 0; i < n; ++i) {
      const double r = peaks[i].f * inv;
      const double h = std::floor(r + 0.5);
      const bool far = !(h >= 1) || std::abs(r - h) > 0.02 * h;
      if (!far && near(peaks[i].f, candidates[c])) isNear[c * W + i / 64] |= std::uint64_t{1} << (i % 64);
    }
  }

  double chosen[2];
  std::size_t nChosen = 0;
  for (int slot = 0; slot < 2; ++slot) {
    double bestScore = 0;
    std::size_t best = 0;
    for (std::size_t c = 0; c < nc; ++c) {
      const double f0 = candidates[c];
      bool related = false;
      for (std::size_t t = 0; t < nChosen; ++t) {
        if (near(f0, chosen[t]) || near(chosen[t], f0)) related = true;
      }
      if (related) continue;
      double score = 0;
      for (std::size_t w = 0; w < W; ++w) {
        for (std::uint64_t m = isNear[c * W + w] & ~covered[w]; m != 0; m &= m - 1) {
          score += peaks[64 * w + static_cast<std::size_t>(std::countr_zero(m))].a;
        }
      }
      if (score > bestScore) {
        bestScore = score;
        best = c;
      }
    }
    if (!(bestScore > 0)) break;
    chosen[nChosen++] = candidates[best];
    for (std::size_t w = 0; w < W; ++w) covered[w] |= isNear[best * W + w];
  }

  double part = 0;
  double total = 0;
  for (std::size_t i = 0; i < peaks.size(); ++i) {
    const double e = peaks[i].a * peaks[i].a;
    total += e;
    if ((covered[i / 64] >> (i % 64)) & 1) part += e;
  }
  return total == 0 ? 0 : part / total;
}

double weightedTenney(std::span<const Peak> peaks) {
  const FewPeaks top = strongest(peaks, 4);
  double sum = 0;
  double wsum = 0;
  for (std::size_t i = 0; i < top.size(); ++i) {
    for (std::size_t j = i + 1; j < top.size(); ++j) {
      const double hiF = std::max(top[i].f, top[j].f);
      const double loF = std::min(top[i].f, top[j].f);
      const std::optional<Ratio> sr = simplestRatio(foldOctave(hiF / loF));
      const double w = top[i].a * top[j].a;
      sum += w * (sr ? sr->th : TH_MAX);
      wsum += w;
    }
  }
  return wsum > 0 ? sum / wsum : 0;
}

}  // namespace ondaleum::core
