// The scan of the synthetic stereo signal against its committed golden
// values (the same files the WebAssembly build is checked against).

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "track/tests/golden.hpp"

namespace ondaleum::track {
namespace {

// Splits on newlines and commas only, with no quoting; "a,b," gives the two cells "a" and "b",
// with no empty last cell.
std::vector<std::vector<std::string>> readCsv(const std::string& text) {
  std::vector<std::vector<std::string>> rows;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    std::vector<std::string> cells;
    std::istringstream ls(line);
    std::string cell;
    while (std::getline(ls, cell, ',')) cells.push_back(cell);
    rows.push_back(cells);
  }
  return rows;
}

// A file that cannot be opened gives empty text, which then fails the row-count check in
// expectSame.
std::string readFile(const std::string& path) {
  std::ifstream f(path);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// Cells that parse fully as numbers must agree to a relative 1e-9 of the golden value. For
// example, a golden 2.5 accepts anything within 2.5e-9 of it, and a golden 0 needs a result within
// 1e-300 of it. All other cells, and NaN cells, must match as text.
void expectSame(const std::string& golden, const std::string& now, const char* what) {
  const auto g = readCsv(golden);
  const auto n = readCsv(now);
  ASSERT_EQ(g.size(), n.size()) << what;
  for (std::size_t i = 0; i < g.size(); ++i) {
    ASSERT_EQ(g[i].size(), n[i].size()) << what << " line " << i;
    for (std::size_t j = 0; j < g[i].size(); ++j) {
      char* end = nullptr;
      const double a = std::strtod(g[i][j].c_str(), &end);
      // strtod must consume the whole cell, so a cell like the "# tolerance: relative 1e-9" line
      // is compared as text.
      const bool numeric = end != g[i][j].c_str() && *end == '\0';
      if (!numeric || std::isnan(a)) {
        EXPECT_EQ(g[i][j], n[i][j]) << what << " line " << i << " column " << j;
        continue;
      }
      const double b = std::strtod(n[i][j].c_str(), nullptr);
      EXPECT_LE(std::fabs(a - b), 1e-9 * std::max(std::fabs(a), 1e-300)) << what << " line " << i << " column " << j;
    }
  }
}

TEST(ScanGolden, SyntheticStereoMatchesCommittedValues) {
  const testing::GoldenScan g = testing::goldenScan();
  // ONDALEUM_SOURCE_DIR comes from the build, so the golden files are read from the source tree
  // rather than from the working directory.
  const std::string dir = std::string(ONDALEUM_SOURCE_DIR) + "/track/tests/golden/";
  expectSame(readFile(dir + "scan_synthetic_seconds.csv"), testing::secondsCsv(g.result), "seconds");
  expectSame(readFile(dir + "scan_synthetic_sections.csv"), testing::sectionsCsv(g.result), "sections");
}

}  // namespace
}  // namespace ondaleum::track
