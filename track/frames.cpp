#include "track/frames.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

#include "core/consonance.hpp"
#include "core/simd.hpp"
#include "core/round.hpp"

namespace ondaleum::track {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

using core::roundHalfUp;

// Natural logarithm of a positive normal double, after fdlibm's e_log.c:
// x = 2^k·m with m in [√½, √2), f = m − 1, s = f/(2 + f), and
// ln(1 + f) = f − (f²/2 − s·(f²/2 + R(s²))) with R a minimax polynomial;
// error below 1 ulp. Written once for two lanes so it vectorises, and ours
// so the native and WebAssembly builds give the same bits.
constexpr double kLn2Hi = 6.93147180369123816490e-01;
constexpr double kLn2Lo = 1.90821492927058770002e-10;
constexpr double kLg1 = 6.666666666666735130e-01;
constexpr double kLg2 = 3.999999999940941908e-01;
constexpr double kLg3 = 2.857142874366239149e-01;
constexpr double kLg4 = 2.222219843214978396e-01;
constexpr double kLg5 = 1.818357216161805012e-01;
constexpr double kLg6 = 1.531383769920937332e-01;
constexpr double kLg7 = 1.479819860511658591e-01;
constexpr double kSqrt2 = 1.41421356237309504880;
constexpr double kTenOverLn10 = 4.34294481903251827651;  // 10 / ln 10

using namespace ondaleum::simd;

inline v2d logPositive2(v2d x) {
  const v2l bits = bitsOf(x);
  v2d m = fromBits((bits & 0x000fffffffffffffLL) | 0x3ff0000000000000LL);
  // Biased exponent as a double without an integer conversion (which
  // WebAssembly's SIMD lacks for 64-bit lanes): (2^52 + e) − 2^52.
  const v2d e = fromBits(((bits >> 52) & 0x7ff) | 0x4330000000000000LL) - 4503599627370496.0 - 1023.0;
  const v2l big = opaque(m > kSqrt2);
  m = fromBits((bitsOf(m * 0.5) & big) | (bitsOf(m) & ~big));
  const v2d k = e + fromBits(bitsOf(v2d{1.0, 1.0}) & big);
  const v2d f = m - 1.0;
  const v2d hfsq = 0.5 * f * f;
  const v2d s = f / (2.0 + f);
  const v2d z = s * s;
  const v2d w = z * z;
  const v2d t1 = w * (kLg2 + w * (kLg4 + w * kLg6));
  const v2d t2 = z * (kLg1 + w * (kLg3 + w * (kLg5 + w * kLg7)));
  const v2d R = t2 + t1;
  return k * kLn2Hi - ((hfsq - (s * (hfsq + R) + k * kLn2Lo)) - f);
}

// p where it is a finite positive number, else 0 (NaN fails both tests).
inline v2d usable(v2d p) {
  const v2l ok = opaque(p > 0.0) & opaque(p <= std::numeric_limits<double>::max());
  return fromBits(bitsOf(p) & ok);
}

inline double decibel(double p) {
  if (!(p > 1e-30)) return -300;
  const v2d v = logPositive2(v2d{p, p});
  return v[0] * kTenOverLn10;
}

}  // namespace

namespace {

// Two decibel values as floats, −300 where x ≤ 1e−30 (or NaN).
inline v2f decibels2(v2d x) {
  const v2d d = logPositive2(x) * kTenOverLn10;
  const v2l ok = x > 1e-30;
  return __builtin_convertvector(select(ok, d, v2d{-300.0, -300.0}), v2f);
}

inline void storeF2(float* p, v2f v) { std::memcpy(p, &v, sizeof v); }

}  // namespace

void tgDecibels(const double* p, double scale, float* db, std::size_t n) {
  std::size_t k = 0;
  for (; k + 1 < n; k += 2) storeF2(db + k, decibels2(load2(p + k) * scale));
  for (; k < n; ++k) db[k] = static_cast<float>(decibel(p[k] * scale));
}

