// Sand, water and Turing growth per quality tier, natively: one frame of
// each view's numeric half (field or heights, particles or steps, and its
// pixel layers) while the default fifth sounds and the loop clock runs.
// Uploading and scaling the layers onto a 900 × 900 stage is the page's
// cost, which bench/wave_bench.mjs measures in Chromium.
//
//   <build>/views/views_wave_bench [frames]     (default 600 per tier)
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "views/wave/chladni.hpp"
#include "views/wave/turing.hpp"
#include "views/wave/water.hpp"

namespace {

using namespace ondaleum;
using namespace ondaleum::views;
using Clock = std::chrono::steady_clock;

std::vector<core::Peak> fifth() {
  const double f1 = 440 * std::pow(2.0, -9 / 12.0), f2 = f1 * std::pow(2.0, 7 / 12.0);
  std::vector<core::Peak> p;
  for (int k = 1; k <= 6; ++k) {
    p.push_back({f1 * k, 1.0 / k});
    p.push_back({f2 * k, 1.0 / k});
  }
  std::sort(p.begin(), p.end(), [](const core::Peak& a, const core::Peak& b) { return a.f < b.f; });
  return p;
}

double pct(std::vector<double> v, double q) {
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<std::size_t>(q * static_cast<double>(v.size())))];
}

template <class F>
void row(const char* view, int tier, int frames, F&& frame) {
  const char* names[] = {"Low", "Medium", "High", "Ultra"};
  std::vector<double> ms;
  for (int i = 0; i < frames; ++i) {
    const auto a = Clock::now();
    frame(i / 60.0);
    ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - a).count());
  }
  std::printf("native %-8s %-6s p50 %.3f ms  p95 %.3f ms\n", view, names[tier], pct(ms, 0.5), pct(ms, 0.95));
}

}  // namespace

int main(int argc, char** argv) {
  const int frames = argc > 1 ? std::max(10, std::atoi(argv[1])) : 600;
  const auto peaks = fifth();
  for (int tier = 0; tier < 4; ++tier) {
    ChladniPlate plate;
    plate.setSound(peaks, 1);
    ChladniView sand(plate);
    sand.frame(tier, 0, 450, 450);
    row("chladni", tier, frames, [&](double t) { sand.frame(tier, t, 450, 450); });
  }
  for (int tier = 0; tier < 4; ++tier) {
    WaterView water;
    water.sync(peaks, 1, tier);
    row("water", tier, frames, [&](double t) { water.frame(t); });
  }
  for (int tier = 0; tier < 4; ++tier) {
    ChladniPlate plate;
    plate.setSound(peaks, 1);
    TuringView growth(plate);
    row("turing", tier, frames, [&](double t) { growth.frame(tier, t, 86.5, 1, false); });
  }
  return 0;
}
