#pragma once
// The live analysis of a playing file: once per displayed frame, the
// analyser's decibel spectrum becomes the same quantities the Interval Lab
// computes from its settings (peaks, roughness, harmonic energy ratio,
// weighted Tenney height, a smoothed harmony score, the sounding pitch
// classes, the pitch pair with its ratio and beat), and the analysis says
// when the pitch content changed enough for views to rebuild.
//
// Smoothing: the harmony score with time constant 0.6 s, the pitch-class
// energies with 0.35 s (gain k = 1 − e^(−dt/τ), dt ≤ 0.25 s); the first
// frame after restart() takes both whole. Silence (no peak) changes nothing
// but the peak list.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "core/interval.hpp"

namespace ondaleum::core {

struct LivePitchClass {
  int pc = 0;
  double w = 0;  // energy relative to the strongest class (the first has 1)
};

// What one frame found. The fields after `peaks` hold this frame's values
// only when `sound` is set; otherwise the caller keeps its last ones.
struct LiveFrame {
  std::vector<Peak> peaks;  // this frame's peaks, ascending by f (at most 24)
  bool sound = false;       // at least one peak
  double R = 0, her = 1, thw = 0;
  double harmony = 0;       // smoothed from the caller's previous score
  std::vector<LivePitchClass> pcs;  // up to four, strongest first
  double f1 = 0, f2 = 0;    // f2 / f1 in [1, 2]
  std::optional<Ratio> ratio;
  double beatHz = 0;        // 0 below the peak estimates' error, or without a ratio
  bool bump = false;        // the pitch content changed: new version, new peak list
};

class LiveAnalysis {
 public:
  static constexpr int kMaxPeaks = 24;

  // A start or a seek: the smoothing starts afresh and the next frame's
  // pitch content always counts as new.
  void restart();

  // One frame. db: the decibel spectrum, one value per bin of binHz; a4 the
  // reference pitch; now the clock in seconds; harmony the score shown so
  // far (the smoothing continues from it).
  const LiveFrame& frame(std::span<const float> db, double binHz, double a4, double now, double harmony);

  // The frequency of the strongest peak of pitch class pc, or of the
  // strongest peak overall when none has it (pc −1: always the latter); on
  // equal amplitudes the lower peak wins. 0 for an empty list.
  double strongest(std::span<const Peak> peaks, int pc) const;

 private:
  std::array<float, 12> chroma_{};
  std::array<std::int8_t, kMaxPeaks> peakPc_{};
  bool firstA_ = true;
  double lastA_ = 0;
  double lastBump_ = -1e300;
  std::optional<std::int32_t> lastSig_;
  LiveFrame out_;
};

}  // namespace ondaleum::core
