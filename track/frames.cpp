#include "track/frames.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "core/consonance.hpp"
#include "core/simd.hpp"
#include "core/round.hpp"
#include "track/decibels.hpp"

namespace ondaleum::track {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

using core::roundHalfUp;
using namespace ondaleum::simd;

inline void storeF2(float* p, v2f v) { std::memcpy(p, &v, sizeof v); }

// The second's running power sum: spec[k] += p[k]·scale, k < n.
void addPower(const double* p, double scale, float* spec, std::size_t n) {
  std::size_t k = 0;
  for (; k + 1 < n; k += 2) {
    const v2d sum = widen2(spec + k) + load2(p + k) * scale;
    storeF2(spec + k, __builtin_convertvector(sum, v2f));
  }
  for (; k < n; ++k) spec[k] = static_cast<float>(static_cast<double>(spec[k]) + p[k] * scale);
}

}  // namespace

FrameSchedule frameSchedule(std::size_t length, int n) {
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

double frameCentre(const FrameSchedule& sched, std::size_t f, std::size_t length, int n) {
  if (length <= static_cast<std::size_t>(n)) return static_cast<double>(length) / 2;
  return static_cast<double>(sched.hop) * static_cast<double>(f) + sched.hop / 2.0;
}

double frameSeconds(const FrameSchedule& sched, std::size_t f, std::size_t length, double rate) {
  if (sched.frames == 1) return static_cast<double>(length) / rate;
  const double left = static_cast<double>(length) - static_cast<double>(f) * sched.hop;
  return std::max(0.0, std::min(static_cast<double>(sched.hop), left)) / rate;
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
      sched_(frameSchedule(L, k.N)),
      fft_(k.N),
      window_(blackman(k.N)),
      rowMap_(rowMapFor(k.N, rate, k.rows, k.fmin, k.fmax)),
      fr_(static_cast<std::size_t>(k.N), 0.0),
      P_(static_cast<std::size_t>(k.N / 2 + 1), 0.0),
      db_(static_cast<std::size_t>(k.N / 2), -300.0f),
      prior_(priorSpectrum(k.N, rate / k.N)),
      // The bins up to fmax, taken in doubles: a huge fmax must not overflow the count.
      A_(static_cast<std::size_t>(std::min(static_cast<double>(k.N / 2),
                                           std::floor(std::max(9000.0, k.fmax) / (rate / k.N)) + 3)),
         ownSums ? T : 0, loud, specRows),
      u8_(ownSums ? static_cast<std::size_t>(std::max(0, k.rows)) * sched_.cols : 0, 0),
      acc_(vibe::trackAccumulator()) {
  if (ownSums) {
    A_.profile.step = static_cast<double>(sched_.hop) / rate;
    A_.profile.db.assign(sched_.frames, kProfileFloorDb);
    A_.profile.chroma.assign(12 * sched_.frames, 0);
  }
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
  const double centre = frameCentre(sched_, f, L_, n_);
  return std::min(T_ - 1, static_cast<std::size_t>(std::floor(centre / rate_)));
}

std::size_t FrameAnalysis::frameFirst(std::size_t f) const {
  const double start = roundHalfUp(frameCentre(sched_, f, L_, n_) - n_ / 2.0);
  return static_cast<std::size_t>(std::clamp(start, 0.0, static_cast<double>(L_)));
}

std::size_t FrameAnalysis::frameEnd(std::size_t f) const {
  const double start = roundHalfUp(frameCentre(sched_, f, L_, n_) - n_ / 2.0);
  return static_cast<std::size_t>(std::clamp(start + n_, 0.0, static_cast<double>(L_)));
}

FrameAnalysis::FrameLevel FrameAnalysis::powerSpectrum(std::size_t f) {
  const std::size_t L = L_;
  const int N = n_;
  const double centre = frameCentre(sched_, f, L, N);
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
  vibe::AudioFeatures cues = acousticFrame(std::span<const double>(P, P_.size()), binHz_, lv.level, prior_);
  const double seconds = frameSeconds(sched_, f, L, rate_);
  if (into_) {
    held_.push_back({std::move(cues), seconds});
  } else {
    vibe::accumulateTrack(&acc_, &cues, seconds);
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
    rowP_[i] = largestPower(P, static_cast<std::size_t>(rowMap_.k0[ri]), static_cast<std::size_t>(rowMap_.k1[ri]) + 1);
  }
  toDecibels(rowP_.data(), sc_, rowDb_.data(), wide);
  toDecibels(P + narrowLo_, sc_, narrowDb_.data(), narrowDb_.size());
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

  // 7. Harmony of frames above −50 dBFS mean square; the frame's profile
  // either way.
  double frameChroma[12] = {};
  const double levelDb = lv.level ? *lv.level : kNaN;
  if (!(e >= 1e-5)) {
    profileFrame(A.profile, f, levelDb, frameChroma);
    return;
  }
  // The peak band (40 Hz to 9 kHz) ends below KB: only bins the second's sums
  // keep are looked at.
  const std::vector<core::Peak> pk =
      peaksOfPower(std::span<const double>(P, db_.size()), sc_, binHz_, 24, peakScratch_);
  // Each peak's pitch class, worked out once for both sums.
  pcs_.resize(pk.size());
  for (std::size_t i = 0; i < pk.size(); ++i) {
    pcs_[i] = static_cast<std::size_t>(pitchClass(pk[i].f, a4_));
    frameChroma[pcs_[i]] += pk[i].a * pk[i].a;
  }
  profileFrame(A.profile, f, levelDb, frameChroma);
  if (pk.empty()) return;
  const double R = core::roughness(pk);
  const double h = core::harmonyScore(R, core::weightedTenney(pk), core::harmonicEnergyRatio(pk));
  A.hS[s] += e * h;
  A.eS[s] += e;
  A.rS[s] += e * R;
  for (std::size_t i = 0; i < pk.size(); ++i) {
    const core::Peak& p = pk[i];
    const std::size_t j = 12 * s + pcs_[i];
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
  reusePiece(p, first);
  return p;
}

void FrameAnalysis::reusePiece(FrameAnalysis& p, std::size_t first) {
  p.x_ = x_;
  p.base_ = base_;
  p.into_ = this;
  p.held_.clear();
  // Spectral change compares a frame with the one before; the memory of
  // that one depends on nothing earlier (one frame overwrites all of it).
  if (first > 0) {
    const FrameLevel lv = p.powerSpectrum(first - 1);
    acousticFrame(std::span<const double>(p.P_), p.binHz_, lv.level, p.prior_);
  } else {
    p.prior_ = priorSpectrum(n_, binHz_);
  }
}

void FrameAnalysis::join(FrameAnalysis& later) {
  for (const EnergyShare& share : later.held_) {
    if (into_) {
      held_.push_back(share);
    } else {
      vibe::accumulateTrack(&acc_, &share.cues, share.seconds);
    }
  }
  later.held_.clear();
  // Frames after the piece's compare with its last one (a swap: the piece
  // keeps arrays of the right size for its next use).
  std::swap(prior_, later.prior_);
}

}  // namespace ondaleum::track
