/*
 * Tests parseOptions on argument lists: each option in each of its spellings, file names kept in
 * the order given, and the exact error text for each kind of usage mistake.
 */
#include "analyze/options.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace ondaleum::analyze {
namespace {

// Takes the vector by value, so a test can pass a braced list of arguments directly.
ParsedOptions parse(std::vector<std::string_view> args) { return parseOptions(args); }

TEST(AnalyzeOptions, ReadsEveryOptionInItsForms) {
  // After "--" every argument is a file, even one that starts with dashes, and "-" is kept as a
  // file name too.
  const ParsedOptions p = parse({"--csv", "a.wav", "--a4", "432", "-j", "3", "b.flac", "--", "--c.wav", "-"});
  ASSERT_EQ(p.error, "");
  EXPECT_TRUE(p.options.csv);
  EXPECT_EQ(p.options.a4, 432);
  EXPECT_EQ(p.options.jobs, 3u);
  EXPECT_EQ(p.options.files, (std::vector<std::string>{"a.wav", "b.flac", "--c.wav", "-"}));

  EXPECT_EQ(parse({"-j4", "x"}).options.jobs, 4u);
  EXPECT_EQ(parse({"--jobs=2", "x"}).options.jobs, 2u);
  EXPECT_EQ(parse({"--a4=440", "x"}).options.a4, 440);
  // No -j leaves jobs at 0, which stands for one job per core.
  EXPECT_EQ(parse({"x"}).options.jobs, 0u);  // one per core
  EXPECT_TRUE(parse({"--help"}).options.help);
  EXPECT_TRUE(parse({"-h"}).options.help);
  EXPECT_TRUE(parse({"--version"}).options.version);
}

TEST(AnalyzeOptions, UsageErrors) {
  // Each bad value is quoted back in the message: "-jx" reports x, and "-j two" reports two.
  const std::pair<std::vector<std::string_view>, std::string> cases[] = {
      {{}, "no file given"},
      {{"--csv"}, "no file given"},
      {{"--frobnicate", "a.wav"}, "unknown option --frobnicate"},
      {{"a.wav", "--a4"}, "--a4 needs a value"},
      {{"--a4", "441", "a.wav"}, "--a4 takes 440 or 432, not 441"},
      {{"-j", "0", "a.wav"}, "-j takes a number of files from 1 to 1024, not 0"},
      {{"-j", "two", "a.wav"}, "-j takes a number of files from 1 to 1024, not two"},
      {{"-jx", "a.wav"}, "-j takes a number of files from 1 to 1024, not x"},
      {{"a.wav", "-j"}, "-j needs a value"},
  };
  for (const auto& [args, error] : cases) EXPECT_EQ(parse(args).error, error) << error;
}

}  // namespace
}  // namespace ondaleum::analyze
