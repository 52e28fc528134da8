#include "views/measure/wave_model.hpp"

#include <algorithm>
#include <cmath>

namespace ondaleum::views::measure {
namespace {

const double GOLDEN_ANGLE = TAU / 2 * (3 - std::sqrt(5.0));

WvModel assign(const std::vector<WvPeak>& sel, double maxHz) {
  WvModel m;
  const bool taper = std::isfinite(maxHz) && maxHz > 0;
  for (std::size_t j = 0; j < sel.size(); ++j) {
    WvWave w;
    w.f = sel[j].f;
    const double edge = taper ? std::clamp((maxHz - w.f) / (0.15 * maxHz), 0.0, 1.0) : 1.0;
    w.a = sel[j].a * edge * edge * (3 - 2 * edge);
    w.k = TAU * w.f / WAVE_SPEED;
    const double th = static_cast<double>(j) * GOLDEN_ANGLE;
    w.dx = std::cos(th);
    w.dy = std::sin(th);
    w.phase = static_cast<double>(j) * TAU / 14;
    m.waves.push_back(w);
  }
  return m;
}

}  // namespace

int wvGridSide(int tier) noexcept { return 96 + 32 * std::clamp(tier, 0, 3); }

double wvCutoff(int n) noexcept { return WAVE_SPEED * (n - 1) / 16; }

std::vector<WvPeak> wvPeaks(std::span<const WvPeak> peaks, double maxHz) {
  std::vector<WvPeak> out;
  for (const WvPeak& p : peaks) {
    if (std::isfinite(p.f) && p.f > 0 && std::isfinite(p.a) && p.a > 0 && p.f < maxHz) out.push_back(p);
  }
  // Ranked by magnitude, then ordered by frequency, so a wave keeps its
  // assigned direction when two partials swap ranks.
  std::stable_sort(out.begin(), out.end(), [](const WvPeak& x, const WvPeak& y) {
    return x.a != y.a ? x.a > y.a : x.f < y.f;
  });
  if (out.size() > MAX_PARTIALS) out.resize(MAX_PARTIALS);
  std::stable_sort(out.begin(), out.end(), [](const WvPeak& x, const WvPeak& y) { return x.f < y.f; });
  return out;
}

void wvLevel(WvModel& m, double rms) noexcept {
  m.power = 0;
  m.sum = 0;
  for (const WvWave& w : m.waves) {
    m.power += w.a * w.a;
    m.sum += w.a;
  }
  m.rms = std::isfinite(rms) ? std::max(0.0, rms) : std::sqrt(m.power / 2);
  m.gain = !m.waves.empty() && m.rms > 0 ? 1 - std::exp(-9 * m.rms) : 0.0;
}

WvModel wiPrepare(std::span<const WvPeak> peaks, double maxHz, double rms, bool silent) {
  const bool none = silent || rms == 0;
  const double cut = std::isfinite(maxHz) && maxHz > 0 ? maxHz : INFINITY;
  WvModel m = none ? WvModel{} : assign(wvPeaks(peaks, cut), cut);
  wvLevel(m, rms);
  return m;
}

WvModel foPrepare(std::span<const WvPeak> peaks, double rms, bool silent) {
  const bool none = silent || rms == 0;
  WvModel m = none ? WvModel{} : assign(wvPeaks(peaks), INFINITY);
  wvLevel(m, rms);
  return m;
}

}  // namespace ondaleum::views::measure
