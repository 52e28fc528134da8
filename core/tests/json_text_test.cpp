#include "core/json_text.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>

namespace ondaleum::core {
namespace {

// The number text as printf and strtod give it: the fewest %.*g digits
// that read back, whole numbers in %.0f.
std::string printfNumber(double v) {
  char buf[64];
  if (std::abs(v) < 1e15 && v == std::trunc(v)) {
    std::snprintf(buf, sizeof buf, "%.0f", v);
    return buf;
  }
  for (int p = 1;; ++p) {
    std::snprintf(buf, sizeof buf, "%.*g", p, v);
    if (std::strtod(buf, nullptr) == v) return buf;
  }
}

TEST(JsonString, EscapesControlsAndReplacesBytesThatAreNotUtf8) {
  const std::pair<std::string, std::string> cases[] = {
      {"take 1.wav", "\"take 1.wav\""},
      {"a\"b\\c", "\"a\\\"b\\\\c\""},
      {"line\nbreak\x7f", "\"line\\u000abreak\\u007f\""},
      {"caf\xc3\xa9 \xe2\x99\xab \xf0\x9f\x8e\xb5", "\"caf\xc3\xa9 \xe2\x99\xab \xf0\x9f\x8e\xb5\""},
      {"\xff\xfe.wav", "\"\xef\xbf\xbd\xef\xbf\xbd.wav\""},                   // Latin-1 bytes
      {"cut\xc3", "\"cut\xef\xbf\xbd\""},                                        // a sequence cut short
      {"\xc0\xaf", "\"\xef\xbf\xbd\xef\xbf\xbd\""},                          // an overlong "/"
      {"\xed\xa0\x80", "\"\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\""},      // a surrogate
      {"\xf4\x90\x80\x80", "\"\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\""},  // past U+10FFFF
  };
  for (const auto& [in, want] : cases) {
    std::string out;
    jsonString(out, in);
    EXPECT_EQ(out, want) << in;
  }
}

TEST(JsonNumber, WritesWhatPrintfWrites) {
  std::mt19937_64 rng(11);
  std::uniform_real_distribution<double> unit(-1, 1);
  std::vector<double> values = {0.0, -0.0, 1.0, -8000, 0.1, 1e-5, 1.5e-7, 123456.789, 1e15, 1e16, 9.999999e14,
                                5e-324, std::numeric_limits<double>::max(), 0.30000000000000004, 2.0 / 3,
                                // at the edges of the quick reading: 2^53 and beyond, 10^±22 and beyond
                                9007199254740993.0, 9007199254740991.5, 1e22, 1e23, 1.7e-22, 1.7e-23, 0.001, -1e-4};
  for (int i = 0; i < 20000; ++i) {
    values.push_back(unit(rng) * std::pow(10.0, static_cast<int>(rng() % 40) - 20));
    values.push_back(static_cast<float>(unit(rng) * 100));  // the record's floats
    values.push_back(std::bit_cast<double>(rng() & 0x7fefffffffffffffULL));
    values.push_back(std::round(unit(rng) * 1e6) / 1000);  // short decimals, read back exactly
  }
  for (const double v : values) {
    std::string got;
    jsonNumber(got, v);
    ASSERT_EQ(got, printfNumber(v)) << std::hexfloat << v;
  }
  std::string special;
  jsonNumber(special, std::numeric_limits<double>::quiet_NaN());
  jsonNumber(special, -std::numeric_limits<double>::infinity());
  EXPECT_EQ(special, "\"NaN\"\"-Infinity\"");
}

}  // namespace
}  // namespace ondaleum::core
