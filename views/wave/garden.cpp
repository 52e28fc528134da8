/*
 * Models a round disc driven by a sound's peaks. prepare turns the strongest peaks into waves,
 * each a Bessel mode with an order, a wavenumber, an amplitude and an azimuth; fieldAt and
 * fieldGrid evaluate the energy directly. Path2D does the same per frame from cached grids.
 * setSound only stores the peaks; frame reallocates when the grid side changes, rebuilds the
 * per-wave grids when a sound is pending, then evaluates at the audio time and optionally shades a
 * supersampled image. The energy mixes a coherent sum |Σ(u + iv)·phase|² with an incoherent Σ(u² +
 * v²), weighted by a coherence derived from harmony.
 */
#include "views/wave/garden.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

#include "core/interval.hpp"

namespace ondaleum::views::garden {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoPi = 2 * kPi;
// π·(3 − √5): the golden-angle step between wave azimuths.
const double GOLDEN_ANGLE = kPi * (3.0 - std::sqrt(5.0));
constexpr int kSamples = TABLE_INTERVALS + 1;
constexpr int kOrders = MAX_ORDER + 1;
constexpr double kBg[3] = {11, 15, 23};  // PAL.bg

double clampTo(double v, double lo, double hi) noexcept {
  // NaN and infinities map to lo, not to the nearest bound.
  return std::isfinite(v) ? std::min(hi, std::max(lo, v)) : lo;
}

// Halves round toward +∞.
std::uint32_t toByte(double v) noexcept {
  return static_cast<std::uint32_t>(std::min(255.0, std::floor(v + 0.5)));
}

std::uint32_t packRgb(double r, double g, double b) noexcept {
  return 0xff000000u | (toByte(b) << 16) | (toByte(g) << 8) | toByte(r);
}

// cos mθ and sin mθ for m = 0..13 by angle addition from cos θ, sin θ.
void angleTerms(double c1, double s1, double* cosM, double* sinM) noexcept {
  cosM[0] = 1;
  sinM[0] = 0;
  // Callers later read order m + 1 for the v term, so these rows must reach one order above the
  // largest wave order.
  for (int m = 1; m < kOrders; ++m) {
    cosM[m] = cosM[m - 1] * c1 - sinM[m - 1] * s1;
    sinM[m] = sinM[m - 1] * c1 + cosM[m - 1] * s1;
  }
}

}  // namespace

int gridSide(int tier) noexcept {
  // Tiers outside 0..3 are clamped: a negative tier gets the first side, and anything above 3 gets
  // the last.
  return GRID_SIDES[static_cast<std::size_t>(std::clamp(tier, 0, 3))];
}

double highestHz(int n) noexcept {
  // The cutoff grows linearly with the grid side; n = 17 gives exactly WAVE_SPEED.
  return WAVE_SPEED * (n - 1) / 16.0;
}

std::optional<Ratio> smallRatio(double r) noexcept {
  // Callers pass f/f0 with f0 the lowest kept frequency, so valid ratios are at least 1.
  if (!std::isfinite(r) || r < 1) return std::nullopt;
  const std::optional<core::Ratio> best = core::simplestRatioUpTo(r, 24, 12);
  if (!best) return std::nullopt;
  // The distance as the Garden's records have always given it, to the bit
  // (the core divides in the other order).
  return Ratio{best->p, best->q, std::fabs(1200.0 * std::log2(r * best->q / best->p))};
}

double coherenceOf(double harmony) noexcept {
  // A NaN harmony counts as 50, giving coherence 0.6; harmony 0 gives 0.2 and 100 gives 1.
  const double h = std::isfinite(harmony) ? harmony : 50;
  return 0.2 + 0.8 * clampTo(h / 100, 0, 1);
}