namespace {

// The second's running power sum: spec[k] += p[k]·scale, k < n.
void addPower(const double* p, double scale, float* spec, std::size_t n) {
  std::size_t k = 0;
  for (; k + 1 < n; k += 2) {
    const v2d sum = widen2(spec + k) + load2(p + k) * scale;
    storeF2(spec + k, __builtin_convertvector(sum, v2f));
  }
  for (; k < n; ++k) spec[k] = static_cast<float>(static_cast<double>(spec[k]) + p[k] * scale);
}

// The largest of p[a..b), NaN skipped; 0 for none. Four lanes, so the
// loop is not bound by one comparison's latency; order does not matter.
double maxPower(const double* p, std::size_t a, std::size_t b) {
  v2d m0 = {0, 0}, m1 = {0, 0};
  std::size_t k = a;
  for (; k + 3 < b; k += 4) {
    m0 = max2(m0, load2(p + k));
    m1 = max2(m1, load2(p + k + 2));
  }
  m0 = max2(m0, m1);
  double m = m0[0] > m0[1] ? m0[0] : m0[1];
  for (; k < b; ++k) m = p[k] > m ? p[k] : m;
  return m;
}

// The float tgDecibels gives power p. It never decreases as p grows (NaN
// gives what 0 gives), so the decibels of the largest power are the largest
// decibels, and a median of powers is the median of their decibels: a frame
// takes the logarithm only of the few bins whose decibels matter.
inline float dbOf(double p, double scale) { return static_cast<float>(decibel(p * scale)); }

}  // namespace

// Bins below the threshold's power, and bins not above their right
// neighbour, cannot be peaks and need no logarithm.
std::vector<core::Peak> tgPeaksOfPower(std::span<const double> power, double scale, double binHz, int maxPeaks,
                                       PeakScratch& scratch) {
  const double* p = power.data();
  const std::size_t bins = power.size();
  std::vector<core::Peak> peaks;
  const std::optional<core::PeakBand> band = core::peakBand(bins, binHz);
  if (!band || maxPeaks <= 0) return peaks;
  const std::size_t lo = band->lo, hi = band->hi;
  const double mx = dbOf(maxPower(p, lo, hi), scale);
  if (!std::isfinite(mx) || mx < -90) return peaks;
  const double floorDb = dbOf(core::upperMedianOfPowers(power, lo, hi), scale) + 6;
  const double thr = std::max(floorDb, mx - 60);
  // 0.05 dB below the threshold: far more than the rounding of dbOf.
  const double cut = std::pow(10.0, (thr - 0.05) / 10) / scale;
  // The candidates' and their neighbours' powers, then their decibels in
  // one vectorised sweep (one logarithm at a time would wait on each).
  scratch.bin.resize(hi - lo);
  scratch.p.resize(3 * (hi - lo));
  scratch.db.resize(3 * (hi - lo));
  std::size_t n = 0;
  for (std::size_t k = lo; k < hi; ++k) {
    const double b = p[k];
    if (!(b >= cut) || p[k + 1] >= b) continue;
    scratch.bin[n] = static_cast<std::uint32_t>(k);
    scratch.p[3 * n] = p[k - 1];
    scratch.p[3 * n + 1] = b;
    scratch.p[3 * n + 2] = p[k + 1];
    ++n;
  }
  const float* db = scratch.db.data();
  tgDecibels(scratch.p.data(), scale, scratch.db.data(), 3 * n);
  core::Peak found;
  for (std::size_t i = 0; i < n; ++i) {
    if (core::peakAt(db[3 * i], db[3 * i + 1], db[3 * i + 2], scratch.bin[i], binHz, thr, found)) {
      peaks.push_back(found);
    }
  }
  core::keepLoudest(peaks, maxPeaks);
  return peaks;
}

