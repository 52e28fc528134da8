// The offset between a recording and made copies of it: found within one
// analysis frame where the copy still holds the music, and a different
// recording said to be one.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "compare/comparison.hpp"
#include "compare/tests/made_signals.hpp"

namespace ondaleum::compare {
namespace {

using namespace testing;

// The sample rate for every recording made in these tests.
constexpr double kRate = 22050;

// One copy of A to line up. A zero gain or a zero cutoff means that step is left out when the copy
// is made.
struct Case {
  const char* what;
  double delay;  // s, B(t) = A(t − delay)
  double gainDb = 0;
  double lowPassHz = 0;
};

// A 60 s tune is shifted up to 42 s either way, and one copy is also made quieter and another
// low-passed. Each copy must be found with high confidence, with no second alignment that works as
// well and no warning that it is a different recording.
TEST(Offset, CopiesLineUpWithinOneFrame) {
  const std::vector<float> a = tune(1, 60, kRate);
  const Side sa = sideOfSamples(a, kRate, "a.wav");
  const Case cases[] = {
      {"same", 0},          {"quarter second later", 0.25}, {"3.7 s later", 3.7},
      {"42 s later", 42},   {"quarter second earlier", -0.25}, {"3.7 s earlier", -3.7},
      {"42 s earlier", -42}, {"6 dB quieter, 3.7 s later", 3.7, -6},
      {"low-passed at 800 Hz, 0.25 s later", 0.25, 0, 800},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<float> b = delayed(a, c.delay, kRate);
    if (c.gainDb != 0) b = gained(std::move(b), c.gainDb);
    if (c.lowPassHz > 0) b = lowPassed(std::move(b), c.lowPassHz, kRate);
    const Side sb = sideOfSamples(std::move(b), kRate, "b.wav");
    const Comparison cmp = compareSides(sa, sb);
    ASSERT_TRUE(cmp.found.found);
    // The tolerance is one analysis frame, taken as the coarser step of the two profiles.
    const double frame = std::max(sa.profile.step, sb.profile.step);
    EXPECT_NEAR(cmp.found.seconds, c.delay, frame);
    EXPECT_GE(cmp.found.confidence, kHighConfidence);
    EXPECT_EQ(cmp.summary.find("different recording"), std::string::npos) << cmp.summary;
    EXPECT_TRUE(std::isnan(cmp.found.alternative)) << cmp.found.alternative;
    // Only the quieter case checks loudness: a copy 6 dB quieter must read −6 within 0.2 dB.
    if (c.gainDb != 0) {
      EXPECT_NEAR(cmp.differences.loudnessDb, c.gainDb, 0.2);
    }
  }
}

// Different seeds make different tunes, so B is 50 s of other music. The summary must both call
// the confidence low and warn that B may be a different recording.
TEST(Offset, ADifferentRecordingHasLowConfidenceAndSaysSo) {
  const Side sa = sideOfSamples(tune(1, 60, kRate), kRate, "a.wav");
  for (const std::uint32_t seed : {2u, 3u}) {
    const Side sb = sideOfSamples(tune(seed, 50, kRate), kRate, "other.wav");
    const Comparison cmp = compareSides(sa, sb);
    EXPECT_LT(cmp.found.confidence, kLowConfidence) << seed;
    EXPECT_NE(cmp.summary.find("B may be a different recording"), std::string::npos) << cmp.summary;
    EXPECT_NE(cmp.summary.find("low confidence"), std::string::npos) << cmp.summary;
  }
}

// A chord that swells every 2 s lines up at every whole period from the true 0.7 s. Either found
// offset must sit a whole number of periods away, for example 2.7 s gives 1.0.
TEST(Offset, MusicThatRepeatsIsSaidToLineUpElsewhereToo) {
  const std::vector<float> a = pulses(30, 2, kRate);
  const Side sa = sideOfSamples(a, kRate, "a.wav"), sb = sideOfSamples(delayed(a, 0.7, kRate), kRate, "b.wav");
  const Comparison cmp = compareSides(sa, sb);
  // The steady chord says nothing; the level alone lines the two up, at
  // every whole period from the true offset.
  const double periods = (cmp.found.seconds - 0.7) / 2;
  EXPECT_NEAR(periods, std::round(periods), 0.05) << cmp.found.seconds;
  EXPECT_GE(cmp.found.confidence, kHighConfidence);
  ASSERT_FALSE(std::isnan(cmp.found.alternative));
  const double other = (cmp.found.alternative - 0.7) / 2;
  EXPECT_NEAR(other, std::round(other), 0.05) << cmp.found.alternative;
  // Confidence is high, yet the summary is expected to say "ambiguous", along with the note that
  // the music repeats.
  EXPECT_NE(cmp.summary.find("(ambiguous confidence, "), std::string::npos) << cmp.summary;
  EXPECT_NE(cmp.summary.find("The music repeats: B lines up almost as well at "), std::string::npos) << cmp.summary;
}

// Both a one-frame profile and an empty profile are too little to search, so no offset is found.
TEST(Offset, TooLittleToLineUpIsNoOffset) {
  track::FrameProfile one;
  one.step = 0.02;
  one.db = {-20};
  one.chroma.assign(12, 0);
  EXPECT_FALSE(findOffset(one, one).found);
  EXPECT_FALSE(findOffset({}, one).found);
}

}  // namespace
}  // namespace ondaleum::compare