Model prepare(std::span<const Peak> peaks, double harmony, double rms, double maxHz) {
  Model model;
  std::vector<Peak> kept;
  kept.reserve(peaks.size());
  for (const Peak& p : peaks) {
    // The negated cutoff test keeps every peak when maxHz is infinite or NaN.
    if (std::isfinite(p.f) && std::isfinite(p.a) && p.f > 0 && p.a > 0 && !(p.f >= maxHz)) kept.push_back(p);
  }
  // Sorts strongest first, breaking ties by the lower frequency; the stable sort fixes the order
  // of exact duplicates, so each wave's index j, and with it its azimuth, is deterministic.
  std::stable_sort(kept.begin(), kept.end(), [](const Peak& x, const Peak& y) {
    return x.a != y.a ? x.a > y.a : x.f < y.f;
  });
  if (kept.size() > MAX_WAVES) kept.resize(MAX_WAVES);

  double f0 = 0;
  // f0 is the lowest frequency among the kept waves, not among all peaks; an empty list leaves f0
  // = 0 and no waves.
  for (const Peak& p : kept) f0 = f0 == 0 ? p.f : std::min(f0, p.f);
  model.f0 = f0;

  const bool taper = std::isfinite(maxHz);
  for (std::size_t j = 0; j < kept.size(); ++j) {
    const Peak& p = kept[j];
    Wave w;
    w.f = p.f;
    const double rel = p.f / f0;
    w.ratio = smallRatio(rel);
    // With a ratio, the order is p + q (3/2 gives 5). Without one, 1 + ⌊6·log2 rel⌋ is used, so
    // rel = 1.26 gives 1 + ⌊2.0004⌋ = 3. Both are capped at 12.
    w.m = w.ratio ? std::min(12, w.ratio->p + w.ratio->q)
                  : std::min(12, 1 + static_cast<int>(std::floor(6 * std::log2(rel))));
    w.m = std::max(1, w.m);
    // Smoothstep over the top 15 % below the cutoff.
    const double e = taper ? clampTo((maxHz - p.f) / (0.15 * maxHz), 0, 1) : 1.0;
    w.a = p.a * e * e * (3 - 2 * e);
    // Each wave is offset by the golden angle from the previous one, plus one full turn per octave
    // above f0.
    w.phi = static_cast<double>(j) * GOLDEN_ANGLE + kTwoPi * std::log2(rel);
    w.k = kTwoPi * p.f / WAVE_SPEED;
    model.power += w.a * w.a;
    model.waves.push_back(w);
  }
  // Without a finite rms, it is taken as √(Σa²/2), the RMS of sinusoids with these amplitudes.
  model.rms = std::isfinite(rms) ? std::max(0.0, rms) : std::sqrt(model.power / 2);
  // The gain saturates: rms 0.1 gives 1 − e^−1.2 ≈ 0.70.
  model.gain = model.waves.empty() ? 0.0 : 1 - std::exp(-12 * model.rms);
  model.coherence = coherenceOf(harmony);
  return model;
}

// Uses backward recurrence: it starts at order N with J_N = 1 and J_{N+1} = 0, recurs downward,
// then normalises by J0 + 2·ΣJ_{2k} = 1. The output is {J0, Jm, Jm+1, J1}.
void besselInto(double x, int m, std::span<double, 4> out) noexcept {
  m = std::max(0, m);
  // At x ≈ 0 only J0 is 1, and Jm is 1 only when m = 0; the other orders vanish.
  if (std::fabs(x) < 1e-12) {
    out[0] = 1;
    out[1] = m == 0 ? 1 : 0;
    out[2] = 0;
    out[3] = 0;
    return;
  }
  const double ax = std::fabs(x);
  // Starting 32 orders above both m and |x| lets the arbitrary starting values die away before the
  // wanted orders are reached.
  const int N = std::max(m + 32, static_cast<int>(std::ceil(ax)) + 32);
  double jn = 1;    // order n
  double jn1 = 0;   // order n + 1
  // total gathers the even orders from 2 up for the normalisation; order N itself counts when it
  // is even.
  double total = (N % 2 == 0 && N >= 2) ? jn : 0;
  double j0 = 0, jm = 0, jm1 = 0, j1 = 0;
  for (int n = N; n >= 1; --n) {
    const double next = (2.0 * n / ax) * jn - jn1;  // order n − 1
    jn1 = jn;
    jn = next;
    // Scaling every stored value by the same factor leaves their ratios, and so the normalised
    // results, unchanged. j0 needs no scaling because it is only set at order 0, after the last
    // check.
    if (std::fabs(jn) > 1e100) {
      jn *= 1e-100;
      jn1 *= 1e-100;
      total *= 1e-100;
      jm *= 1e-100;
      jm1 *= 1e-100;
      j1 *= 1e-100;
    }
    const int order = n - 1;
    if (order == m) jm = jn;
    if (order == m + 1) jm1 = jn;
    if (order == 1) j1 = jn;
    if (order == 0) j0 = jn;
    if (order >= 2 && order % 2 == 0) total += jn;
  }
  const double norm = j0 + 2 * total;
  j0 /= norm;
  jm /= norm;
  jm1 /= norm;
  j1 /= norm;
  // Uses J_n(−x) = (−1)^n·J_n(x): odd orders flip sign, and J0 is unchanged.
  if (x < 0) {
    if (m % 2 == 1) jm = -jm;
    if ((m + 1) % 2 == 1) jm1 = -jm1;
    j1 = -j1;
  }
  out[0] = j0;
  out[1] = jm;
  out[2] = jm1;
  out[3] = j1;
}