RowMap tgRowMap(int n, double rate, int rows, double fmin, double fmax) {
  RowMap m;
  const auto count = static_cast<std::size_t>(std::max(0, rows));
  m.k0.assign(count, -1);
  m.k1.assign(count, -1);
  m.t.assign(count, 0.0f);
  const int nb = n / 2;
  const double binHz = rate / n;
  const double lr = std::log(fmax / fmin) / rows;
  for (int r = 0; r < rows; ++r) {
    const int j = rows - 1 - r;  // row 0 is the top
    const double fa = fmin * std::exp(j * lr);
    const double fb = fmin * std::exp((j + 1) * lr);
    const double kc = std::sqrt(fa * fb) / binHz;
    const double a = std::ceil(fa / binHz);
    const double b = std::min(static_cast<double>(nb - 1), std::ceil(fb / binHz) - 1);
    const auto i = static_cast<std::size_t>(r);
    // Above the last bin, or no number at all (a band too wide for a double,
    // fmax/fmin overflowing): no data.
    if (!(kc < nb - 1)) continue;
    if (b > a) {
      m.k0[i] = static_cast<std::int32_t>(a);
      m.k1[i] = static_cast<std::int32_t>(b);
    } else {
      const double k0 = std::floor(kc);
      m.k0[i] = m.k1[i] = static_cast<std::int32_t>(k0);
      m.t[i] = static_cast<float>(kc - k0);
    }
  }
  return m;
}

int tgPc(double f, double a4) {
  const double m = roundHalfUp(69 + 12 * std::log2(f / a4));
  if (!std::isfinite(m)) return 0;
  // m is a whole number; in int range the remainder needs no fmod.
  if (std::abs(m) < 1e9) {
    const int r = static_cast<int>(m) % 12;
    return r < 0 ? r + 12 : r;
  }
  const double r = std::fmod(m, 12.0);
  return static_cast<int>(std::fmod(r + 12.0, 12.0));
}

TopPcs tgTopPcs(std::span<const float> ch, std::size_t o) {
  TopPcs out;
  bool taken[12] = {};
  double top = 0;
  for (int pass = 0; pass < 4; ++pass) {
    int best = -1;
    double value = 0;
    for (int pc = 0; pc < 12; ++pc) {
      if (taken[pc]) continue;
      const double v = ch[o + static_cast<std::size_t>(pc)];
      if (best < 0 || v > value) {  // on equal values the lower class wins
        best = pc;
        value = v;
      }
    }
    if (pass == 0) top = value;
    if (!(top > 0) || value < 0.15 * top) break;
    taken[best] = true;
    out.pc[static_cast<std::size_t>(out.count)] = best;
    out.w[static_cast<std::size_t>(out.count)] = value / top;
    ++out.count;
  }
  return out;
}

FrameSchedule tgFrameSchedule(std::size_t length, int n) {
  FrameSchedule s{};
  const double perHop = static_cast<double>(length) / 2400;
  int hop = 512;
  while (hop < 4096 && 2.0 * hop <= perHop) hop *= 2;
  s.hop = hop;
  s.frames = length <= static_cast<std::size_t>(n) ? 1 : (length + static_cast<std::size_t>(hop) - 1) / static_cast<std::size_t>(hop);
  s.fpc = (s.frames + 8191) / 8192;
  s.cols = (s.frames + s.fpc - 1) / s.fpc;
  return s;
}

double tgFrameCentre(const FrameSchedule& sched, std::size_t f, std::size_t length, int n) {
  if (length <= static_cast<std::size_t>(n)) return static_cast<double>(length) / 2;
  return static_cast<double>(sched.hop) * static_cast<double>(f) + sched.hop / 2.0;
}

double tgFrameSeconds(const FrameSchedule& sched, std::size_t f, std::size_t length, double rate) {
  if (sched.frames == 1) return static_cast<double>(length) / rate;
  const double left = static_cast<double>(length) - static_cast<double>(f) * sched.hop;
  return std::max(0.0, std::min(static_cast<double>(sched.hop), left)) / rate;
}

PriorSpectrum tgPriorSpectrum(int n, double binHz) {
  PriorSpectrum p;
  p.power.assign(static_cast<std::size_t>(n / 2), 0.0);
  p.binHz = binHz;
  return p;
}

