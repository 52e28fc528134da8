/*
 * Tests safeFileName and the script that reports a save. The first test feeds names with directory
 * parts, control bytes, invalid UTF-8 or nothing usable, plus a 300-byte name that must be cut to
 * 200 bytes. The second checks that jsonString escapes quotes, backslashes, control characters and
 * U+2028 and replaces bad bytes. It also checks that a hostile name stays inside a string literal
 * of the dispatched event.
 */
#include <gtest/gtest.h>

#include <string>

#include "shell/download.hpp"

using namespace ondaleum::shell;

TEST(SafeFileName, KeepsTheNameAndDropsWhatCouldLeaveTheFolder) {
  struct Case { std::string in, out; };
  const Case cases[] = {
      {"take3 · Chladni sand.png", "take3 · Chladni sand.png"},
      {"../../.bashrc", "bashrc"},
      {"/etc/passwd", "passwd"},
      {"C:\\Users\\x\\take.csv", "take.csv"},
      {"a\nb\tc\x7f.json", "abc.json"},
      {"bad\xff\xfe utf8.csv", "bad utf8.csv"},
      {"...", "Ondaleum export"},
      {"", "Ondaleum export"},
      {"dir/", "Ondaleum export"},
  };
  for (const auto& c : cases) EXPECT_EQ(safeFileName(c.in), c.out) << c.in;
  // Long names are cut on a character boundary.
  std::string longName;
  // Each "é" is two UTF-8 bytes, so 150 of them make 300 bytes, and a 200-byte cut falls exactly
  // after the 100th character.
  for (int i = 0; i < 150; ++i) longName += "é";
  const std::string cut = safeFileName(longName);
  EXPECT_EQ(cut.size(), 200u);
  EXPECT_EQ(cut, longName.substr(0, 200));
}

TEST(SaveReport, EveryFieldIsAStringLiteral) {
  EXPECT_EQ(jsonString("a\"b\\c\n\x01"), "\"a\\\"b\\\\c\\u000a\\u0001\"");
  EXPECT_EQ(jsonString("x\xE2\x80\xA8y"), "\"x\\u2028y\"");
  // 0xC0 0xAF is an overlong encoding; each of its two bytes becomes its own U+FFFD.
  EXPECT_EQ(jsonString("\xC0\xAF"), "\"\\ufffd\\ufffd\"");
  const std::string s =
      saveReportScript("blob:ondaleum://app/1", SaveState::Failed, "x'); alert(1); ('", "disk \"full\"");
  EXPECT_EQ(s,
            "window.dispatchEvent(new CustomEvent('ondaleum-save', {detail: {url: \"blob:ondaleum://app/1\", "
            "state: \"failed\", name: \"x'); alert(1); ('\", message: \"disk \\\"full\\\"\"}}));");
}