double bessel(int m, double x) noexcept {
  std::array<double, 4> v{};
  besselInto(x, m, v);
  return v[1];
}

Sample fieldAt(const Model& model, double x, double y, double audioTime) noexcept {
  Sample s;
  const double r = std::hypot(x, y);
  // Outside the disc, or with zero gain, the sample stays all zeros; a NaN radius also fails the
  // negated test.
  if (!(r < DISC_DIAMETER / 2) || model.gain == 0) return s;
  const double tau = std::isfinite(audioTime) ? audioTime : 0;
  const double theta = r > 0 ? std::atan2(y, x) : 0;
  std::array<double, 4> J{};
  for (const Wave& w : model.waves) {
    besselInto(w.k * r, w.m, J);
    // u is the order-m cosine term plus J0_WEIGHT·J0, and v is the order m + 1 sine term. Each
    // wave's u + iv then rotates by its own phase −2πf·t/TIME_SCALE.
    const double u = w.a * (J[1] * std::cos(w.m * theta - w.phi) + J0_WEIGHT * J[0]);
    const double v = w.a * J[2] * std::sin((w.m + 1) * theta - w.phi);
    const double ph = -kTwoPi * w.f * tau / TIME_SCALE;
    const double c = std::cos(ph), sn = std::sin(ph);
    s.re += u * c - v * sn;
    s.im += u * sn + v * c;
    s.incoherent += u * u + v * v;
  }
  const double g = model.coherence;
  // A coherence of 1 gives full interference, and lower values blend in the phase-free sum Σ(u² +
  // v²).
  s.energy = std::max(0.0, g * (s.re * s.re + s.im * s.im) + (1 - g) * s.incoherent);
  return s;
}

std::vector<double> fieldGrid(const Model& model, int n, double audioTime) {
  // For n < 2 the step would divide by n − 1 = 0, so this returns a zeroed grid instead, which is
  // empty for n ≤ 0.
  if (n < 2) return std::vector<double>(std::max(0, n) * std::max(0, n), 0.0);
  std::vector<double> out(static_cast<std::size_t>(n) * n);
  const double s = DISC_DIAMETER / (n - 1);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) out[static_cast<std::size_t>(y) * n + x] = fieldAt(model, x * s - 2, y * s - 2, audioTime).energy;
  return out;
}

double geometryScale(const Model& model) noexcept {
  if (!(model.f0 > 0)) return 0.14;
  // The scale follows the longest wavelength WAVE_SPEED/f0 against the disc, times 0.48, clamped
  // to 0.055..0.2; a silent model gives 0.14.
  return clampTo((WAVE_SPEED / model.f0) / DISC_DIAMETER * 0.48, 0.055, 0.2);
}