vibe::AudioFeatures tgAcousticFrame(std::span<const double> power, double binHz, std::optional<double> level,
                                    PriorSpectrum& prior) {
  const std::size_t half = power.empty() ? 0 : power.size() - 1;  // N/2
  const bool available = level.has_value() && (std::isfinite(*level) || *level == -kInf);
  const bool silent = available && *level <= vibe::VF_CALIBRATION.silenceDb;

  // DC and Nyquist are left out, as the live analyser's features do. Both
  // passes run two bins at a time (even and odd k in separate lanes, added
  // at the end), so they vectorise the same way natively and in WebAssembly.
  const double* P = power.data();
  double total = 0, weighted = 0, bass = 0;
  const bool sounding = available && !silent;
  // Bass bins form a prefix: k·binHz ≤ 250 Hz.
  std::size_t kBass = 1;
  while (kBass < half && static_cast<double>(kBass) * binHz <= vibe::VF_CALIBRATION.bassHz) ++kBass;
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
  r.flux = vibe::vfClamp(flux);
  return r;
}

FrameAccumulators::FrameAccumulators(std::size_t kb, std::size_t t, std::span<const float> loudness,
                                     std::size_t rows)
    : KB(kb),
      T(t),
      loud(loudness),
      hS(t, 0.0),
      eS(t, 0.0),
      rS(t, 0.0),
      nfr(t, 0),
      spec((rows > 0 ? std::min(rows, t) : t) * kb, 0.0f),
      specRows(std::max<std::size_t>(1, rows > 0 ? std::min(rows, t) : t)),
      chroma(12 * t, 0.0f),
      bestF(12 * t, 0.0f),
      bestA(12 * t, 0.0f) {}

SecondRecord::SecondRecord(std::size_t t)
    : harmony(t, static_cast<float>(kNaN)),
      rough(t, static_cast<float>(kNaN)),
      rmsDb(t, static_cast<float>(kNaN)),
      pc(4 * t, -1),
      pf(4 * t, 0.0f),
      pw(4 * t, 0.0f),
      rLo(t, 0.0f),
      rHi(t, 0.0f),
      rShare(t, 0.0f),
      clip(t, 0),
      run(t, 0) {}

void tgSecond(std::size_t s, const FrameAccumulators& A, SecondRecord& out, SecondScratch& scratch, double binHz,
              double a4) {
  const double e = A.eS[s];
  const std::uint32_t n = A.nfr[s];
  if (e > 0) {
    out.harmony[s] = static_cast<float>(A.hS[s] / e);
    out.rough[s] = static_cast<float>(A.rS[s] / e / core::R_REF);
    out.rmsDb[s] = A.loud[s];
  } else {
    out.harmony[s] = out.rough[s] = out.rmsDb[s] = static_cast<float>(kNaN);
  }
  if (!(e > 0) || n == 0) return;

  const TopPcs top = tgTopPcs(A.chroma, 12 * s);
  for (int k = 0; k < top.count; ++k) {
    out.pc[4 * s + static_cast<std::size_t>(k)] = static_cast<std::int8_t>(top.pc[static_cast<std::size_t>(k)]);
    out.pw[4 * s + static_cast<std::size_t>(k)] = static_cast<float>(top.w[static_cast<std::size_t>(k)]);
  }

  // The second's mean power spectrum, and its peaks.
  const float* spec = A.specRow(s);
  double* mean = scratch.power.data();
  const double nd = n;
  for (std::size_t k = 0; k < A.KB; ++k) mean[k] = static_cast<double>(spec[k]) / nd;
  const std::vector<core::Peak> pk = tgPeaksOfPower(scratch.power, 1.0, binHz, 24, scratch.peaks);

  for (int k = 0; k < top.count; ++k) {
    const int want = top.pc[static_cast<std::size_t>(k)];
    double f = 0, a = 0;
    bool found = false;
    for (const core::Peak& p : pk) {
      if (tgPc(p.f, a4) == want && (!found || p.a > a)) {
        f = p.f;
        a = p.a;
        found = true;
      }
    }
    if (!found) f = A.bestF[12 * s + static_cast<std::size_t>(want)];
    out.pf[4 * s + static_cast<std::size_t>(k)] = static_cast<float>(f);
  }

  // Roughest pair: its term of roughness(pk)·Σa is roughness([i, j])·(a_i + a_j).
  double best = 0;
  std::size_t bi = 0, bj = 0;
  bool found = false;
  for (std::size_t i = 0; i < pk.size(); ++i) {
    for (std::size_t j = i + 1; j < pk.size(); ++j) {
      const core::Peak pair[2] = {pk[i], pk[j]};
      const double d = core::roughness(pair) * (pk[i].a + pk[j].a);
      if (d > best) {
        best = d;
        bi = i;
        bj = j;
        found = true;
      }
    }
  }
  double sum = 0;
  for (const core::Peak& p : pk) sum += p.a;
  const double tot = core::roughness(pk) * sum;
  if (found && tot > 0) {
    out.rLo[s] = static_cast<float>(pk[bi].f);
    out.rHi[s] = static_cast<float>(pk[bj].f);
    out.rShare[s] = static_cast<float>(std::min(1.0, best / tot));
  }
}

