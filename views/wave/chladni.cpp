/*
 * Models a square vibrating plate and the sand pattern a sound draws on it. chladniModes lists the
 * plate's modes once, from core::PLATE. Each strong partial's modal weights become a displacement
 * grid. The squares of these grids sum to a still energy grid, and their pairwise products add
 * beats at the difference of the partials' frequencies. ChladniPlate caches one PlateField per
 * grid side and rebuilds it after setSound sees a new sound. Each view frame runs energy(t), then
 * gradient(), which reads that energy, then two sand steps that read both, and finally paints a
 * heat layer and a grain alpha layer.
 */
#include "views/wave/chladni.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "core/tables.hpp"
#include "views/wave/strongest_peaks.hpp"

namespace ondaleum::views {
namespace {

using core::PLATE;
using core::Peak;

constexpr double kPi = 3.14159265358979323846;
constexpr double kDrift = 2.5e-4;   // η
constexpr double kKick = 6e-3;      // σ
constexpr double kDamp = 0.86;      // per step
// Alpha that each grain adds to its sand pixel: two grains give 192, and a third reaches the 255
// cap.
constexpr std::uint32_t kGrainAlpha = 96;

std::size_t cellsOf(int G) noexcept { return static_cast<std::size_t>(G) * static_cast<std::size_t>(G); }

// Any tier outside 0..3 is treated as tier 2.
int validTier(int tier) noexcept { return tier >= 0 && tier < 4 ? tier : 2; }

std::uint32_t pack(std::uint32_t r, std::uint32_t g, std::uint32_t b, std::uint32_t a) noexcept {
  // Red goes in the low byte and alpha in the high byte, so on a little-endian machine the bytes
  // lie in memory as R, G, B, A.
  return (a << 24) | (b << 16) | (g << 8) | r;
}

// Every mode's coefficient for one partial, in the order of chladniModes().
void coefficients(const Peak& p, std::vector<double>& c) {
  const auto& modes = chladniModes();
  c.resize(modes.size());
  for (std::size_t k = 0; k < modes.size(); ++k) c[k] = chladniModalWeight(p.a, p.f, modes[k].f) * modes[k].d;
}

}  // namespace

double chladniF0() noexcept {
  // D = E·h³/(12(1 − ν²)) is the plate's flexural rigidity. Mode (m, n) sits at F0·(m² + n²),
  // which puts mode (1, 1) at 2·F0.
  const double D = PLATE.E * PLATE.thick * PLATE.thick * PLATE.thick / (12 * (1 - PLATE.nu * PLATE.nu));
  return (kPi / 2) * std::sqrt(D / (PLATE.rho * PLATE.thick)) / (PLATE.side * PLATE.side);
}

const std::vector<PlateMode>& chladniModes() {
  static const std::vector<PlateMode> modes = [] {
    std::vector<PlateMode> out;
    const double F0 = chladniF0();
    for (int m = 0; m <= PLATE.M; ++m) {
      // n starts at m, so each unordered index pair appears once. For m = 0 it starts at 2, which
      // leaves out (0, 0) and (0, 1).
      for (int n = std::max(m, m == 0 ? 2 : 0); n <= PLATE.M; ++n) {
        const double cm = std::cos(m * kPi / 2), cn = std::cos(n * kPi / 2);
        const double fmn = F0 * (m * m + n * n);
        if (m == n) {
          // d is the mode shape's value at the grid's middle, where each cosine becomes cos(mπ/2).
          // For odd m that is zero up to rounding, so only even diagonal modes pass the 1e-6 test.
          const PlateMode mode{m, n, 0, fmn, 2 * cm * cm};
          if (std::fabs(mode.d) >= 1e-6) out.push_back(mode);
          continue;
        }
        // Distinct indices give two modes, one PLATE.split below F0·(m² + n²) and one above. The
        // same middle-of-grid test on d decides which of the two are kept.
        const PlateMode plus{m, n, +1, fmn * (1 - PLATE.split), cm * cn + cn * cm};
        const PlateMode minus{m, n, -1, fmn * (1 + PLATE.split), cm * cn - cn * cm};
        if (std::fabs(plus.d) >= 1e-6) out.push_back(plus);
        if (std::fabs(minus.d) >= 1e-6) out.push_back(minus);
      }
    }
    return out;
  }();
  return modes;
}

double chladniModalWeight(double a, double f, double fn) noexcept {
  if (!(fn > 0) || !std::isfinite(a) || !std::isfinite(f)) return 0;
  // H is the steady amplitude ratio of a damped oscillator driven at f with quality PLATE.Q: 1 at
  // f = 0 and about Q at resonance.
  const double r = f / fn;
  const double one = 1 - r * r;
  const double H = 1 / std::sqrt(one * one + (r / PLATE.Q) * (r / PLATE.Q));
  // Only gain above 1 counts, and a NaN H also returns 0. For large Q, H exceeds 1 only below
  // about √2·fn.
  if (!(H > 1)) return 0;
  const double F11 = 2 * chladniF0();
  // (F11/fn)² weighs higher modes down: a mode at twice F11 gets a quarter of the weight.
  return a * (H - 1) * (F11 / fn) * (F11 / fn);
}

std::vector<StrongMode> chladniStrong(std::span<const Peak> top, int k) {
  const auto& modes = chladniModes();
  // Largest |c| per mode number pair, with the frequency of that mode.
  double best[CHLADNI_ORDERS][CHLADNI_ORDERS] = {};
  double freq[CHLADNI_ORDERS][CHLADNI_ORDERS] = {};
  std::vector<double> c;
  for (const Peak& p : top) {
    coefficients(p, c);
    for (std::size_t j = 0; j < modes.size(); ++j) {
      const PlateMode& md = modes[j];
      const double v = std::fabs(c[j]);
      // Both split modes of one (m, n) share a slot. The one with the larger |c| across all
      // partials sets the reported frequency.
      if (v > best[md.m][md.n]) {
        best[md.m][md.n] = v;
        freq[md.m][md.n] = md.f;
      }
    }
  }
  std::vector<std::pair<double, StrongMode>> all;
  for (int m = 0; m < CHLADNI_ORDERS; ++m)
    for (int n = 0; n < CHLADNI_ORDERS; ++n)
      if (best[m][n] > 0) all.push_back({best[m][n], {m, n, freq[m][n]}});
  // The stable sort keeps m-then-n order among equal strengths. A k of 0 or less returns nothing.
  std::stable_sort(all.begin(), all.end(), [](const auto& x, const auto& y) { return x.first > y.first; });
  std::vector<StrongMode> out;
  for (const auto& e : all) {
    if (static_cast<int>(out.size()) >= k) break;
    out.push_back(e.second);
  }
  return out;
}

// ---------------------------------------------------------------------------
// PlateField

PlateField::PlateField(int G) : G_(std::max(2, G)) {
  // Sides below 2 become 2, so G − 1 is never zero. C_ holds cos(mπ·i/(G − 1)) for each order m
  // and node i, running from 1 at i = 0 to cos(mπ) at the far edge.
  const std::size_t cells = cellsOf(G_);
  C_.resize(static_cast<std::size_t>(CHLADNI_ORDERS) * G_);
  for (int m = 0; m < CHLADNI_ORDERS; ++m)
    for (int i = 0; i < G_; ++i)
      C_[static_cast<std::size_t>(m) * G_ + i] = static_cast<float>(std::cos(m * kPi * i / (G_ - 1)));
  // T_ is scratch space for one partial. E0_ is the still energy, E_ the energy of the current
  // frame, and GX_ and GY_ its gradient; all are G × G and row-major.
  T_.resize(static_cast<std::size_t>(CHLADNI_ORDERS) * G_);
  E0_.assign(cells, 0.f);
  E_.assign(cells, 0.f);
  GX_.assign(cells, 0.f);
  GY_.assign(cells, 0.f);
}

std::span<const float> PlateField::Z(int p) const noexcept {
  // Only built grids 0..np_ − 1 can be read; any other index gets an empty span.
  if (p < 0 || p >= np_) return {};
  return Z_[static_cast<std::size_t>(p)];
}

void PlateField::build(std::span<const Peak> top) {
  const auto& modes = chladniModes();
  const std::size_t cells = cellsOf(G_);
  const int P = static_cast<int>(std::min<std::size_t>(top.size(), CHLADNI_PARTIALS));

  std::array<std::vector<double>, CHLADNI_PARTIALS> coef;
  std::array<double, CHLADNI_PARTIALS> L1{}, CM{};
  double big = 0;
  // L1 is a partial's total |c| over all modes and CM its largest |c|; big is the largest L1 among
  // the partials.
  for (int p = 0; p < P; ++p) {
    coefficients(top[static_cast<std::size_t>(p)], coef[static_cast<std::size_t>(p)]);
    for (double c : coef[static_cast<std::size_t>(p)]) {
      L1[static_cast<std::size_t>(p)] += std::fabs(c);
      CM[static_cast<std::size_t>(p)] = std::max(CM[static_cast<std::size_t>(p)], std::fabs(c));
    }
    big = std::max(big, L1[static_cast<std::size_t>(p)]);
  }

  std::fill(E0_.begin(), E0_.end(), 0.f);
  np_ = 0;
  const int G = G_;
  for (int p = 0; p < P; ++p) {
    const auto up = static_cast<std::size_t>(p);
    // A partial under 3 % of the strongest one's summed response adds nothing.
    if (L1[up] == 0 || L1[up] < 0.03 * big) continue;
    double A[CHLADNI_ORDERS][CHLADNI_ORDERS] = {};
    for (std::size_t k = 0; k < modes.size(); ++k) {
      const double c = coef[up][k];
      // Modes below 1 % of this partial's largest coefficient are skipped.
      if (std::fabs(c) < 0.01 * CM[up]) continue;
      const PlateMode& md = modes[k];
      // A diagonal mode adds 2c to A[m][m]. A split mode adds c at [m][n] and s·c at [n][m], which
      // is symmetric for s = +1 and antisymmetric for s = −1. Cᵀ·A·C is then the partial's
      // displacement grid.
      if (md.s == 0) {
        A[md.m][md.m] += 2 * c;
      } else {
        A[md.m][md.n] += c;
        A[md.n][md.m] += md.s * c;
      }
    }
    // T = A·C (13 × G), then Z[j][i] = Σ_m C[m][i]·T[m][j].
    bool rowUsed[CHLADNI_ORDERS] = {};
    for (int m = 0; m < CHLADNI_ORDERS; ++m) {
      float* T = &T_[static_cast<std::size_t>(m) * G];
      for (int j = 0; j < G; ++j) {
        double s = 0;
        for (int n = 0; n < CHLADNI_ORDERS; ++n)
          if (A[m][n] != 0) s += A[m][n] * C_[static_cast<std::size_t>(n) * G + j];
        T[j] = static_cast<float>(s);
        if (s != 0) rowUsed[m] = true;
      }
    }
    // Kept grids are packed at index np_, not p, so a skipped partial leaves no gap. fz_ records
    // each kept grid's frequency.
    std::vector<float>& Zp = Z_[static_cast<std::size_t>(np_)];
    Zp.assign(cells, 0.f);
    for (int m = 0; m < CHLADNI_ORDERS; ++m) {
      if (!rowUsed[m]) continue;
      const float* Cm = &C_[static_cast<std::size_t>(m) * G];
      const float* T = &T_[static_cast<std::size_t>(m) * G];
      for (int j = 0; j < G; ++j) {
        const float tj = T[j];
        float* row = &Zp[static_cast<std::size_t>(j) * G];
        for (int i = 0; i < G; ++i) row[i] += Cm[i] * tj;
      }
    }
    // E0 sums the squared displacements, which is the energy before any beating.
    for (std::size_t i = 0; i < cells; ++i) E0_[i] += Zp[i] * Zp[i];
    fz_[static_cast<std::size_t>(np_)] = top[up].f;
    ++np_;
  }
  e0_ = 0;
  for (float v : E0_) e0_ = std::max(e0_, static_cast<double>(v));

  nPair_ = 0;
  // Each pair of kept grids gets w = exp(−½(2π·df·CHLADNI_BEAT_TAU)²). It is 1 for equal
  // frequencies and shrinks quickly as they move apart; pairs below CHLADNI_MIN_PAIR_WEIGHT are
  // dropped.
  for (int p = 0; p < np_; ++p) {
    for (int q = p + 1; q < np_; ++q) {
      const double df = std::fabs(fz_[static_cast<std::size_t>(p)] - fz_[static_cast<std::size_t>(q)]);
      const double x = 2 * kPi * df * CHLADNI_BEAT_TAU;
      const double w = std::exp(-0.5 * x * x);
      if (w < CHLADNI_MIN_PAIR_WEIGHT) continue;
      double mx = 0;
      const auto& Zp = Z_[static_cast<std::size_t>(p)];
      const auto& Zq = Z_[static_cast<std::size_t>(q)];
      for (std::size_t i = 0; i < cells; ++i) mx = std::max(mx, std::fabs(static_cast<double>(Zp[i]) * Zq[i]));
      // depth compares the largest beat term, 2w·max|Zp·Zq|, with the largest still energy e0_. It
      // is 0 when e0_ is 0.
      pairs_[static_cast<std::size_t>(nPair_++)] = {p, q, df, w, e0_ > 0 ? 2 * w * mx / e0_ : 0};
    }
  }
  // After a rebuild, E_ is stale until energy runs again.
  energised_ = false;
}

const PartialPair* PlateField::deepest() const noexcept {
  // Returns the pair with the largest depth, the first one on ties, or null when there are no
  // pairs.
  const PartialPair* best = nullptr;
  for (int k = 0; k < nPair_; ++k)
    if (!best || pairs_[static_cast<std::size_t>(k)].depth > best->depth) best = &pairs_[static_cast<std::size_t>(k)];
  return best;
}

void PlateField::energy(double t) noexcept {
  const std::size_t cells = cellsOf(G_);
  std::copy(E0_.begin(), E0_.end(), E_.begin());
  const double tt = std::isfinite(t) ? t : 0;
  // Adds each pair's cross term 2w·cos(2π·df·t)·Zp·Zq, so close partials make the pattern pulse at
  // their difference frequency. A non-finite t is read as 0.
  for (int k = 0; k < nPair_; ++k) {
    const PartialPair& pr = pairs_[static_cast<std::size_t>(k)];
    const auto f = static_cast<float>(2 * pr.w * std::cos(2 * kPi * pr.df * tt));
    const float* Zp = Z_[static_cast<std::size_t>(pr.p)].data();
    const float* Zq = Z_[static_cast<std::size_t>(pr.q)].data();
    for (std::size_t i = 0; i < cells; ++i) E_[i] += f * Zp[i] * Zq[i];
  }
  double sum = 0;
  for (std::size_t i = 0; i < cells; ++i) {
    // Negative and NaN cells become 0.
    if (!(E_[i] > 0)) E_[i] = 0;
    sum += E_[i];
  }
  if (sum > 1e-30) {
    // The scale sets the mean cell to 1/2.5 = 0.4 before each cell is capped at 1. A near-zero sum
    // leaves a blank grid.
    const auto scale = static_cast<float>(static_cast<double>(cells) / (2.5 * sum));
    for (std::size_t i = 0; i < cells; ++i) E_[i] = std::min(1.f, E_[i] * scale);
  } else {
    std::fill(E_.begin(), E_.end(), 0.f);
  }
  energised_ = true;
}

void PlateField::gradient() noexcept {
  const int G = G_;
  // Gives derivatives per unit plate side, with nodes 1/(G − 1) apart. Central differences inside
  // multiply by (G − 1)/2; the one-sided differences at the edges multiply by G − 1.
  const auto half = static_cast<float>((G - 1) / 2.0);
  const auto full = static_cast<float>(G - 1);
  for (int j = 0; j < G; ++j) {
    const float* row = &E_[static_cast<std::size_t>(j) * G];
    float* gx = &GX_[static_cast<std::size_t>(j) * G];
    gx[0] = (row[1] - row[0]) * full;
    for (int i = 1; i < G - 1; ++i) gx[i] = (row[i + 1] - row[i - 1]) * half;
    gx[G - 1] = (row[G - 1] - row[G - 2]) * full;
  }
  for (int j = 0; j < G; ++j) {
    // Clamping the row neighbours applies the same one-sided rule on the first and last rows.
    const int up = std::max(0, j - 1), dn = std::min(G - 1, j + 1);
    const float k = (j == 0 || j == G - 1) ? full : half;
    const float* a = &E_[static_cast<std::size_t>(up) * G];
    const float* b = &E_[static_cast<std::size_t>(dn) * G];
    float* gy = &GY_[static_cast<std::size_t>(j) * G];
    for (int i = 0; i < G; ++i) gy[i] = (b[i] - a[i]) * k;
  }
}

// ---------------------------------------------------------------------------
// ChladniPlate

void ChladniPlate::setSound(std::span<const Peak> peaks, std::int64_t version) {
  // NaN is treated as equal to NaN here, so an unchanged sound that holds NaN values still counts
  // as the same.
  const bool same = version == version_ && peaks.size() == peaks_.size() &&
                    std::equal(peaks.begin(), peaks.end(), peaks_.begin(), [](const Peak& x, const Peak& y) {
                      return (x.f == y.f || (std::isnan(x.f) && std::isnan(y.f))) &&
                             (x.a == y.a || (std::isnan(x.a) && std::isnan(y.a)));
                    });
  if (same) return;
  peaks_.assign(peaks.begin(), peaks.end());
  top_ = strongestPeaks(peaks_, CHLADNI_PARTIALS);
  // A new sound under an unchanged version number still rebuilds.
  version_ = version;
  // Marking every cached field stale makes field() rebuild each side on its next use.
  for (auto& [G, rec] : fields_) rec->ver = -1;
}

bool ChladniPlate::current(int G) const noexcept {
  const auto it = fields_.find(G);
  // A version of −1 never counts as current, and while version_ is −1, field() rebuilds on every
  // call.
  return it != fields_.end() && it->second->ver == version_ && version_ != -1;
}

PlateField& ChladniPlate::field(int G) {
  // operator[] adds an empty slot for a new side. The field lives behind a unique_ptr, so the
  // returned reference stays valid when other sides are added.
  auto& rec = fields_[G];
  if (!rec) rec = std::make_unique<PlateField>(G);
  if (rec->ver != version_ || version_ == -1) {
    rec->build(top_);
    rec->ver = version_;
  }
  return *rec;
}

std::span<const float> ChladniPlate::energyGrid(int G, double t) {
  PlateField& F = field(G);
  F.energy(t);
  return F.E();
}

std::vector<float> chladniStillField(std::span<const Peak> peaks, double G) {
  // The side is truncated and clamped to 2..4096, and a non-finite side gives 2. The field is not
  // cached, and only its still energy is returned.
  int g = std::isfinite(G) ? static_cast<int>(std::min(4096.0, std::max(2.0, std::trunc(G)))) : 2;
  PlateField rec(g);
  rec.build(strongestPeaks(peaks, CHLADNI_PARTIALS));
  const auto E0 = rec.E0();
  return {E0.begin(), E0.end()};
}

// ---------------------------------------------------------------------------
// ChladniSand

void ChladniSand::resize(int n) {
  n = std::max(0, n);
  const auto un = static_cast<std::size_t>(n);
  // Existing grains keep their positions, and new ones take two rng_ draws each. Every grain, old
  // or new, starts at rest.
  const std::size_t keep = std::min(un, x_.size());
  x_.resize(un);
  y_.resize(un);
  for (std::size_t i = keep; i < un; ++i) {
    x_[i] = static_cast<float>(rng_.next());
    y_[i] = static_cast<float>(rng_.next());
  }
  vx_.assign(un, 0.f);
  vy_.assign(un, 0.f);
}

void ChladniSand::step(const PlateField& F) noexcept {
  const int G = F.side();
  const float* E = F.E().data();
  const float* GX = F.GX().data();
  const float* GY = F.GY().data();
  const double span = G - 1;
  const std::size_t n = x_.size();
  for (std::size_t k = 0; k < n; ++k) {
    const double gx = x_[k] * span, gy = y_[k] * span;
    // Clamping to G − 2 keeps the right and lower neighbours on the grid: x = 1 uses cell G − 2
    // with fx = 1.
    const int i0 = std::min(G - 2, static_cast<int>(gx));
    const int j0 = std::min(G - 2, static_cast<int>(gy));
    const double fx = gx - i0, fy = gy - j0;
    const std::size_t a = static_cast<std::size_t>(j0) * G + i0;
    const std::size_t c = a + G;
    const auto lerp2 = [&](const float* v) {
      const double top = v[a] + (v[a + 1] - v[a]) * fx;
      const double bot = v[c] + (v[c + 1] - v[c]) * fx;
      return top + (bot - top) * fy;
    };
    const double e = lerp2(E), ex = lerp2(GX), ey = lerp2(GY);
    // The random kick grows with √energy and shakes grains out of loud regions. The
    // −kDrift·gradient term pulls them toward lower energy. The sum is damped by kDamp every step.
    const double kick = kKick * std::sqrt(std::max(0.0, e));
    const double xi = 2 * rng_.next() - 1;
    const double eta = 2 * rng_.next() - 1;
    double vx = (vx_[k] - kDrift * ex + kick * xi) * kDamp;
    double vy = (vy_[k] - kDrift * ey + kick * eta) * kDamp;
    double x = x_[k] + vx, y = y_[k] + vy;
    // Walls reflect both position and velocity, so x = 1.02 comes back as 0.98. The clamp below
    // catches a step long enough to pass the opposite wall.
    if (x < 0) {
      x = -x;
      vx = -vx;
    } else if (x > 1) {
      x = 2 - x;
      vx = -vx;
    }
    if (y < 0) {
      y = -y;
      vy = -vy;
    } else if (y > 1) {
      y = 2 - y;
      vy = -vy;
    }
    x_[k] = static_cast<float>(std::clamp(x, 0.0, 1.0));
    y_[k] = static_cast<float>(std::clamp(y, 0.0, 1.0));
    // A silent plate only damps; flushing keeps tiny speeds out of subnormals.
    vx_[k] = std::fabs(vx) <= 1e-30 ? 0.f : static_cast<float>(vx);
    vy_[k] = std::fabs(vy) <= 1e-30 ? 0.f : static_cast<float>(vy);
  }
}

// ---------------------------------------------------------------------------
// ChladniView

int chladniGridSide(int tier) noexcept { return core::TIERS[static_cast<std::size_t>(validTier(tier))].grid; }
int chladniGrainCount(int tier) noexcept { return core::TIERS[static_cast<std::size_t>(validTier(tier))].particles; }

const std::array<std::uint32_t, 256>& chladniHeatTable() {
  // Alpha is round(150·(i/255)^0.6): 0 at i = 0, about 65 at i = 64 and 150 at i = 255. Low energy
  // therefore shows more than it would on a linear ramp.
  static const std::array<std::uint32_t, 256> table = [] {
    std::array<std::uint32_t, 256> t{};
    const auto& b = core::PAL.brassRGB;
    for (int i = 0; i < 256; ++i) {
      const auto alpha = static_cast<std::uint32_t>(std::floor(150 * std::pow(i / 255.0, 0.6) + 0.5));
      t[static_cast<std::size_t>(i)] = pack(b.r, b.g, b.b, alpha);
    }
    return t;
  }();
  return table;
}

void ChladniView::frame(int tier, double t, int sandW, int sandH) {
  const int G = chladniGridSide(tier);
  PlateField& F = plate_.field(G);
  const int N = chladniGrainCount(tier);
  // A tier change resizes the grain set and keeps the grains that remain.
  if (sand_.count() != N) sand_.resize(N);

  // The heat and sand buffers are reallocated only when their sizes change, and the sand layer is
  // at least 1 × 1.
  if (G != G_) {
    G_ = G;
    heat_.assign(cellsOf(G), 0u);
  }
  sandW = std::max(1, sandW);
  sandH = std::max(1, sandH);
  if (sandW != sw_ || sandH != sh_) {
    sw_ = sandW;
    sh_ = sandH;
    sandPx_.assign(static_cast<std::size_t>(sw_) * static_cast<std::size_t>(sh_), 0u);
  }

  // The order matters: gradient() reads the energy just computed, and both sand steps read the
  // energy and the gradient.
  F.energy(t);
  F.gradient();
  sand_.step(F);
  sand_.step(F);

  const auto& table = chladniHeatTable();
  const auto E = F.E();
  // E is capped to [0, 1], so E·255 indexes 0..255.
  for (std::size_t i = 0; i < heat_.size(); ++i) heat_[i] = table[static_cast<std::size_t>(E[i] * 255.f)];

  const auto& s = core::PAL.sand;
  const std::uint32_t clear = pack(s.r, s.g, s.b, 0);
  std::fill(sandPx_.begin(), sandPx_.end(), clear);
  // Scaling by the side minus 0.001 keeps a grain at 1 inside the last pixel: with 450 px,
  // 1·449.999 gives 449.
  const double wx = sw_ - 0.001, wy = sh_ - 0.001;
  const auto xs = sand_.x();
  const auto ys = sand_.y();
  for (std::size_t k = 0; k < xs.size(); ++k) {
    const auto px = static_cast<std::size_t>(xs[k] * wx);
    const auto py = static_cast<std::size_t>(ys[k] * wy);
    std::uint32_t& word = sandPx_[py * static_cast<std::size_t>(sw_) + px];
    const std::uint32_t a = std::min<std::uint32_t>(255, (word >> 24) + kGrainAlpha);
    word = (word & 0x00ffffffu) | (a << 24);
  }
}

std::span<const float> ChladniView::symmetryEnergy(int tier) {
  const int G = chladniGridSide(tier);
  // current() is read before field(), because field() would rebuild the field and mark it current.
  // After a rebuild, or if energy never ran, the energy at t = 0 is computed; otherwise the last
  // frame's energy is returned as it is.
  const bool fresh = plate_.current(G);
  PlateField& F = plate_.field(G);
  if (!fresh || !F.energised()) F.energy(0);
  return F.E();
}

}  // namespace ondaleum::views