namespace {

// The shading rule in precision T, with the contour bump exp(−x) (x = d²)
// supplied by the caller.
template <class T, class Bump>
inline std::uint32_t shadeRule(T e, T gx, T gy, T coherence, T strength, Bump bump) noexcept {
  // Contours sit at relative energies 0.38, 1.12 and 2.05 as bumps exp(−d²), with d measured in
  // band widths. The band widens in energy where the slope is steep, and the two outer bands are
  // wider still.
  const T slope = std::sqrt(gx * gx + gy * gy);
  const T width = T(0.025) + std::min(T(0.09), T(0.085) * slope);
  const T d0 = (e - T(0.38)) / width;
  const T d1 = (e - T(1.12)) / (T(1.35) * width);
  const T d2 = (e - T(2.05)) / (T(1.5) * width);
  const T filament = bump(d0 * d0) + T(0.72) * bump(d1 * d1) + T(0.32) * bump(d2 * d2);
  // The light falls off with gx + gy, which is brighter on slopes that descend toward +x and +y;
  // it is clamped to 0.15..1.
  const T lit = T(0.58) - T(0.45) * (gx + gy) / std::sqrt(1 + slope * slope);
  const T light = std::isfinite(lit) ? std::min(T(1), std::max(T(0.15), lit)) : T(0.15);
  const T wash = std::min(T(0.18), T(0.07) * std::sqrt(std::max(T(0), e)));
  const T detail = std::min(T(1.2), filament * (T(0.5) + T(0.55) * light));
  const T hot = std::min(T(1), detail * detail);
  // Coherence 0.2..1 maps to 0..1. warmth grows with it and with energy, moving the ink from blue
  // toward red (red +143, blue −86).
  const T hc = (coherence - T(0.2)) / T(0.8);
  const T h = std::isfinite(hc) ? std::min(T(1), std::max(T(0), hc)) : T(0);
  const T ec = e / 2;
  const T warmth = h * (T(0.3) + T(0.7) * (std::isfinite(ec) ? std::min(T(1), std::max(T(0), ec)) : T(0)));
  const T inkR = (42 + 143 * warmth) * detail + 58 * hot + 24 * wash;
  const T inkG = (152 + 30 * warmth) * detail + 62 * hot + 92 * wash;
  const T inkB = (184 - 86 * warmth) * detail + 82 * hot + 154 * wash;
  // Halves round up; channels cap at 255.
  const auto byte = [](T v) { return static_cast<std::uint32_t>(std::min(T(255), std::floor(v + T(0.5)))); };
  // The caps make every channel reach at most 255 over the background: 11 + 244, 15 + 240 and 23 +
  // 232.
  return 0xff000000u | (byte(T(kBg[2]) + std::min(T(232), inkB * strength)) << 16) |
         (byte(T(kBg[1]) + std::min(T(240), inkG * strength)) << 8) | byte(T(kBg[0]) + std::min(T(244), inkR * strength));
}

// exp(−x) on [0, 25] in 4096 steps, linearly interpolated (error under
// 2·10⁻⁵, far below one colour level); 0 beyond, where exp(−25) changes no
// channel.
constexpr int kBumpSteps = 4096;
constexpr double kBumpEnd = 25;

// The table has two entries past kBumpSteps, so that p rounding up to 4096 in float still finds an
// entry at i + 1.
const std::array<float, kBumpSteps + 2>& bumpTable() {
  static const auto table = [] {
    std::array<float, kBumpSteps + 2> t{};
    for (int i = 0; i <= kBumpSteps + 1; ++i) t[static_cast<std::size_t>(i)] = static_cast<float>(std::exp(-kBumpEnd * i / kBumpSteps));
    return t;
  }();
  return table;
}

}  // namespace

std::uint32_t shade(double e, double gx, double gy, double coherence, double strength) noexcept {
  return shadeRule<double>(e, gx, gy, coherence, strength, [](double x) { return std::exp(-x); });
}

namespace {

inline std::uint32_t shadeTabulated(float e, float gx, float gy, float coherence, float strength,
                                      const float* t) noexcept {
  return shadeRule<float>(e, gx, gy, coherence, strength, [t](float x) {
    // Squares are never negative; the negated test also sends NaN to 0.
    if (!(x < static_cast<float>(kBumpEnd))) return 0.f;
    const float p = x * static_cast<float>(kBumpSteps / kBumpEnd);
    const auto i = static_cast<std::size_t>(p);
    const float f = p - static_cast<float>(i);
    return t[i] + (t[i + 1] - t[i]) * f;
  });
}

}  // namespace

std::uint32_t shadeFast(double e, double gx, double gy, double coherence, double strength) noexcept {
  return shadeTabulated(static_cast<float>(e), static_cast<float>(gx), static_cast<float>(gy),
                          static_cast<float>(coherence), static_cast<float>(strength), bumpTable().data());
}

// ---------------------------------------------------------------------------
// Path2D

void Path2D::setSound(std::span<const Peak> peaks, double harmony, double rms) {
  // Only stores the sound; the model is rebuilt on the next frame.
  peaks_.assign(peaks.begin(), peaks.end());
  harmony_ = harmony;
  rms_ = rms;
  soundPending_ = true;
}