FrameAnalysis::FrameAnalysis(std::span<const float> x, double rate, double a4, const ScanConstants& k, std::size_t T,
                             std::span<const float> loud)
    : FrameAnalysis(x.data(), 0, x.size(), rate, a4, k, T, loud, true, 0) {}

FrameAnalysis::FrameAnalysis(std::size_t L, double rate, double a4, const ScanConstants& k, std::size_t T,
                             std::span<const float> loud, std::size_t specRows)
    : FrameAnalysis(nullptr, 0, L, rate, a4, k, T, loud, true, specRows) {}

FrameAnalysis::FrameAnalysis(const float* x, std::size_t base, std::size_t L, double rate, double a4,
                             const ScanConstants& k, std::size_t T, std::span<const float> loud, bool ownSums,
                             std::size_t specRows)
    : x_(x),
      base_(base),
      L_(L),
      rate_(rate),
      a4_(a4),
      k_(k),
      n_(k.N),
      rows_(k.rows),
      T_(T),
      binHz_(rate / k.N),
      sc_(1.0 / (static_cast<double>(k.N) * k.N)),
      sched_(tgFrameSchedule(L, k.N)),
      fft_(k.N),
      window_(tgBlackman(k.N)),
      rowMap_(tgRowMap(k.N, rate, k.rows, k.fmin, k.fmax)),
      fr_(static_cast<std::size_t>(k.N), 0.0),
      P_(static_cast<std::size_t>(k.N / 2 + 1), 0.0),
      db_(static_cast<std::size_t>(k.N / 2), -300.0f),
      prior_(tgPriorSpectrum(k.N, rate / k.N)),
      // The bins up to fmax, taken in doubles: a huge fmax must not overflow the count.
      A_(static_cast<std::size_t>(std::min(static_cast<double>(k.N / 2),
                                           std::floor(std::max(9000.0, k.fmax) / (rate / k.N)) + 3)),
         ownSums ? T : 0, loud, specRows),
      u8_(ownSums ? static_cast<std::size_t>(std::max(0, k.rows)) * sched_.cols : 0, 0),
      acc_(vibe::vfTrackAccumulator()) {
  std::size_t lo = 0, hi = 0;  // narrow rows' bins k0 .. k0 + 1
  bool anyNarrow = false;
  for (std::size_t r = 0; r < rowMap_.k0.size(); ++r) {
    const std::int32_t k0 = rowMap_.k0[r];
    if (k0 < 0) continue;
    if (rowMap_.k1[r] > k0) {
      rowWide_.push_back(static_cast<std::int32_t>(r));
      continue;
    }
    const auto bin = static_cast<std::size_t>(k0);
    lo = anyNarrow ? std::min(lo, bin) : bin;
    hi = anyNarrow ? std::max(hi, bin + 1) : bin + 1;
    anyNarrow = true;
  }
  second_.power.assign(static_cast<std::size_t>(k.N / 2), 0.0);
  rowP_.assign(rowWide_.size(), 0.0);
  rowDb_.assign(rowWide_.size(), 0.0f);
  narrowLo_ = lo;
  narrowDb_.assign(anyNarrow ? hi - lo + 1 : 0, 0.0f);
}

std::size_t FrameAnalysis::secondOf(std::size_t f) const {
  const double centre = tgFrameCentre(sched_, f, L_, n_);
  return std::min(T_ - 1, static_cast<std::size_t>(std::floor(centre / rate_)));
}

