/*
 * Cuts a track into sections from per-second chroma and loudness and sums the per-second records
 * into a whole-track summary. noveltyCurve scores each second as a change point, and sectionBounds
 * keeps its strongest well-spaced peaks, or else cuts equal parts. trackInsight weights each
 * scored second by its power.
 */
#include "track/sections.hpp"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "core/round.hpp"

namespace ondaleum::track {
namespace {

using core::roundHalfUp;

}  // namespace

Novelty noveltyCurve(std::span<const float> chroma, std::span<const float> loud, std::size_t T) {
  const auto t = static_cast<long long>(T);
  const double td = static_cast<double>(T);
  Novelty out;
  // The window is round(T/10) held to 2..8 seconds. For example, T = 45 gives 5, T = 10 gives 2
  // and T = 200 gives 8.
  const long long w = static_cast<long long>(std::clamp(roundHalfUp(td / 10), 2.0, 8.0));
  out.w = w;
  // For example, T = 4 with w = 2 returns an empty curve, which sectionBounds reads as no peaks.
  if (t < 2 * w + 1) return out;

  // Per-second chroma normalised to sum 1, so loud seconds do not dominate.
  std::vector<double> norm(12 * T, 0.0);
  for (std::size_t s = 0; s < T; ++s) {
    double sum = 0;
    for (std::size_t c = 0; c < 12; ++c) sum += chroma[12 * s + c];
    // A silent second keeps an all-zero row.
    if (sum == 0) continue;
    for (std::size_t c = 0; c < 12; ++c) norm[12 * s + c] = chroma[12 * s + c] / sum;
  }

  std::vector<double>& nov = out.nov;
  nov.assign(T + 1, 0.0);
  // Only s in w..T−w has both windows, [s−w, s) and [s, s+w), inside 0..T.
  for (long long s = w; s <= t - w; ++s) {
    double A[12] = {}, B[12] = {};
    double la = 0, lb = 0;
    for (long long i = s - w; i < s; ++i) {
      for (std::size_t c = 0; c < 12; ++c) A[c] += norm[12 * static_cast<std::size_t>(i) + c];
      la += loud[static_cast<std::size_t>(i)];
    }
    for (long long i = s; i < s + w; ++i) {
      for (std::size_t c = 0; c < 12; ++c) B[c] += norm[12 * static_cast<std::size_t>(i) + c];
      lb += loud[static_cast<std::size_t>(i)];
    }
    double ab = 0, aa = 0, bb = 0;
    for (std::size_t c = 0; c < 12; ++c) {
      ab += A[c] * B[c];
      aa += A[c] * A[c];
      bb += B[c] * B[c];
    }
    const double na = std::sqrt(aa), nb = std::sqrt(bb);
    double cosine;
    if (na > 0 && nb > 0) {
      cosine = ab / (na * nb);
    } else if (na > 0 || nb > 0) {
      cosine = 0;  // sound starts or stops
    } else {
      cosine = 1;
    }
    // |la − lb| / w is the mean level gap in dB. For example, w = 4 and la − lb = 96 give 24 dB,
    // which is 2 after dividing by 12, capped to 1, so the term adds 0.5.
    nov[static_cast<std::size_t>(s)] =
        1 - cosine + 0.5 * std::min(1.0, std::fabs(la - lb) / static_cast<double>(w) / 12);
  }

  // Robust threshold: median plus half a standard deviation estimated from
  // the median absolute deviation, so a few big changes do not hide the
  // moderate ones.
  std::vector<double> sorted(nov.begin() + w, nov.begin() + (t - w) + 1);
  // The median takes the upper middle of an even count. The slice holds T − 2w + 1 ≥ 1 values, so
  // it is never empty.
  std::sort(sorted.begin(), sorted.end());
  const double med = sorted[sorted.size() / 2];
  std::vector<double> dev(sorted.size());
  for (std::size_t i = 0; i < sorted.size(); ++i) dev[i] = std::fabs(sorted[i] - med);
  std::sort(dev.begin(), dev.end());
  const double mad = dev[dev.size() / 2];
  // For example, med 0.2 and mad 0.1 give 0.2 + 0.0741 = 0.274. The threshold never goes below
  // 0.05, so a flat curve yields no peaks.
  out.thr = std::max(0.05, med + 0.5 * 1.4826 * mad);
  return out;
}

std::vector<int> sectionBounds(std::span<const float> chroma, std::span<const float> loud, std::size_t T) {
  const auto t = static_cast<long long>(T);
  const double td = static_cast<double>(T);
  // For example, T = 120 gives a gap of 10 s, and any T up to 36 gives 3 s.
  const double gap = std::max(3.0, td / 12);
  std::vector<int> bounds;

  const Novelty n = noveltyCurve(chroma, loud, T);
  if (!n.nov.empty()) {
    const std::vector<double>& nov = n.nov;
    std::vector<long long> cand;
    for (long long s = n.w; s <= t - n.w; ++s) {
      const double v = nov[static_cast<std::size_t>(s)];
      // A peak is strictly above its left neighbour and at least its right one, so a flat top
      // counts once, at its first second. s − 1 and s + 1 stay inside nov because w ≤ s ≤ T − w.
      if (v > n.thr && v > nov[static_cast<std::size_t>(s - 1)] && v >= nov[static_cast<std::size_t>(s + 1)]) {
        cand.push_back(s);
      }
    }
    // Strongest first; equal novelty keeps the earlier second first.
    std::stable_sort(cand.begin(), cand.end(), [&](long long a, long long b) {
      return nov[static_cast<std::size_t>(a)] > nov[static_cast<std::size_t>(b)];
    });
    for (const long long s : cand) {
      // Eleven inner bounds at most keep the sections to twelve.
      if (bounds.size() >= 11) break;
      const double sd = static_cast<double>(s);
      if (sd < gap || td - sd < gap) continue;
      bool clear = true;
      for (const int b : bounds) {
        if (std::fabs(sd - b) < gap) clear = false;
      }
      if (clear) bounds.push_back(static_cast<int>(s));
    }
  }

  if (bounds.empty()) {
    // For example, T = 100 gives 3 parts, cut at round(33.3) = 33 and round(66.7) = 67. Below 45 s
    // there is one part and no inner bound.
    const double parts = std::clamp(roundHalfUp(td / 30), 1.0, 12.0);
    for (int k = 1; k < static_cast<int>(parts); ++k) bounds.push_back(static_cast<int>(roundHalfUp(k * td / parts)));
  }
  std::sort(bounds.begin(), bounds.end());
  // The list always opens with 0 and closes with T.
  bounds.insert(bounds.begin(), 0);
  bounds.push_back(static_cast<int>(T));
  return bounds;
}

vibe::TrackSummary trackInsight(const vibe::TrackAccumulator& acc, const SecondRecord& sec, double duration,
                             std::optional<double> rmsDb) {
  double sw = 0, sh = 0, sr = 0, scored = 0;
  // A second counts only when both harmony and level are finite. Its weight is its power, so a −10
  // dB second weighs 0.1 of a 0 dB one.
  for (std::size_t s = 0; s < sec.harmony.size(); ++s) {
    const double h = sec.harmony[s];
    const double db = sec.rmsDb[s];
    if (!std::isfinite(h) || !std::isfinite(db)) continue;
    const double w = std::pow(10.0, db / 10);  // the second's power
    sw += w;
    sh += w * h;
    const double r = sec.rough[s];
    if (std::isfinite(r)) sr += w * r;
    // The final partial second counts only its real length.
    scored += std::clamp(duration - static_cast<double>(s), 0.0, 1.0);
  }
  vibe::Harmony harmony;
  // With no weight, score and roughness keep vibe::Harmony's defaults.
  if (sw > 0) {
    harmony.score = sh / sw;
    harmony.roughness = sr / sw;
  }
  // For example, duration 10.5 with all 11 seconds scored gives coverage 1; duration 0 gives 0.
  harmony.coverage = duration > 0 ? scored / duration : 0;
  return vibe::trackSummary(&acc, &harmony, {.duration = duration, .rmsDb = rmsDb});
}

}  // namespace ondaleum::track
