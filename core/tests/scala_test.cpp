#include "core/scala.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace ondaleum::core {
namespace {

const std::string kDir = std::string(ONDALEUM_SOURCE_DIR) + "/core/tests/scala/";

std::vector<std::uint8_t> bytesOf(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

ScalaRead readText(std::string_view s) {
  return readScala({reinterpret_cast<const std::uint8_t*>(s.data()), s.size()});
}

// Every file under core/tests/scala/ against its reading in expected.tsv
// (name, tab, the JSON record): good files with comments, cents, ratios,
// whole numbers, trailing text, CRLF and non-ASCII descriptions, and bad
// ones with the message the lab shows. core.wasm is held to the same table.
TEST(Scala, ReadsEveryFileOfTheTableAsExpected) {
  std::ifstream table(kDir + "expected.tsv");
  ASSERT_TRUE(table) << "missing " << kDir << "expected.tsv";
  std::string row;
  int rows = 0;
  while (std::getline(table, row)) {
    if (row.empty()) continue;
    const auto tab = row.find('\t');
    ASSERT_NE(tab, std::string::npos) << row;
    const std::string name = row.substr(0, tab);
    SCOPED_TRACE(name);
    const std::vector<std::uint8_t> bytes = bytesOf(kDir + name);
    EXPECT_EQ(scalaJson(readScala(bytes)), row.substr(tab + 1));
    ++rows;
  }
  EXPECT_GT(rows, 0);
}

TEST(Scala, KeepsRatiosExactAndCentsAsWritten) {
  const ScalaRead r = readText("x\n4\n10/8\n701.955\n 3 \n6/2\n");
  // 3 and 6/2 are the same pitch: the notes must rise.
  ASSERT_FALSE(r.scale);
  EXPECT_EQ(r.error.line, 6);

  const ScalaRead ok = readText("x\n3\n10/8\n701.955\n2\n");
  ASSERT_TRUE(ok.scale);
  const auto& p = ok.scale->pitches;
  ASSERT_EQ(p.size(), 3u);
  EXPECT_EQ(p[0].p, 5);
  EXPECT_EQ(p[0].q, 4);
  EXPECT_NEAR(p[0].cents, 386.3137138648348, 1e-9);
  EXPECT_EQ(p[1].q, 0);
  EXPECT_DOUBLE_EQ(p[1].cents, 701.955);
  EXPECT_EQ(p[2].p, 2);
  EXPECT_EQ(p[2].q, 1);
  EXPECT_EQ(p[2].cents, 1200.0);
}

TEST(Scala, ReadsOnlyTheBytesItIsGiven) {
  // The first 10 bytes end inside the second note's line: "3" of "3/2"
  // would be read as 3/1 if the reader looked past the span.
  const std::string s = "x\n2\n5/4\n3/2\n";
  const ScalaRead r = readText(std::string_view(s).substr(0, 9));
  ASSERT_TRUE(r.scale);
  EXPECT_EQ(r.scale->pitches.back().p, 3);
  EXPECT_EQ(r.scale->pitches.back().q, 1);
  const ScalaRead cut = readText(std::string_view(s).substr(0, 7));
  ASSERT_FALSE(cut.scale);
  EXPECT_EQ(cut.error.message, "Line 4: the file ends after 1 of the 2 notes that line 2 announces.");
}

TEST(Scala, RefusesAFileLargerThanAnyScale) {
  std::string s = "Large\n1\n2/1\n";
  s.append(SCALA_MAX_BYTES + 1 - s.size(), '!');
  const ScalaRead r = readText(s);
  ASSERT_FALSE(r.scale);
  EXPECT_EQ(r.error.line, 0);
  EXPECT_EQ(r.error.message, "The file is 0.3 MB; a scale file may be at most 256 KB.");
  s.pop_back();
  EXPECT_TRUE(readText(s).scale);
}

TEST(Scala, CutsALongDescriptionAtACharacter) {
  std::string d;
  for (int i = 0; i < 300; ++i) d += "é";  // two bytes each
  const ScalaRead r = readText(d + "\n1\n2/1\n");
  ASSERT_TRUE(r.scale);
  const std::string& got = r.scale->description;
  EXPECT_LE(got.size(), SCALA_MAX_DESCRIPTION + std::string("…").size());
  EXPECT_EQ(got.substr(got.size() - 3), "…");
  EXPECT_EQ((got.size() - 3) % 2, 0u);
}

}  // namespace
}  // namespace ondaleum::core