// Precomputes per node its table position, aperture and angle terms, plus the column layout of the
// image. Clearing built_ and drawn_ forces the next frame to rebuild and redraw.
void Path2D::allocate(int n) {
  n_ = n;
  const std::size_t cells = static_cast<std::size_t>(n) * n;
  energy_.assign(cells, 0.f);
  incoherent_.assign(cells, 0.f);
  pos_.assign(cells, 0.f);
  aperture_.assign(cells, 0.f);
  inside_.assign(cells, 0);
  insideIdx_.clear();
  cosM_.assign(cells * kOrders, 0.f);
  sinM_.assign(cells * kOrders, 0.f);
  for (int j = 0; j < MAX_WAVES; ++j) {
    u_[j].assign(cells, 0.f);
    v_[j].assign(cells, 0.f);
    table_[j].assign(kSamples * 4, 0.f);
    // −1 never equals a kept frequency, which is always positive, so every radial table is
    // recomputed.
    keyF_[j] = -1;
    keyM_[j] = -1;
  }
  m_ = SUPERSAMPLE * n;
  pixels_.assign(static_cast<std::size_t>(m_) * m_, packRgb(kBg[0], kBg[1], kBg[2]));
  rel_.assign(cells, 0.f);
  gx_.assign(cells, 0.f);
  gy_.assign(cells, 0.f);
  nodeCol_.assign(cells, 0u);
  band_.assign(cells, 0);
  sharp_.assign(static_cast<std::size_t>(n - 1) * (n - 1), 0);

  const double s = DISC_DIAMETER / (n - 1);
  // Every row of the image samples the same columns: their places on the grid.
  col_.resize(static_cast<std::size_t>(m_));
  for (int X = 0; X < m_; ++X) {
    // This maps the pixel centre to grid coordinates, clamped so that border pixels reuse the edge
    // nodes. Capping i0 at n − 2 keeps i0 + 1 valid, and wx holds the fraction in 1/256 steps for
    // the fixed-point blend.
    const double gxc = std::clamp((X + 0.5) / SUPERSAMPLE - 0.5, 0.0, n - 1.0);
    const double px = gxc * s - 2;
    const int i0 = std::min(n - 2, static_cast<int>(gxc));
    const double fx = gxc - i0;
    col_[static_cast<std::size_t>(X)] = Column{px * px, fx, i0, static_cast<std::uint32_t>(fx * 256 + 0.5)};
  }
  double cm[kOrders], sm[kOrders];
  for (int y = 0; y < n; ++y) {
    for (int x = 0; x < n; ++x) {
      const std::size_t i = static_cast<std::size_t>(y) * n + x;
      const double px = x * s - 2, py = y * s - 2;
      const double r = std::hypot(px, py);
      // Radius 0..2 maps onto table positions 0..TABLE_INTERVALS.
      pos_[i] = static_cast<float>(std::min(767.9999, (r / 2) * TABLE_INTERVALS));
      const bool in = r < 2;
      inside_[i] = in;
      if (in) {
        insideIdx_.push_back(static_cast<int>(i));
        // Near 1 at the centre and 0 at the rim; r/2 = 0.9 gives (1 − 0.430)² ≈ 0.324.
        const double q = std::pow(r / 2, 8);
        aperture_[i] = static_cast<float>((1 - q) * (1 - q));
      }
      // At the centre the angle is taken as 0.
      const double c1 = r > 0 ? px / r : 1, s1 = r > 0 ? py / r : 0;
      angleTerms(c1, s1, cm, sm);
      for (int m = 0; m < kOrders; ++m) {
        cosM_[m * cells + i] = static_cast<float>(cm[m]);
        sinM_[m * cells + i] = static_cast<float>(sm[m]);
      }
    }
  }
  built_ = false;
  drawn_ = false;
  ++tableRevision_;
}

void Path2D::rebuild() {
  // The cutoff comes from the grid side, so waves too short for the grid are tapered or dropped.
  model_ = prepare(peaks_, harmony_, rms_, highestHz(n_));
  const std::size_t cells = static_cast<std::size_t>(n_) * n_;
  std::fill(incoherent_.begin(), incoherent_.end(), 0.f);
  std::array<double, 4> J{};
  for (std::size_t j = 0; j < model_.waves.size(); ++j) {
    const Wave& w = model_.waves[j];
    std::vector<float>& tab = table_[j];
    // Tables are recomputed only when a slot's frequency or order changes; k depends only on f, so
    // the key covers it. Sample i lies at radius 2i/TABLE_INTERVALS.
    if (keyF_[j] != w.f || keyM_[j] != w.m) {
      for (int i = 0; i < kSamples; ++i) {
        besselInto(w.k * 2.0 * i / TABLE_INTERVALS, w.m, J);
        for (int c = 0; c < 4; ++c) tab[i * 4 + c] = static_cast<float>(J[c]);
      }
      keyF_[j] = w.f;
      keyM_[j] = w.m;
    }
    // φ is folded into the stored cos mθ and sin mθ through angle-difference identities, so no
    // trigonometry runs per node.
    const double cphi = std::cos(w.phi), sphi = std::sin(w.phi);
    const float* cm = &cosM_[w.m * cells];
    const float* sm = &sinM_[w.m * cells];
    const float* cm1 = &cosM_[(w.m + 1) * cells];
    const float* sm1 = &sinM_[(w.m + 1) * cells];
    float* U = u_[j].data();
    float* V = v_[j].data();
    std::fill(u_[j].begin(), u_[j].end(), 0.f);
    std::fill(v_[j].begin(), v_[j].end(), 0.f);
    // Only nodes inside the disc are filled; the rest stay 0 from the fills above.
    for (int i : insideIdx_) {
      const float p = pos_[i];
      const int i0 = static_cast<int>(p);
      const double t = p - static_cast<float>(i0);
      const float* a = &tab[i0 * 4];
      const float* b = a + 4;
      const double j0 = a[0] + (b[0] - a[0]) * t;
      const double jm = a[1] + (b[1] - a[1]) * t;
      const double jm1 = a[2] + (b[2] - a[2]) * t;
      const double cosTerm = cm[i] * cphi + sm[i] * sphi;    // cos(mθ − φ)
      const double sinTerm = sm1[i] * cphi - cm1[i] * sphi;  // sin((m+1)θ − φ)
      const double u = w.a * (jm * cosTerm + J0_WEIGHT * j0);
      const double v = w.a * jm1 * sinTerm;
      U[i] = static_cast<float>(u);
      V[i] = static_cast<float>(v);
      // incoherent_ sums over all waves; it was zeroed at the start of the rebuild.
      incoherent_[i] += static_cast<float>(u * u + v * v);
    }
  }
  built_ = true;
  soundPending_ = false;
  drawn_ = false;
  ++tableRevision_;
}

