// The Resonance Garden's 2D path per quality tier, natively: one frame at a
// new audio time (evaluation of every disc node plus shading the image), and
// one frame after a new sound (rebuild of the basis grids first). The image
// is the tier's grid side; scaling it onto a 900 × 900 stage is the page's
// cost, which bench/garden_bench.mjs measures in Chromium.
//
//   <build>/views/views_garden_bench [frames]     (default 600 per tier)
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "views/wave/garden.hpp"

namespace {

using namespace ondaleum::views::garden;
using Clock = std::chrono::steady_clock;

std::vector<Peak> fifth() {
  const double f1 = 440 * std::pow(2.0, -9 / 12.0), f2 = f1 * std::pow(2.0, 7 / 12.0);
  std::vector<Peak> p;
  for (int k = 1; k <= 6; ++k) {
    p.push_back({f1 * k, 1.0 / k});
    p.push_back({f2 * k, 1.0 / k});
  }
  return p;
}

double pct(std::vector<double> v, double q) {
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<std::size_t>(q * static_cast<double>(v.size())))];
}

}  // namespace

int main(int argc, char** argv) {
  const int frames = argc > 1 ? std::max(10, std::atoi(argv[1])) : 600;
  const char* names[] = {"Low", "Medium", "High", "Ultra"};
  for (int tier = 0; tier < 4; ++tier) {
    for (const bool rebuild : {false, true}) {
      Path2D g;
      auto peaks = fifth();
      g.setSound(peaks, 86.5, 0.1);
      g.frame(tier, 0, 86.5, 0.1);
      std::vector<double> ms;
      double tau = 0;
      for (int i = 0; i < frames; ++i) {
        if (rebuild) {
          // New levels on the same pitches: the radial tables stay, the basis grids are rebuilt.
          for (auto& p : peaks) p.a *= 1.0001;
          g.setSound(peaks, 86.5, 0.1);
        }
        tau += 1.0 / 60;
        const auto a = Clock::now();
        g.frame(tier, tau, 86.5, 0.1);
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - a).count());
      }
      std::printf("native garden %-6s grid %3d %-16s p50 %.3f ms  p95 %.3f ms\n", names[tier], g.side(),
                  rebuild ? "rebuild + frame" : "frame", pct(ms, 0.5), pct(ms, 0.95));
    }
  }
  return 0;
}