std::size_t FrameAnalysis::frameFirst(std::size_t f) const {
  const double start = roundHalfUp(tgFrameCentre(sched_, f, L_, n_) - n_ / 2.0);
  return static_cast<std::size_t>(std::clamp(start, 0.0, static_cast<double>(L_)));
}

std::size_t FrameAnalysis::frameEnd(std::size_t f) const {
  const double start = roundHalfUp(tgFrameCentre(sched_, f, L_, n_) - n_ / 2.0);
  return static_cast<std::size_t>(std::clamp(start + n_, 0.0, static_cast<double>(L_)));
}

FrameAnalysis::FrameLevel FrameAnalysis::powerSpectrum(std::size_t f) {
  const std::size_t L = L_;
  const int N = n_;
  const double centre = tgFrameCentre(sched_, f, L, N);
  const double start = roundHalfUp(centre - N / 2.0);
  // The frame's first sample in the window (only read where it lies in the file).
  const auto at = [&](double i) { return x_ + static_cast<std::ptrdiff_t>(i - static_cast<double>(base_)); };

  // 1. Windowed copy; samples outside the file are zeros.
  const double lo = std::max(0.0, -start);
  const double hi = std::min(static_cast<double>(N), static_cast<double>(L) - start);
  const auto n0 = static_cast<std::size_t>(lo);
  const auto n1 = hi > lo ? static_cast<std::size_t>(hi) : n0;
  double* fr = fr_.data();
  const double* w = window_.data();
  double* P = P_.data();
  double squares = 0;
  if (n0 == 0 && n1 == static_cast<std::size_t>(N)) {
    // 1–2. A frame inside the file: windowed straight into the transform.
    squares = fft_.windowed(at(start), w, P);
  } else {
    std::fill(fr, fr + n0, 0.0);
    std::fill(fr + n1, fr + N, 0.0);
    if (n1 > n0) {
      const float* xs = at(start);
      // Four running sums of squares, so the loop is not bound by one
      // addition's latency (the same lanes as RealFft::windowed).
      v2d s0 = {0, 0}, s1 = {0, 0};
      std::size_t i = n0;
      for (; i + 3 < n1; i += 4) {
        const v2d a = widen2(xs + i), b = widen2(xs + i + 2);
        store2(fr + i, a * load2(w + i));
        store2(fr + i + 2, b * load2(w + i + 2));
        s0 += a * a;
        s1 += b * b;
      }
      squares = (s0[0] + s1[0]) + (s0[1] + s1[1]);
      for (; i < n1; ++i) {
        const double v = xs[i];
        fr[i] = v * w[i];
        squares += v * v;
      }
    }
    // 2. Power spectrum.
    fft_(fr, P);
  }
  const double e = squares / N;
  const std::size_t samples = n1 - n0;
  // Padding does not lower the frame's level.
  std::optional<double> level;
  if (samples > 0 && std::isfinite(e)) {
    level = e == 0 ? -kInf : 10 * std::log10(e * N / static_cast<double>(samples));
  }
  return {e, level};
}