void Path2D::evaluate(double tau) {
  const std::size_t nw = model_.waves.size();
  double c[MAX_WAVES], s[MAX_WAVES];
  for (std::size_t j = 0; j < nw; ++j) {
    // Each wave's phase is computed once per frame rather than per node.
    const double ph = -kTwoPi * model_.waves[j].f * tau / TIME_SCALE;
    c[j] = std::cos(ph);
    s[j] = std::sin(ph);
    phaseC_[j] = c[j];
    phaseS_[j] = s[j];
  }
  const float g = static_cast<float>(model_.coherence);
  const float cg = 1 - g;
  double sum = 0;
  // With zero gain the mean becomes 0, and shadeImage then draws only the background.
  if (model_.gain == 0) {
    std::fill(energy_.begin(), energy_.end(), 0.f);
  } else {
    for (int i : insideIdx_) {
      float re = 0, im = 0;
      for (std::size_t j = 0; j < nw; ++j) {
        const float u = u_[j][i], v = v_[j][i];
        const float cj = static_cast<float>(c[j]), sj = static_cast<float>(s[j]);
        re += u * cj - v * sj;
        im += u * sj + v * cj;
      }
      const float E = std::max(0.f, g * (re * re + im * im) + cg * incoherent_[i]);
      energy_[i] = E;
      sum += E;
    }
  }
  // max(1, …) avoids dividing by zero when no node lies inside.
  mean_ = sum / static_cast<double>(std::max<std::size_t>(1, insideIdx_.size()));
}

