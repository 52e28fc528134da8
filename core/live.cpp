#include "core/live.hpp"

#include <algorithm>
#include <cmath>

#include "core/consonance.hpp"
#include "core/round.hpp"

namespace ondaleum::core {

void LiveAnalysis::restart() {
  chroma_.fill(0);
  firstA_ = true;
  lastSig_.reset();
}

double LiveAnalysis::strongest(std::span<const Peak> peaks, int pc) const {
  int best = -1, bestOfPc = -1;
  for (std::size_t i = 0; i < peaks.size(); ++i) {
    const int k = static_cast<int>(i);
    if (best < 0 || peaks[i].a > peaks[best].a) best = k;
    if (pc >= 0 && i < peakPc_.size() && peakPc_[i] == pc && (bestOfPc < 0 || peaks[i].a > peaks[bestOfPc].a)) bestOfPc = k;
  }
  const int at = bestOfPc >= 0 ? bestOfPc : best;
  return at >= 0 ? peaks[at].f : 0;
}

const LiveFrame& LiveAnalysis::frame(std::span<const float> db, double binHz, double a4, double now, double harmony) {
  LiveFrame& o = out_;
  o.peaks = pickPeaks(db, binHz, kMaxPeaks);
  o.bump = false;
  const double dt = std::min(0.25, now - lastA_);
  lastA_ = now;
  const std::size_t n = o.peaks.size();
  o.sound = n > 0;
  if (!o.sound) return o;

  const std::span<const Peak> peaks(o.peaks);
  o.R = roughness(peaks);
  o.her = harmonicEnergyRatio(peaks);
  o.thw = weightedTenney(peaks);
  const double kh = firstA_ ? 1 : 1 - std::exp(-dt / 0.6);
  const double kc = firstA_ ? 1 : 1 - std::exp(-dt / 0.35);
  const double prev = std::isfinite(harmony) ? harmony : 0;
  o.harmony = prev + kh * (harmonyScore(o.R, o.thw, o.her) - prev);

  // Pitch-class energy: each peak's a² to its class, as a share of the total.
  std::array<double, 12> inst{};
  double total = 0, amax = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const double e = peaks[i].a * peaks[i].a;
    const int pc = pcOf(peaks[i].f, a4);
    peakPc_[i] = static_cast<std::int8_t>(pc);
    inst[pc] += e;
    total += e;
    amax = std::max(amax, peaks[i].a);
  }
  if (!(total > 0)) total = 1;
  for (int c = 0; c < 12; ++c) {
    chroma_[c] = static_cast<float>(chroma_[c] + kc * (inst[c] / total - chroma_[c]));
  }
  firstA_ = false;

  // Up to four classes, strongest first, each at least 15 % of the first.
  o.pcs.clear();
  std::array<bool, 12> picked{};
  double top = 0;
  for (int round = 0; round < 4; ++round) {
    int best = -1;
    for (int c = 0; c < 12; ++c) {
      if (!picked[c] && (best < 0 || chroma_[c] > chroma_[best])) best = c;
    }
    const double v = chroma_[best];
    if (round == 0) top = v;
    if (!(top > 0) || v < 0.15 * top) break;
    picked[best] = true;
    o.pcs.push_back({best, v / top});
  }

  const int A = o.pcs.empty() ? -1 : o.pcs[0].pc;
  const int B = o.pcs.size() > 1 ? o.pcs[1].pc : A;
  const double fa = strongest(peaks, A), fb = strongest(peaks, B);
  o.f1 = std::min(fa, fb);
  o.f2 = o.f1 * foldOctave(std::max(fa, fb) / o.f1);
  o.ratio = simplestRatio(o.f2 / o.f1);
  o.beatHz = 0;
  if (o.ratio) {
    const double beat = std::abs(o.ratio->q * o.f2 - o.ratio->p * o.f1);
    // Below the error of the peak estimates (about 0.01 bin per peak, times
    // the harmonic numbers) a beat is not told apart from none.
    if (beat > 0.01 * binHz * (o.ratio->p + o.ratio->q)) o.beatHz = beat;
  }

  // The pitch content's signature: the picked classes, the pair, and every
  // strong peak's quarter tone. Wrapping 32-bit arithmetic, as a hash.
  std::uint32_t mask = 0;
  for (const LivePitchClass& p : o.pcs) mask |= 1u << p.pc;
  std::uint32_t sig = mask * 169u + static_cast<std::uint32_t>((A + 1) * 13 + (B + 1));
  for (std::size_t i = 0; i < n; ++i) {
    if (peaks[i].a < 0.2 * amax) continue;
    const double q = roundHalfUp(24 * std::log2(peaks[i].f / 440));
    sig = sig * 31u + static_cast<std::uint32_t>(static_cast<std::int32_t>(q));
  }
  const auto signature = static_cast<std::int32_t>(sig);
  if ((!lastSig_ || *lastSig_ != signature) && now - lastBump_ >= 1.0 / 30) {
    o.bump = true;
    lastSig_ = signature;
    lastBump_ = now;
  }
  return o;
}

}  // namespace ondaleum::core
