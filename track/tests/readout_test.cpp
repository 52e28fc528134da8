#include "track/readout.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace ondaleum::track {
namespace {

TEST(Readout, ReadsTimeFrequencyNoteAndLevelOnOneLine) {
  struct Case {
    double t, f, a4;
    int v;
    const char* want;
  };
  // v = 153 is 72 dB below 0 dBFS; 235 about −9 dB.
  const Case cases[] = {
      {83.4, 440, 440, 217, "1:23.4 \u00b7 440.0 Hz \u00b7 A4 +0\u00a2 \u00b7 \u221218 dB"},
      {83.4, 440, 432, 217, "1:23.4 \u00b7 440.0 Hz \u00b7 A4 +32\u00a2 \u00b7 \u221218 dB"},
      {0, 261.63, 440, 153, "0:00.0 \u00b7 261.6 Hz \u00b7 C4 +0\u00a2 \u00b7 \u221248 dB"},
      {599.99, 65.41, 440, 0, "9:59.9 \u00b7 65.4 Hz \u00b7 C2 +0\u00a2 \u00b7 below \u2212120 dB"},
      {-2, 4186, 440, 255, "0:00.0 \u00b7 4186.0 Hz \u00b7 C8 +0\u00a2 \u00b7 0 dB"},
      {1, NAN, 440, 12, "0:01.0 \u00b7 \u2013 \u00b7 \u2013 \u00b7 \u2212114 dB"},
      {1, 440, 440, -1, "0:01.0 \u00b7 440.0 Hz \u00b7 A4 +0\u00a2 \u00b7 \u2013"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.want);
    EXPECT_EQ(readoutText(k.t, k.f, k.a4, k.v), k.want);
  }
  // Tenths are cut, not rounded, as the whole seconds of the time axis are.
  EXPECT_EQ(mmssTenths(59.99), "0:59.9");
  EXPECT_EQ(mmssTenths(60), "1:00.0");
  EXPECT_EQ(mmssTenths(0.3), "0:00.3");
}

}  // namespace
}  // namespace ondaleum::track