void Path2D::shadeImage() {
  const std::uint32_t bg = packRgb(kBg[0], kBg[1], kBg[2]);
  std::fill(pixels_.begin(), pixels_.end(), bg);
  if (model_.gain == 0 || !(mean_ > 0)) return;
  const int n = n_;
  const double inv = 1 / mean_;
  const int cells = n * n;
  // Energy relative to the mean and its gradient over two grid steps, per node.
  std::fill(rel_.begin(), rel_.end(), 0.f);
  std::fill(gx_.begin(), gx_.end(), 0.f);
  std::fill(gy_.begin(), gy_.end(), 0.f);
  for (int i : insideIdx_) {
    rel_[i] = static_cast<float>(energy_[i] * inv);
    // Interior nodes only: the disc never reaches the grid's border.
    if (i <= n || i >= cells - n - 1) continue;
    gx_[i] = static_cast<float>((energy_[i + 1] - energy_[i - 1]) * inv);
    gy_[i] = static_cast<float>((energy_[i + n] - energy_[i - n]) * inv);
  }
  // The contours are thinner than a grid step: shading the nodes and
  // scaling the colours up would string them into beads. Cells that a
  // contour line crosses or touches are shaded at SUPERSAMPLE pixels per
  // step from the interpolated energy and gradient, so the lines stay
  // continuous; elsewhere the colour varies slowly and is interpolated
  // between the shaded nodes.
  const double gamma = model_.coherence;
  const double gain = model_.gain;
  const float* bumps = bumpTable().data();
  // Nodes outside the disc keep the background colour and band 0.
  for (int i = 0; i < cells; ++i) {
    nodeCol_[i] = bg;
    band_[i] = 0;
  }
  for (int i : insideIdx_) {
    const double e = rel_[i];
    nodeCol_[i] = shadeTabulated(static_cast<float>(e), gx_[i], gy_[i], static_cast<float>(gamma),
                                   static_cast<float>(gain) * aperture_[i], bumps);
    // Which side of each contour level.
    band_[i] = static_cast<std::uint8_t>((e > 0.38) + (e > 1.12) + (e > 2.05));
  }
  // A cell is shaded per pixel when a contour level crosses it or its
  // corners' colours differ by more than kSmoothStep in a channel (a line
  // grazing it).
  constexpr int kSmoothStep = 12;
  // This is the largest difference over the red, green and blue bytes; alpha is ignored.
  const auto apart = [](std::uint32_t x, std::uint32_t y) {
    int d = 0;
    for (int ch = 0; ch < 24; ch += 8) d = std::max(d, std::abs(static_cast<int>((x >> ch) & 255) - static_cast<int>((y >> ch) & 255)));
    return d;
  };
  for (int j = 0; j < n - 1; ++j)
    for (int i = 0; i < n - 1; ++i) {
      const int k = j * n + i;
      const std::uint8_t b0 = band_[k];
      const std::uint32_t c0 = nodeCol_[k];
      // A cell counts as crossed when any of its corners lies in a different band from its first
      // corner.
      const bool crossed = b0 != band_[k + 1] || b0 != band_[k + n] || b0 != band_[k + n + 1];
      const bool steep = apart(c0, nodeCol_[k + 1]) > kSmoothStep || apart(c0, nodeCol_[k + n]) > kSmoothStep ||
                         apart(c0, nodeCol_[k + n + 1]) > kSmoothStep || apart(nodeCol_[k + 1], nodeCol_[k + n]) > kSmoothStep;
      sharp_[static_cast<std::size_t>(j) * (n - 1) + i] = crossed || steep ? 1 : 0;
    }
  const int m = m_;
  const double step = DISC_DIAMETER / (n - 1);
  for (int Y = 0; Y < m; ++Y) {
    const double gyc = std::clamp((Y + 0.5) / SUPERSAMPLE - 0.5, 0.0, n - 1.0);
    const int j0 = std::min(n - 2, static_cast<int>(gyc));
    const double fy = gyc - j0;
    const double py = gyc * step - 2;
    const double py2 = py * py;
    const auto wy = static_cast<std::uint32_t>(fy * 256 + 0.5);
    const std::uint8_t* sharpRow = &sharp_[static_cast<std::size_t>(j0) * (n - 1)];
    std::uint32_t* row = &pixels_[static_cast<std::size_t>(Y) * m];
    for (int X = 0; X < m; ++X) {
      const Column& col = col_[static_cast<std::size_t>(X)];
      const double r2 = col.px2 + py2;
      // Pixels at radius 2 or beyond keep the background.
      if (!(r2 < 4)) continue;
      const int i0 = col.i0;
      const double fx = col.fx;
      const std::size_t a = static_cast<std::size_t>(j0) * n + i0, c = a + n;
      if (!sharpRow[i0]) {
        // Bilinear blend of the corner colours in 8-bit fixed point, red
        // and blue in one word, green in another.
        const std::uint32_t wx = col.wx;
        const std::uint32_t w00 = (256 - wx) * (256 - wy) >> 8, w10 = wx * (256 - wy) >> 8;
        // w11 takes the remainder, so the four weights sum to exactly 256; wx = wy = 128 gives 64
        // each.
        const std::uint32_t w01 = (256 - wx) * wy >> 8, w11 = 256 - w00 - w10 - w01;
        const std::uint32_t p00 = nodeCol_[a], p10 = nodeCol_[a + 1], p01 = nodeCol_[c], p11 = nodeCol_[c + 1];
        // Red and blue share one word: each weighted byte stays within 16 bits, so no carry
        // crosses into the other channel, and adding 0x800080 rounds both before the shift.
        const std::uint32_t rb = ((p00 & 0xff00ffu) * w00 + (p10 & 0xff00ffu) * w10 + (p01 & 0xff00ffu) * w01 +
                                  (p11 & 0xff00ffu) * w11 + 0x800080u) >> 8;
        const std::uint32_t g = ((p00 & 0xff00u) * w00 + (p10 & 0xff00u) * w10 + (p01 & 0xff00u) * w01 +
                                 (p11 & 0xff00u) * w11 + 0x8000u) >> 8;
        row[X] = 0xff000000u | (rb & 0xff00ffu) | (g & 0xff00u);
        continue;
      }
      const auto lerp = [&](const std::vector<float>& v) {
        const double top = v[a] + (v[a + 1] - v[a]) * fx;
        const double bot = v[c] + (v[c + 1] - v[c]) * fx;
        return top + (bot - top) * fy;
      };
      // The aperture is recomputed from the exact pixel radius instead of being interpolated.
      const double q = (r2 / 4) * (r2 / 4) * (r2 / 4) * (r2 / 4);  // (r/2)⁸
      const double aperture = (1 - q) * (1 - q);
      row[X] = shadeTabulated(static_cast<float>(lerp(rel_)), static_cast<float>(lerp(gx_)), static_cast<float>(lerp(gy_)),
                                static_cast<float>(gamma), static_cast<float>(gain * aperture), bumps);
    }
  }
}

