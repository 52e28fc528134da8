#pragma once
// The self-test: a fixed list of known signals, the values the lab must
// measure on each, and the judgement of what it did measure. The signals
// are written as WAV files so they take the same way into the lab as a
// user's file: decoder, resampler, analyser, live analysis, track scan.
//
// Expected values are worked out here, never on the page, so the window
// and any other runner judge the same numbers the same way.

#include <cstdint>
#include <string>
#include <vector>

namespace ondaleum::core {

// Seconds of every signal: long enough for the live analysis to settle
// (harmony smoothing τ = 0.6 s) before the measurement at kSelfTestReadS.
inline constexpr double kSelfTestSeconds = 3.0;
inline constexpr double kSelfTestReadS = 2.2;
// Playing time after which the analyser's window holds only this case: a
// runner restarts the live analysis here (a seek), so nothing of the case
// before lingers in its smoothing.
inline constexpr double kSelfTestSettleS = 0.6;

int selfTestCaseCount();
// The case's name as the table shows it; "" outside 0 ≤ i < count.
std::string selfTestCaseName(int i);

// Stereo samples of case i at `rate` (index = channel, then sample).
// binHz is the analyser's bin width, which the between-bins tone depends on.
std::vector<std::vector<float>> selfTestSignal(int i, double rate, double binHz);

// A 32-bit float WAV file of the samples (RIFF, WAVE_FORMAT_IEEE_FLOAT).
std::vector<std::uint8_t> floatWav(const std::vector<std::vector<float>>& channels, std::uint32_t rate);

// What the lab measured on one case.
struct SelfTestMeasured {
  bool sound = false;       // the live analysis heard a peak
  std::vector<int> pcs;     // sounding pitch classes, strongest first
  double f1 = 0, f2 = 0;
  bool hasRatio = false;
  int p = 0, q = 0;
  double beatHz = 0;
  double harmony = 0;       // the smoothed score, 0..100
  double peakDb = -180;     // sample peak of the decoded file
  std::string level;        // integrity level ("Clean", "Minor issues", "Distorted")
  std::vector<std::string> flags;  // integrity flag texts
  std::string insight;      // the track insight's label
};

struct LiveFrame;

// Takes what the live analysis heard on a case's frame into m; nothing when
// it heard no peak.
void selfTestTakeLive(const LiveFrame& r, SelfTestMeasured& m);

struct SelfTestRow {
  std::string quantity, expected, measured, tolerance;
  bool pass = false;
};

// One row per checked quantity of case i. shiftCents moves every expected
// frequency, so a runner can prove that a wrong expectation fails.
std::vector<SelfTestRow> selfTestJudge(int i, const SelfTestMeasured& m, double binHz, double a4,
                                       double shiftCents = 0);

// "All 10 cases passed." / "2 of 10 cases failed: …" without the names.
std::string selfTestSummary(int passed, int total);

}  // namespace ondaleum::core
