#include "compare/offset.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "compare/correlate.hpp"

namespace ondaleum::compare {
namespace {

// Quieter than this is silence, however much quieter.
constexpr double kFloorDb = -100;

// A profile pooled onto cells of `step` seconds: column 0 the level, 1..12
// the pitch-class shares.
std::vector<std::vector<double>> pooled(const track::FrameProfile& p, double step) {
  const std::size_t frames = p.frames();
  const auto n = std::max<std::size_t>(
      1, static_cast<std::size_t>(std::llround(static_cast<double>(frames) * p.step / step)));
  std::vector<std::vector<double>> cols(13, std::vector<double>(n, 0.0));
  std::vector<double> count(n, 0.0);
  for (std::size_t f = 0; f < frames; ++f) {
    const double t = (static_cast<double>(f) + 0.5) * p.step;
    const std::size_t g = std::min(n - 1, static_cast<std::size_t>(t / step));
    cols[0][g] += std::max<double>(kFloorDb, p.db[f]);
    for (std::size_t c = 0; c < 12; ++c) cols[c + 1][g] += p.chroma[12 * f + c] / 255.0;
    count[g] += 1;
  }
  for (std::size_t g = 0; g < n; ++g) {
    // A cell no frame centre fell in takes the one before it.
    if (count[g] == 0) {
      for (auto& col : cols) col[g] = g > 0 ? col[g - 1] : (&col == &cols[0] ? kFloorDb : 0.0);
      continue;
    }
    for (auto& col : cols) col[g] /= count[g];
  }
  return cols;
}

// Running sums of each column and of its squares.
struct Prefix {
  std::vector<std::vector<double>> sum, squares;
  explicit Prefix(const std::vector<std::vector<double>>& cols) {
    for (const auto& col : cols) {
      std::vector<double> s(col.size() + 1, 0.0), q(col.size() + 1, 0.0);
      for (std::size_t i = 0; i < col.size(); ++i) {
        s[i + 1] = s[i] + col[i];
        q[i + 1] = q[i] + col[i] * col[i];
      }
      sum.push_back(std::move(s));
      squares.push_back(std::move(q));
    }
  }
  double s(std::size_t c, std::size_t from, std::size_t to) const { return sum[c][to] - sum[c][from]; }
  double q(std::size_t c, std::size_t from, std::size_t to) const { return squares[c][to] - squares[c][from]; }
};

double pearson(double cov, double varA, double varB) {
  const double d = std::sqrt(varA * varB);
  return d > 1e-12 ? cov / d : 0.0;
}

// Below these variances per cell a feature does not change over the overlap
// (a steady chord, a steady level) and says nothing about where it lies.
constexpr double kFlatLevel = 0.01;    // dB²
constexpr double kFlatChroma = 1e-4;   // summed over the twelve shares

}  // namespace

std::string confidenceWord(const Offset& found) {
  const double confidence = found.confidence;
  if (!std::isnan(found.alternative)) return "ambiguous";
  if (confidence >= kHighConfidence) return "high";
  if (confidence >= kLowConfidence) return "moderate";
  return "low";
}

Offset findOffset(const track::FrameProfile& a, const track::FrameProfile& b) {
  Offset out;
  if (!(a.step > 0) || !(b.step > 0) || a.frames() < 2 || b.frames() < 2) return out;
  const double step = std::max(a.step, b.step);
  const auto A = pooled(a, step), B = pooled(b, step);
  const std::size_t na = A[0].size(), nb = B[0].size();
  if (na < 2 || nb < 2) return out;
  const std::vector<double> loud = crossCorrelate(std::span(A).first(1), std::span(B).first(1));
  const std::vector<double> chroma = crossCorrelate(std::span(A).subspan(1), std::span(B).subspan(1));
  const Prefix pa(A), pb(B);
  const std::size_t shorter = std::min(na, nb);
  // In doubles until it is no more than `shorter`: a side read from text
  // may give a frame step far finer than any scan's.
  const double wanted = std::max({2.0, std::ceil(kMinOverlapSeconds / step), std::ceil(0.5 * static_cast<double>(shorter))});
  const auto least = static_cast<std::size_t>(std::min(wanted, static_cast<double>(shorter)));

  // score[k + na − 1] for B index = A index + k; NaN where the overlap is too short.
  std::vector<double> score(na + nb - 1, std::nan(""));
  for (std::size_t m = 0; m < score.size(); ++m) {
    const long k = static_cast<long>(m) - static_cast<long>(na - 1);
    const auto i0 = static_cast<std::size_t>(std::max(0L, -k));
    const auto i1 = static_cast<std::size_t>(std::min(static_cast<long>(na), static_cast<long>(nb) - k));
    if (i1 <= i0 || i1 - i0 < least) continue;
    const auto n = static_cast<double>(i1 - i0);
    const auto j0 = static_cast<std::size_t>(static_cast<long>(i0) + k), j1 = j0 + (i1 - i0);
    const double sa0 = pa.s(0, i0, i1), sb0 = pb.s(0, j0, j1);
    const double lvA = pa.q(0, i0, i1) - sa0 * sa0 / n, lvB = pb.q(0, j0, j1) - sb0 * sb0 / n;
    double cov = chroma[m], varA = 0, varB = 0;
    for (std::size_t c = 1; c < 13; ++c) {
      const double sa = pa.s(c, i0, i1), sb = pb.s(c, j0, j1);
      cov -= sa * sb / n;
      varA += pa.q(c, i0, i1) - sa * sa / n;
      varB += pb.q(c, j0, j1) - sb * sb / n;
    }
    // The mean of the correlations of the features that change in both.
    double sum = 0, count = 0;
    if (lvA > kFlatLevel * n && lvB > kFlatLevel * n) {
      sum += pearson(loud[m] - sa0 * sb0 / n, lvA, lvB);
      count += 1;
    }
    if (varA > kFlatChroma * n && varB > kFlatChroma * n) {
      sum += pearson(cov, varA, varB);
      count += 1;
    }
    score[m] = count > 0 ? sum / count : 0.0;
  }
  std::size_t best = score.size();
  for (std::size_t m = 0; m < score.size(); ++m) {
    if (!std::isnan(score[m]) && (best == score.size() || score[m] > score[best])) best = m;
  }
  if (best == score.size()) return out;
  // Between the neighbours: the vertex of the parabola through the three.
  double delta = 0;
  if (best > 0 && best + 1 < score.size() && !std::isnan(score[best - 1]) && !std::isnan(score[best + 1])) {
    const double l = score[best - 1], c = score[best], r = score[best + 1];
    const double curve = l - 2 * c + r;
    if (curve < 0) delta = std::clamp(0.5 * (l - r) / curve, -0.5, 0.5);
  }
  const double lag = static_cast<double>(best) - static_cast<double>(na - 1) + delta;
  // Music that repeats lines up almost as well elsewhere: the strongest
  // other peak more than kApartSeconds away, when it comes close (a match
  // too weak to trust already says so).
  const auto apart = static_cast<std::size_t>(std::ceil(kApartSeconds / step));
  std::size_t other = score.size();
  for (std::size_t m = 1; m + 1 < score.size(); ++m) {
    if (std::isnan(score[m]) || (m > best ? m - best : best - m) <= apart) continue;
    const bool peak = !(score[m - 1] > score[m]) && !(score[m + 1] > score[m]);
    if (peak && (other == score.size() || score[m] > score[other])) other = m;
  }
  if (score[best] >= kLowConfidence && other < score.size() && score[other] >= score[best] - kAlmostAsWell) {
    out.alternative = (static_cast<double>(other) - static_cast<double>(na - 1)) * step;
  }
  out.found = true;
  out.seconds = lag * step;
  out.confidence = std::clamp(score[best], 0.0, 1.0);
  out.step = step;
  return out;
}

}  // namespace ondaleum::compare