// Picks up the live rms and harmony on every call; a non-finite rms keeps the gain that prepare
// set. It returns false without work when time, coherence and gain match the last drawn frame.
bool Path2D::frame(int tier, double audioTime, double harmony, double rms, bool shade) {
  const int n = gridSide(tier);
  if (n != n_) allocate(n);
  if (soundPending_ || !built_) rebuild();
  if (std::isfinite(rms)) {
    model_.rms = std::max(0.0, rms);
    model_.gain = model_.waves.empty() ? 0.0 : 1 - std::exp(-12 * model_.rms);
  }
  model_.coherence = coherenceOf(harmony);
  const double tau = std::isfinite(audioTime) ? audioTime : 0;
  if (drawn_ && tau == lastTau_ && model_.coherence == lastGamma_ && model_.gain == lastGain_) return false;
  evaluate(tau);
  if (shade) shadeImage();
  lastTau_ = tau;
  lastGamma_ = model_.coherence;
  lastGain_ = model_.gain;
  drawn_ = true;
  return true;
}

// Each sample holds four floats {J0, Jm, Jm+1, J1}; an index out of range gives an empty span.
std::span<const float> Path2D::radialTable(int j) const noexcept {
  if (j < 0 || j >= MAX_WAVES) return {};
  return table_[static_cast<std::size_t>(j)];
}

std::span<const float, Path2D::SYM_N * Path2D::SYM_N> Path2D::symmetryGrid() {
  constexpr int S = SYM_N;
  if (!drawn_ || n_ < 2) {
    sym_.fill(0.f);
    return sym_;
  }
  const int n = n_;
  // This resamples the whole grid, corners included, bilinearly onto the symmetry grid.
  const double step = static_cast<double>(n - 1) / (S - 1);
  for (int row = 0; row < S; ++row) {
    const double gy = row * step;
    const int y0 = std::min(n - 2, static_cast<int>(gy));
    const double fy = gy - y0;
    for (int col = 0; col < S; ++col) {
      const double gx = col * step;
      const int x0 = std::min(n - 2, static_cast<int>(gx));
      const double fx = gx - x0;
      const float* a = &energy_[static_cast<std::size_t>(y0) * n + x0];
      const double top = a[0] + (a[1] - a[0]) * fx;
      const double bot = a[n] + (a[n + 1] - a[n]) * fx;
      sym_[row * S + col] = static_cast<float>(top + (bot - top) * fy);
    }
  }
  // Ring means (rings half a cell wide around the centre) carry no symmetry
  // of their own; the round aperture would otherwise read as a high order.
  static const auto rings = [] {
    std::array<std::uint8_t, S * S> idx{};
    for (int k = 0; k < S * S; ++k) {
      const double dx = k % S - 31.5, dy = k / S - 31.5;
      // The ring index is the rounded double distance from the grid centre, so rings are half a
      // cell wide.
      idx[k] = static_cast<std::uint8_t>(std::floor(2 * std::sqrt(dx * dx + dy * dy) + 0.5));
    }
    return idx;
  }();
  std::array<double, 96> sum{};
  std::array<int, 96> cnt{};
  for (int k = 0; k < S * S; ++k) {
    sum[rings[k]] += sym_[k];
    cnt[rings[k]] += 1;
  }
  // Every index in rings occurs at least once, so no count used here is zero.
  for (int k = 0; k < S * S; ++k) sym_[k] -= static_cast<float>(sum[rings[k]] / cnt[rings[k]]);
  return sym_;
}

}  // namespace ondaleum::views::garden