// Kept out of line: V8 optimises a WebAssembly function only between calls,
// so the scan's loop must call the per-frame work, not contain it.
__attribute__((noinline)) void FrameAnalysis::frame(std::size_t f) {
  const std::size_t L = L_;
  const std::size_t s = secondOf(f);
  FrameAccumulators& A = into_ ? into_->A_ : A_;
  std::vector<std::uint8_t>& cells = into_ ? into_->u8_ : u8_;
  const FrameLevel lv = powerSpectrum(f);
  const double e = lv.meanSquare;
  double* P = P_.data();

  // 3. Acoustic cues.
  vibe::AudioFeatures cues = tgAcousticFrame(std::span<const double>(P, P_.size()), binHz_, lv.level, prior_);
  const double seconds = tgFrameSeconds(sched_, f, L, rate_);
  if (into_) {
    held_.push_back({std::move(cues), seconds});
  } else {
    vibe::vfTrackAccumulate(&acc_, &cues, seconds);
  }

  // 4. The second's power sum of |X_k/N|².
  const std::size_t KB = A.KB;
  addPower(P, sc_, A.specRow(s), KB);

  // 5. Count the frame.
  A.nfr[s] += 1;

  // 6. Spectrogram column: the loudest frame of the column wins each cell.
  // A wide row's decibels are those of its largest power (NaN counts as 0);
  // the logarithms are taken in two vectorised sweeps.
  const std::size_t wide = rowWide_.size();
  for (std::size_t i = 0; i < wide; ++i) {
    const auto ri = static_cast<std::size_t>(rowWide_[i]);
    rowP_[i] = maxPower(P, static_cast<std::size_t>(rowMap_.k0[ri]), static_cast<std::size_t>(rowMap_.k1[ri]) + 1);
  }
  tgDecibels(rowP_.data(), sc_, rowDb_.data(), wide);
  tgDecibels(P + narrowLo_, sc_, narrowDb_.data(), narrowDb_.size());
  const std::size_t col = f / sched_.fpc;
  const std::size_t cols = sched_.cols;
  std::size_t nextWide = 0;
  for (int r = 0; r < rows_; ++r) {
    const auto ri = static_cast<std::size_t>(r);
    const std::int32_t k0 = rowMap_.k0[ri];
    if (k0 < 0) continue;
    double v;
    if (rowMap_.k1[ri] > k0) {
      v = rowDb_[nextWide++];
    } else {
      const float* d = narrowDb_.data() + (static_cast<std::size_t>(k0) - narrowLo_);
      const double a = d[0];
      v = a + (static_cast<double>(d[1]) - a) * static_cast<double>(rowMap_.t[ri]);
    }
    const double u = (v + 120) * 2.125;
    std::uint8_t& cell = cells[ri * cols + col];
    if (u > cell) cell = static_cast<std::uint8_t>(std::min(255.0, u));
  }

  // 7. Harmony of frames above −50 dBFS mean square.
  if (!(e >= 1e-5)) return;
  // The peak band (40 Hz to 9 kHz) ends below KB: only bins the second's sums
  // keep are looked at.
  const std::vector<core::Peak> pk =
      tgPeaksOfPower(std::span<const double>(P, db_.size()), sc_, binHz_, 24, peakScratch_);
  if (pk.empty()) return;
  const double R = core::roughness(pk);
  const double h = core::harmonyScore(R, core::weightedTenney(pk), core::harmonicEnergyRatio(pk));
  A.hS[s] += e * h;
  A.eS[s] += e;
  A.rS[s] += e * R;
  for (const core::Peak& p : pk) {
    const std::size_t j = 12 * s + static_cast<std::size_t>(tgPc(p.f, a4_));
    A.chroma[j] = static_cast<float>(static_cast<double>(A.chroma[j]) + p.a * p.a);
    if (p.a > A.bestA[j]) {
      A.bestA[j] = static_cast<float>(p.a);
      A.bestF[j] = static_cast<float>(p.f);
    }
  }
}

bool FrameAnalysis::opensPiece(std::size_t f) const {
  return f > 0 && f < sched_.frames && f % sched_.fpc == 0 && secondOf(f) != secondOf(f - 1);
}

FrameAnalysis FrameAnalysis::piece(std::size_t first) {
  FrameAnalysis p(x_, base_, L_, rate_, a4_, k_, T_, A_.loud, false, 0);
  p.into_ = this;
  // Spectral change compares a frame with the one before; the memory of
  // that one depends on nothing earlier.
  if (first > 0) {
    const FrameLevel lv = p.powerSpectrum(first - 1);
    tgAcousticFrame(std::span<const double>(p.P_), p.binHz_, lv.level, p.prior_);
  }
  return p;
}

void FrameAnalysis::join(FrameAnalysis&& later) {
  for (const EnergyShare& share : later.held_) {
    if (into_) {
      held_.push_back(share);
    } else {
      vibe::vfTrackAccumulate(&acc_, &share.cues, share.seconds);
    }
  }
  later.held_.clear();
  // Frames after the piece's compare with its last one.
  prior_ = std::move(later.prior_);
}

}  // namespace ondaleum::track
