/*
 * Detects the rotational and mirror symmetry of a square intensity grid and describes it in words.
 * classify calls prepare to build the disc mask for the grid side, smooths the grid through t_
 * into s_, and stores the mask's centred values in a_ with their sum of squares in va_. Only then
 * can correlation run: it reads s_, a_ and va_ for every candidate rotation and mirror angle. The
 * scratch buffers are kept between calls and rebuilt only when the side changes. analoguesFor maps
 * a result to a fixed sentence.
 */
#include "overlays/classify.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace ondaleum::overlays {

// The letter is D when a mirror line was found, otherwise C, followed by the rotation order; n 6
// with a mirror gives "D6".
std::string Symmetry::label() const {
  std::string s(1, dihedral ? 'D' : 'C');
  s += std::to_string(n);
  return s;
}

// The mask radius n/2 − 1 keeps every rotated or reflected sample inside the grid. For n 64, c is
// 31.5 and r is 31, so images fall within [0.5, 62.5] and both bilinear neighbours exist.
void Classifier::prepare(int n) {
  if (n == n_) return;
  n_ = n;
  const double c = (n - 1) / 2.0, r = n / 2.0 - 1;
  idx_.clear();
  dx_.clear();
  dy_.clear();
  for (int y = 0; y < n; ++y) {
    for (int x = 0; x < n; ++x) {
      const double dx = x - c, dy = y - c;
      if (dx * dx + dy * dy <= r * r) {
        idx_.push_back(y * n + x);
        dx_.push_back(static_cast<float>(dx));
        dy_.push_back(static_cast<float>(dy));
      }
    }
  }
  a_.assign(idx_.size(), 0);
  s_.assign(static_cast<std::size_t>(n) * n, 0);
  t_.assign(static_cast<std::size_t>(n) * n, 0);
}

// Each mask offset is sent through the matrix about the centre and s_ is sampled bilinearly there.
// The result is the Pearson correlation of those samples with a_, or 0 when either variance is not
// positive.
double Classifier::correlation(double m00, double m01, double m10, double m11) const {
  const int n = n_;
  const double c = (n - 1) / 2.0;
  double sv = 0, svv = 0, sav = 0;
  for (std::size_t i = 0; i < idx_.size(); ++i) {
    const double x = c + m00 * dx_[i] + m01 * dy_[i];
    const double y = c + m10 * dx_[i] + m11 * dy_[i];
    // The mask's radius keeps every image inside the grid, so x, y ≥ 0 and
    // truncation is the floor.
    const int x0 = std::min(n - 2, static_cast<int>(x));
    const int y0 = std::min(n - 2, static_cast<int>(y));
    const double fx = x - x0, fy = y - y0;
    const float* row0 = &s_[static_cast<std::size_t>(y0) * n + x0];
    const float* row1 = row0 + n;
    // Bilinear weights: with fx 0.25 and fy 0, v is 0.75·row0[0] + 0.25·row0[1].
    const double v = (row0[0] * (1 - fx) + row0[1] * fx) * (1 - fy) + (row1[0] * (1 - fx) + row1[1] * fx) * fy;
    sv += v;
    svv += v * v;
    sav += a_[i] * v;
  }
  // vb is the count times the variance of the samples. sav needs no mean removed from v because
  // the values in a_ sum to zero.
  const double vb = svv - sv * sv / static_cast<double>(idx_.size());
  return vb > 0 && va_ > 0 ? sav / std::sqrt(va_ * vb) : 0;
}

