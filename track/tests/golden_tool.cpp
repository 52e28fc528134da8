// Writes the golden values of the scan of the synthetic stereo signal:
//   track_golden seconds > track/tests/golden/scan_synthetic_seconds.csv
//   track_golden sections > track/tests/golden/scan_synthetic_sections.csv
// Re-bless by running both and reviewing the diff.

#include <cmath>
#include <cstdio>
#include <cstring>

#include "track/tests/golden.hpp"

int main(int argc, char** argv) {
  using namespace ondaleum::track::testing;
  const bool sections = argc > 1 && std::strcmp(argv[1], "sections") == 0;
  const GoldenScan g = goldenScan();
  std::fputs(sections ? sectionsCsv(g.result).c_str() : secondsCsv(g.result).c_str(), stdout);
  return 0;
}
