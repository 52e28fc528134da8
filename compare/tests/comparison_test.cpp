// Two recordings compared: the differences and their words, the side's
// text form, and the aligned table.

#include <gtest/gtest.h>

#include <string>

#include "compare/comparison.hpp"
#include "compare/tests/made_signals.hpp"

namespace ondaleum::compare {
namespace {

using namespace testing;

constexpr double kRate = 22050;

struct Pair {
  Side a, b;
};

// A, and B: A 2.5 s later, 4 dB louder and clipped.
const Pair& delayedClippedCopy() {
  static const Pair p = [] {
    const std::vector<float> a = tune(5, 30, kRate);
    return Pair{sideOfSamples(a, kRate, "take1.wav"),
                sideOfSamples(clipped(gained(delayed(a, 2.5, kRate), 4), 0.5f), kRate, "take2.wav")};
  }();
  return p;
}

TEST(Comparison, NamesTheClippingBothWays) {
  const Pair& p = delayedClippedCopy();
  ASSERT_TRUE(p.a.clipped.empty());
  ASSERT_FALSE(p.b.clipped.empty());
  const Comparison ab = compareSides(p.a, p.b);
  EXPECT_NEAR(ab.offset, 2.5, ab.found.step);
  EXPECT_GT(ab.differences.loudnessDb, 1);
  EXPECT_NE(ab.summary.find("louder and clips in " + std::to_string(p.b.clipped.size())), std::string::npos)
      << ab.summary;
  const Comparison ba = compareSides(p.b, p.a);
  EXPECT_NEAR(ba.offset, -2.5, ba.found.step);
  EXPECT_NE(ba.summary.find("quieter and no longer clips"), std::string::npos) << ba.summary;

  // B's passages on A's time axis.
  const std::string json = comparisonJson(p.a, p.b, ab);
  const std::string first = "\"startOnA\":";
  const std::size_t at = json.find(first);
  ASSERT_NE(at, std::string::npos);
  EXPECT_NEAR(std::stod(json.substr(at + first.size())), p.b.clipped[0].start - ab.offset, 1e-9);
}

TEST(Comparison, AnOffsetSetByHandIsUsedAndSaid) {
  const Pair& p = delayedClippedCopy();
  const Comparison c = compareSides(p.a, p.b, 0.0);
  EXPECT_TRUE(c.adjusted);
  EXPECT_EQ(c.offset, 0);
  EXPECT_NEAR(c.found.seconds, 2.5, c.found.step);
  EXPECT_NE(c.summary.find("B lines up with A from the start (set by hand)."), std::string::npos) << c.summary;
}

TEST(Comparison, ASideReadsBackToTheSameComparison) {
  const Pair& p = delayedClippedCopy();
  const std::optional<Side> a = decodeSide(encodeSide(p.a)), b = decodeSide(encodeSide(p.b));
  ASSERT_TRUE(a && b);
  EXPECT_EQ(comparisonJson(*a, *b, compareSides(*a, *b)), comparisonJson(p.a, p.b, compareSides(p.a, p.b)));
  EXPECT_FALSE(decodeSide("not a side"));
  std::string cut = encodeSide(p.a);
  cut.resize(cut.size() / 2);
  EXPECT_FALSE(decodeSide(cut));
}

TEST(Comparison, BsSectionsTakeTheLetterOfAsSectionWithTheSameMusic) {
  Side a, b;
  a.sections = {{0, 10, 60, "A", {0, 4, 7}}, {10, 20, 50, "B", {2, 5, 9}}};
  // The same chord in another order of strength still holds the same music.
  b.sections = {{0, 8, 60, "A", {4, 0, 7}}, {8, 16, 40, "B", {6, 10, 1}}, {16, 30, 50, "C", {2, 5, 9}},
                {30, 40, 45, "D", {1, 3, 8}}};
  std::vector<std::string> letters, matches;
  for (const SectionMatch& m : matchSections(a, b)) {
    letters.push_back(m.letter);
    matches.push_back(m.matches);
  }
  EXPECT_EQ(letters, (std::vector<std::string>{"A", "C", "B", "D"}));
  EXPECT_EQ(matches, (std::vector<std::string>{"A", "", "B", ""}));
}

TEST(Comparison, TheAlignedTableCoversBothOnAsTimeAxis) {
  const Pair& p = delayedClippedCopy();
  const std::string csv = alignedCsv(p.a, p.b, 2.5);
  // From B's first moment that lies before A's start to A's end; B's
  // second 0 is silence half a second before its first aligned moment.
  std::vector<std::string> rows;
  for (std::size_t i = 0, j; (j = csv.find('\n', i)) != std::string::npos; i = j + 1) rows.push_back(csv.substr(i, j - i));
  EXPECT_EQ(rows[0].rfind("A time,B time,A harmony,B harmony,Harmony difference,", 0), 0u);
  ASSERT_EQ(rows.size(), 1u + 32u);
  EXPECT_EQ(rows[1].rfind("-0:02,0:01,,", 0), 0u) << rows[1];
  EXPECT_EQ(rows[3].rfind("0:00,0:03,", 0), 0u) << rows[3];
  EXPECT_EQ(rows.back().rfind("0:29,0:32,", 0), 0u) << rows.back();
}

TEST(Comparison, ASideWhoseNumbersCouldNotComeFromAScanIsRefused) {
  // Three seconds, one clipped passage, one section, four profile frames.
  const std::string good =
      "ondaleum-side 1\n{}\na.wav\nMinor issues\nConsonant\nMinor issues\n6 3 -0.5 61.5 40 0 0.1\n1\nClipping\n"
      "4 1 1.5 3 12\n1\nA\n5 0 3 61.5 0 7\n3 60 61 63.5\n3 -20 -18.5 -19\n3 0 40 0\n4 -30 -22 -21 -60\n"
      "48 200 0 0 0 0 0 0 55 0 0 0 0 180 0 0 0 0 0 0 75 0 0 0 0 190 0 0 0 10 0 0 55 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n";
  ASSERT_TRUE(decodeSide(good));
  const struct {
    const char* from;
    const char* to;
  } spoilt[] = {
      {"6 3 -0.5", "6 nan -0.5"},           // duration
      {"5 0 3 61.5", "5 -1 3 61.5"},        // a section before the start
      {"5 0 3 61.5 0 7", "5 0 3 61.5 0 12"},  // no such pitch class
      {"4 1 1.5 3 12", "4 1 1.5 -3 12"},    // a negative count of runs
      {"3 0 40 0", "3 0 1e12 0"},           // clipped samples beyond the list's type
      {"48 200", "48 300"},                 // a pitch-class share beyond a byte
      {"40 0 0.1\n", "40 0 1e-100\n"},      // a frame step finer than a sample
  };
  for (const auto& s : spoilt) {
    std::string text = good;
    const std::size_t at = text.find(s.from);
    ASSERT_NE(at, std::string::npos) << s.from;
    text.replace(at, std::string(s.from).size(), s.to);
    EXPECT_FALSE(decodeSide(text)) << s.to;
  }
}

}  // namespace
}  // namespace ondaleum::compare