Symmetry Classifier::classify(std::span<const float> data, int n) {
  if (n < 8 || data.size() < static_cast<std::size_t>(n) * n) return {};
  prepare(n);
  // [1 2 1]/4 along rows, then along columns; the border repeats itself.
  for (int y = 0; y < n; ++y) {
    const float* in = &data[static_cast<std::size_t>(y) * n];
    float* out = &t_[static_cast<std::size_t>(y) * n];
    for (int x = 0; x < n; ++x) {
      // At the border the cell stands in for its missing neighbour, so out[0] is 0.75·in[0] +
      // 0.25·in[1].
      const float l = in[x > 0 ? x - 1 : x], r = in[x < n - 1 ? x + 1 : x];
      out[x] = 0.25f * l + 0.5f * in[x] + 0.25f * r;
    }
  }
  for (int y = 0; y < n; ++y) {
    const float* up = &t_[static_cast<std::size_t>(y > 0 ? y - 1 : y) * n];
    const float* mid = &t_[static_cast<std::size_t>(y) * n];
    const float* down = &t_[static_cast<std::size_t>(y < n - 1 ? y + 1 : y) * n];
    float* out = &s_[static_cast<std::size_t>(y) * n];
    for (int x = 0; x < n; ++x) out[x] = 0.25f * up[x] + 0.5f * mid[x] + 0.25f * down[x];
  }
  double mean = 0, peak = 0;
  for (int k : idx_) {
    mean += s_[k];
    peak = std::max(peak, std::abs(static_cast<double>(s_[k])));
  }
  const double count = static_cast<double>(idx_.size());
  mean /= count;
  va_ = 0;
  for (std::size_t i = 0; i < idx_.size(); ++i) {
    a_[i] = s_[idx_[i]] - mean;
    va_ += a_[i] * a_[i];
  }
  // A nearly uniform picture has no meaningful symmetry; NaN fails here too.
  if (!(std::sqrt(va_ / count) > 0.02 * peak)) return {};

  Symmetry out;
  double best = 0;
  // Orders are tried in ascending order and a later pass overwrites an earlier one, so the largest
  // passing order wins.
  for (int k : ROTATION_ORDERS) {
    const double th = 2 * std::numbers::pi / k;
    const double r = correlation(std::cos(th), -std::sin(th), std::sin(th), std::cos(th));
    best = std::max(best, r);
    if (r >= MIN_CORRELATION) {
      out.n = k;
      out.corr = r;
    }
  }
  // When no order passes, corr reports the best rotation correlation. It is never below 0 because
  // best starts at 0.
  if (out.n == 1) out.corr = best;

  // This is the reflection in a line through the centre at angle phi, written [[cos 2φ, sin 2φ],
  // [sin 2φ, −cos 2φ]].
  const auto mirror = [this](double phi) {
    const double c2 = std::cos(2 * phi), s2 = std::sin(2 * phi);
    return correlation(c2, s2, s2, -c2);
  };
  double bestM = -2, bestPhi = 0;
  const auto probe = [&](double phi) {
    const double r = mirror(phi);
    if (r > bestM) {
      bestM = r;
      bestPhi = phi;
    }
  };
  constexpr double pi = std::numbers::pi;
  // Angles φ and φ + 180° give the same line, so 24 steps of 7.5° cover every line. The search
  // then refines about the best angle by ±3.75° and ±1.875°, then by ±0.9375°. A probe replaces
  // the best only on strict improvement.
  for (int m = 0; m < 24; ++m) probe(m * pi / 24);
  const double phi0 = bestPhi;
  for (double d : {-pi / 48, -pi / 96, pi / 96, pi / 48}) probe(phi0 + d);
  const double phi1 = bestPhi;
  for (double d : {-pi / 192, pi / 192}) probe(phi1 + d);
  out.dihedral = bestM >= MIN_CORRELATION;
  return out;
}

namespace {

struct Analogue {
  int n;
  const char* sentence;
  const char* phrase;
};

constexpr Analogue kAnalogues[] = {
    {2, "Two mirror lines at right angles, like the vesica piscis and, roughly, the outline of many leaves.",
     "the vesica piscis"},
    {3, "Has the symmetry of a trillium flower and the triquetra.", "a trillium flower"},
    {4, "Has the symmetry of a square, like the face of a salt crystal. The octagram shares these four mirror lines "
        "and adds four more.",
     "the face of a salt crystal"},
    {5, "Has the symmetry of five-petal flowers, starfish and the pentagram.", "a five-petal flower"},
    {6, "Has the symmetry of a snowflake, a honeycomb and the Flower of Life.", "a snowflake"},
    {8, "Has the symmetry of an eight-pointed star rosette and the octagram.", "the octagram"},
    {12, "Has the symmetry of a twelve-pointed star rosette, common in tilework.", "a twelve-pointed star rosette"},
};

}  // namespace

std::string analoguesFor(const Symmetry& sym) {
  for (const Analogue& a : kAnalogues) {
    if (a.n != sym.n) continue;
    if (sym.dihedral) return a.sentence;
    return std::to_string(a.n) + "-fold turning symmetry without mirror lines, like a pinwheel. With mirror lines added "
           "it would have the symmetry of " + a.phrase + ".";
  }
  std::string orders;
  for (std::size_t i = 0; i < ROTATION_ORDERS.size(); ++i) {
    // Items are separated by ", ", except that the last one is preceded by " or ", giving "2, 3,
    // 4, 5, 6, 8 or 12".
    if (i > 0) orders += i + 1 == ROTATION_ORDERS.size() ? " or " : ", ";
    orders += std::to_string(ROTATION_ORDERS[i]);
  }
  std::string s = "No rotational symmetry of order " + orders +
                  " right now: the figure may have none, be mixed or still forming, or repeat a number of times not "
                  "tested here, such as 7.";
  if (sym.dihedral) s += " It does have a mirror line, like a leaf or a butterfly.";
  return s;
}

}  // namespace ondaleum::overlays
