/*
 * Runs a Gray–Scott growth on a periodic square grid, seeded from the plate's energy map and with
 * its feed and kill rates following the harmony score. frame drives everything. It calls allocate
 * when the tier's grid side changes and seed when a new version arrives. It then advances step the
 * tier's number of times, maps v through the cached colour table into pixels_, and reseeds with
 * discs when almost nothing is alive. seed marks cells in mask_ and writes u_ and v_ directly.
 * step reads u_/v_, writes the scratch u2_/v2_, then swaps them. allocate sets G_ and every
 * buffer's size together.
 */
#include "views/wave/turing.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numeric>

#include "core/tables.hpp"

namespace ondaleum::views {
namespace {

constexpr float kDu = 1.0f, kDv = 0.5f;
constexpr double kNodal = 0.06;      // share of the energy maximum below which a cell is nodal
// Tested against dx² + dy², so one disc holds the 29 cells within distance 3 of its centre; the 29
// in turingDiscCount is this count.
constexpr int kDiscRadius2 = 9;      // disc radius 3 cells
// Share of live cells below which frame re-nucleates the pattern.
constexpr double kDeadShare = 0.002;
constexpr double kRevivalPause = 0.5;  // s
constexpr double kFilePause = 5.0;     // s

// Any tier outside 0..3 falls back to index 2.
int validTier(int tier) noexcept { return tier >= 0 && tier < 4 ? tier : 2; }

// NaN and infinities map to 0 rather than propagating.
double clamp01(double v) noexcept { return std::isfinite(v) ? std::min(1.0, std::max(0.0, v)) : 0.0; }

// Squared distance between two cells on the periodic grid.
double wrapDist2(int ai, int aj, int bi, int bj, int G) noexcept {
  int dx = std::abs(ai - bi), dy = std::abs(aj - bj);
  // The shorter way round the torus: with G = 128, rows 2 and 125 differ by 123, so the wrapped
  // gap is 5.
  dx = std::min(dx, G - dx);
  dy = std::min(dy, G - dy);
  return static_cast<double>(dx) * dx + static_cast<double>(dy) * dy;
}

}  // namespace

TuringParams turingParams(double harmony) noexcept {
  const double h = std::isfinite(harmony) ? harmony : 50;
  // Example: harmony 60 gives mix 0.5, F = 0.0367 + 0.0089 = 0.0456 and k = 0.0649 − 0.00145 =
  // 0.06345; harmony at or below 30 gives pure mitosis.
  const double mix = clamp01((h - 30) / 60);
  return {mix, 0.0367 + mix * (0.0545 - 0.0367), 0.0649 + mix * (0.062 - 0.0649)};
}

int turingDiscCount(int G) noexcept {
  const double n = 0.02 * G * G / 29.0 / 4.0;
  // Example: G = 128 gives 327.68/29/4 ≈ 2.82, rounded to 3, so 12 discs; G = 96 gives ≈ 1.59, so
  // 8. The result is always a multiple of 4 and at least 4.
  return std::max(4, 4 * static_cast<int>(std::floor(n + 0.5)));
}

std::vector<std::array<int, 2>> turingNodalSpots(std::span<const float> E, int G, double mx) {
  const int count = turingDiscCount(G);
  // Minimum centre spacing in cells: 20 at G = 128, 15 at G = 96.
  const double spacing = 20.0 * G / 128.0;
  const double c = (G - 1) / 2.0;
  std::vector<int> cand;
  for (int j = 0; j < G; ++j)
    for (int i = 0; i < G; ++i) {
      const double dx = i - c, dy = j - c;
      // Keeps one eighth of the grid (below the diagonal, right of and below the centre); the
      // other seven come back as orbit images.
      if (dy >= 0 && dy <= dx) cand.push_back(j * G + i);
    }
  if (mx > 0) {
    // stable_sort keeps row-major order among equal energies, so the same E always yields the same
    // spots.
    std::stable_sort(cand.begin(), cand.end(), [&](int a, int b) { return E[static_cast<std::size_t>(a)] < E[static_cast<std::size_t>(b)]; });
  } else {
    const auto d2 = [&](int k) {
      const double dx = k % G - c, dy = k / G - c;
      return dx * dx + dy * dy;
    };
    std::stable_sort(cand.begin(), cand.end(), [&](int a, int b) { return d2(a) < d2(b); });
  }
  std::vector<std::array<int, 2>> accepted;
  const double sp2 = spacing * spacing;
  for (int k : cand) {
    // Orbits have 1, 4 or 8 members, so the loop can end with fewer than count spots when no
    // remaining orbit fits.
    if (static_cast<int>(accepted.size()) >= count) break;
    const int i = k % G, j = k / G;
    std::vector<std::array<int, 2>> orbit;
    for (const auto& base : {std::array<int, 2>{i, j}, std::array<int, 2>{j, i}}) {
      for (const auto& img : {base, std::array<int, 2>{G - 1 - base[0], base[1]}, std::array<int, 2>{base[0], G - 1 - base[1]},
                              std::array<int, 2>{G - 1 - base[0], G - 1 - base[1]}}) {
        // Cells on a mirror line or the diagonal map onto themselves; deduplication makes their
        // orbits smaller.
        if (std::find(orbit.begin(), orbit.end(), img) == orbit.end()) orbit.push_back(img);
      }
    }
    // An orbit is taken whole or not at all, so the accepted set keeps all eight symmetries.
    if (static_cast<int>(orbit.size()) > count - static_cast<int>(accepted.size())) continue;
    bool ok = true;
    // Images of the same orbit are also checked against each other, so cells near but not on a
    // mirror line are rejected because their images crowd together.
    for (std::size_t a = 0; a < orbit.size() && ok; ++a) {
      for (std::size_t b = a + 1; b < orbit.size() && ok; ++b)
        if (wrapDist2(orbit[a][0], orbit[a][1], orbit[b][0], orbit[b][1], G) < sp2) ok = false;
      for (const auto& q : accepted)
        if (ok && wrapDist2(orbit[a][0], orbit[a][1], q[0], q[1], G) < sp2) ok = false;
    }
    if (!ok) continue;
    accepted.insert(accepted.end(), orbit.begin(), orbit.end());
  }
  return accepted;
}

const std::array<std::uint32_t, 256>& turingColourTable() {
  static const std::array<std::uint32_t, 256> table = [] {
    std::array<std::uint32_t, 256> t{};
    const double stops[3][3] = {{11, 15, 23},
                                {core::PAL.brassRGB.r, core::PAL.brassRGB.g, core::PAL.brassRGB.b},
                                {core::PAL.sand.r, core::PAL.sand.g, core::PAL.sand.b}};
    for (int i = 0; i < 256; ++i) {
      // tt runs from 0 to 2: entries 0–127 blend the first stop into the second, entries 128–255
      // blend the second into the third, and entry 255 is exactly the third.
      const double tt = 2.0 * i / 255;
      const int s = tt < 1 ? 0 : 1;
      const double f = tt - s;
      std::uint32_t ch[3];
      for (int c = 0; c < 3; ++c)
        ch[c] = static_cast<std::uint32_t>(std::floor(stops[s][c] + (stops[s + 1][c] - stops[s][c]) * f));
      // Opaque alpha, with red in the low byte.
      t[static_cast<std::size_t>(i)] = 0xff000000u | (ch[2] << 16) | (ch[1] << 8) | ch[0];
    }
    return t;
  }();
  return table;
}

void TuringView::allocate(int G) {
  const std::size_t cells = static_cast<std::size_t>(G) * G;
  // u = 1, v = 0 is the empty state; it stays only on a first allocation.
  std::vector<float> u(cells, 1.f), v(cells, 0.f);
  const int G0 = G_;
  if (G0 > 0) {
    // Nearest neighbour, so the growth survives a tier change.
    for (int j = 0; j < G; ++j)
      for (int i = 0; i < G; ++i) {
        // Example: shrinking from G0 = 160 to G = 128, row 127 reads source row 127·160/128 = 158.
        const std::size_t src = static_cast<std::size_t>(j * G0 / G) * G0 + static_cast<std::size_t>(i * G0 / G);
        u[static_cast<std::size_t>(j) * G + i] = u_[src];
        v[static_cast<std::size_t>(j) * G + i] = v_[src];
      }
  }
  u_ = std::move(u);
  v_ = std::move(v);
  u2_.assign(cells, 0.f);
  v2_.assign(cells, 0.f);
  mask_.assign(cells, 0);
  // Pixels show the empty colour until the next frame recolours them.
  pixels_.assign(cells, turingColourTable()[0]);
  // Set last because the copy above needs the old side in G0.
  G_ = G;
}

void TuringView::seed(double t, bool wipe, bool spots, std::int64_t version) {
  const int G = G_;
  const auto E = plate_.energyGrid(G, t);
  double mx = 0;
  for (float e : E) mx = std::max(mx, static_cast<double>(e));
  // !(mx > 0) is also true when the maximum is NaN.
  const bool discs = spots || !(mx > 0) || params_.mix < TURING_REGION_MIX;
  std::fill(mask_.begin(), mask_.end(), 0);
  if (discs) {
    for (const auto& p : turingNodalSpots(E, G, mx)) {
      for (int dy = -3; dy <= 3; ++dy)
        for (int dx = -3; dx <= 3; ++dx) {
          if (dx * dx + dy * dy > kDiscRadius2) continue;
          // Double modulo wraps negative offsets, so discs near an edge continue on the opposite
          // side.
          const int i = ((p[0] + dx) % G + G) % G, j = ((p[1] + dy) % G + G) % G;
          mask_[static_cast<std::size_t>(j) * G + i] = 1;
        }
    }
  } else {
    // Nodal lines: cells whose energy is below 6 % of the maximum.
    for (std::size_t k = 0; k < E.size(); ++k) mask_[k] = E[k] < kNodal * mx ? 1 : 0;
  }
  for (std::size_t k = 0; k < mask_.size(); ++k) {
    if (mask_[k]) {
      // Seeded cells start near u = 0.5, v = 1 with noise scaled by 0.02, which starts the
      // reaction there.
      u_[k] = static_cast<float>(0.5 - 0.02 * rng_.next());
      v_[k] = static_cast<float>(1 + 0.02 * rng_.next());
    } else if (wipe) {
      u_[k] = static_cast<float>(1 - 0.02 * rng_.next());
      v_[k] = static_cast<float>(0.02 * rng_.next());
    }
  }
  seed_.version = version;
  seed_.seeded = true;
  seed_.seedTime = t;
  seed_.discs = discs;
}

void TuringView::step() noexcept {
  const int G = G_;
  const auto F = static_cast<float>(params_.F);
  const auto Fk = static_cast<float>(params_.F + params_.k);
  const float* u = u_.data();
  const float* v = v_.data();
  float* un = u2_.data();
  float* vn = v2_.data();
  for (int j = 0; j < G; ++j) {
    // Row and column neighbours are wrapped by hand, which avoids a modulo per cell.
    const std::size_t r0 = static_cast<std::size_t>(j == 0 ? G - 1 : j - 1) * G;
    const std::size_t r1 = static_cast<std::size_t>(j) * G;
    const std::size_t r2 = static_cast<std::size_t>(j == G - 1 ? 0 : j + 1) * G;
    for (int i = 0; i < G; ++i) {
      const std::size_t l = static_cast<std::size_t>(i == 0 ? G - 1 : i - 1);
      const std::size_t c = static_cast<std::size_t>(i);
      const std::size_t r = static_cast<std::size_t>(i == G - 1 ? 0 : i + 1);
      const float uc = u[r1 + c], vc = v[r1 + c];
      // Edge weights 4·0.2 plus corner weights 4·0.05 sum to 1, so a constant field has zero
      // Laplacian.
      const float lu = 0.2f * (u[r0 + c] + u[r2 + c] + u[r1 + l] + u[r1 + r]) +
                       0.05f * (u[r0 + l] + u[r0 + r] + u[r2 + l] + u[r2 + r]) - uc;
      const float lv = 0.2f * (v[r0 + c] + v[r2 + c] + v[r1 + l] + v[r1 + r]) +
                       0.05f * (v[r0 + l] + v[r0 + r] + v[r2 + l] + v[r2 + r]) - vc;
      const float uvv = uc * vc * vc;
      un[r1 + c] = uc + kDu * lu - uvv + F * (1 - uc);
      const float vv = vc + kDv * lv + uvv - Fk * vc;
      // Where the pattern died v only decays; flushing keeps it out of subnormals.
      vn[r1 + c] = vv > 1e-30f ? vv : 0.f;
    }
  }
  // Swapping after the full sweep means every cell's update read only the previous step's values.
  u_.swap(u2_);
  v_.swap(v2_);
}

void TuringView::frame(int tier, double t, double harmony, std::int64_t version, bool fileSource) {
  const int G = core::TIERS[static_cast<std::size_t>(validTier(tier))].grid;
  if (G != G_) allocate(G);
  params_ = turingParams(harmony);

  if (!seed_.seeded || version != seed_.version) {
    // A file reseeds at most every 5 s. A t earlier than the last seed means the loop restarted,
    // which also allows it. seed_.version stays old until seeding happens, so a pending version is
    // retried each frame.
    const bool due = !fileSource || !seed_.seeded || t - seed_.seedTime >= kFilePause || t < seed_.seedTime;
    // Tones (wipe = true) replace the whole growth; files keep it.
    if (due) seed(t, !fileSource, false, version);
  }
  const int steps = core::TIERS[static_cast<std::size_t>(validTier(tier))].steps;
  for (int s = 0; s < steps; ++s) step();

  const auto& table = turingColourTable();
  const std::size_t cells = static_cast<std::size_t>(G) * G;
  std::size_t live = 0;
  for (std::size_t k = 0; k < cells; ++k) {
    const float q = std::floor(640.f * v_[k]);
    // Example: v = 0.2 gives q = 128 and entry 128. From v ≈ 0.4 the index saturates at 255, and
    // NaN fails both tests and lands on 0.
    const int idx = q > 255.f ? 255 : (q >= 0.f ? static_cast<int>(q) : 0);
    pixels_[k] = table[static_cast<std::size_t>(idx)];
    // q > 64 means v of at least 65/640 ≈ 0.10.
    live += q > 64.f ? 1u : 0u;
  }
  alive_ = static_cast<double>(live) / static_cast<double>(cells);
  // rescueTime starts at −1e300, so the first rescue is never throttled; t below it means the loop
  // restarted.
  if (alive_ < kDeadShare && (t - seed_.rescueTime >= kRevivalPause || t < seed_.rescueTime)) {
    seed_.rescueTime = t;
    // The current version is passed back so the next frame does not mistake the rescue for a new
    // sound.
    seed(t, true, true, seed_.version);
  }
}

}  // namespace ondaleum::views
