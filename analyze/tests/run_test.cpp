/*
 * Drives runAnalyze as the command does, with string streams for standard output and error. It
 * checks exit statuses: 1 when a file failed, 0 when all succeed and 2 for usage errors. It also
 * checks that reports keep the order of the arguments, that the progress line appears, and the
 * output of help, version and the self-test.
 */
#include "analyze/run.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <vector>

#include "analyze/tests/audio_files.hpp"

namespace ondaleum::analyze {
namespace {

using testing::TempDir;

struct Outcome {
  int status;
  std::string out, err;
};

// The options pass the two streams, false so that no progress line is drawn, and the version text
// that --version must print.
Outcome run(std::vector<std::string> args) {
  std::ostringstream out, err;
  std::vector<std::string_view> views(args.begin(), args.end());
  const int status = runAnalyze(views, {out, err, false, "Ondaleum 9.9"});
  return {status, out.str(), err.str()};
}

// Splits text on newlines; a final newline adds no empty line.
std::vector<std::string> lines(const std::string& s) {
  std::vector<std::string> v;
  std::istringstream in(s);
  for (std::string l; std::getline(in, l);) v.push_back(l);
  return v;
}

// A sine of amplitude 0.3, too quiet to clip; its length is rate × seconds, truncated to whole
// samples.
std::vector<float> tone(double f, double rate, double seconds) {
  std::vector<float> v(static_cast<std::size_t>(rate * seconds));
  for (std::size_t i = 0; i < v.size(); ++i) {
    v[i] = static_cast<float>(0.3 * std::sin(2 * 3.14159265358979 * f * static_cast<double>(i) / rate));
  }
  return v;
}

TEST(Run, ReportsComeInTheOrderGivenAndFailuresDoNotStopTheOthers) {
  TempDir dir;
  ASSERT_TRUE(testing::writeAudio(dir / "a.wav", {tone(440, 8000, 3)}, 8000, SF_FORMAT_WAV | SF_FORMAT_FLOAT));
  ASSERT_TRUE(testing::writeAudio(dir / "b.flac", {tone(262, 16000, 2), tone(392, 16000, 2)}, 16000,
                                  SF_FORMAT_FLAC | SF_FORMAT_PCM_16));
  // With 1, 2 and 4 jobs the output must be identical in order, however many files are analysed at
  // once.
  for (const char* jobs : {"1", "2", "4"}) {
    const Outcome o = run({"-j", jobs, dir / "a.wav", dir / "missing.wav", dir / "b.flac", dir / "a.wav"});
    // Status 1, because one of the four files is missing, while the other three are still
    // reported.
    EXPECT_EQ(o.status, 1);
    const auto out = lines(o.out);
    ASSERT_EQ(out.size(), 4u);
    EXPECT_NE(out[0].find("\"file\":\"" + dir / "a.wav" + "\""), std::string::npos);
    EXPECT_NE(out[0].find("\"rate\":8000,"), std::string::npos);
    EXPECT_EQ(out[1], "{\"file\":\"" + dir / "missing.wav" + "\",\"error\":\"no such file\"}");
    EXPECT_NE(out[2].find("\"channels\":2,"), std::string::npos);
    // The second report of a.wav must equal the first up to the "ms" field, so only the timing may
    // differ.
    EXPECT_EQ(out[3], out[0].substr(0, out[0].rfind("\"ms\":")) + out[3].substr(out[3].rfind("\"ms\":")));
    // Standard error holds exactly one line, for the missing file; its JSON error line goes to
    // standard output.
    EXPECT_EQ(o.err, "Could not decode \"" + dir / "missing.wav" + "\": no such file\n");
  }
  const Outcome good = run({dir / "b.flac"});
  EXPECT_EQ(good.status, 0);
  EXPECT_EQ(good.err, "");

  const Outcome csv = run({"--csv", dir / "a.wav", dir / "nope.wav"});
  const auto rows = lines(csv.out);
  // One header, three rows for the three-second a.wav and one error row for the missing file.
  ASSERT_EQ(rows.size(), 1u + 3 + 1);
  EXPECT_EQ(rows[0], "file,Time,Harmony,Band,Pitches / interval,Roughest pair (share),Clipped samples,Error");
  EXPECT_EQ(rows[1].substr(0, rows[1].find(",0:00,")), dir / "a.wav");
  EXPECT_EQ(rows[4], dir / "nope.wav" + ",,,,,,,no such file");
}

// On a terminal the line names the file and how much of it is done, rising
// to 100 %, and is cleared at the end.
TEST(Run, ProgressLineShowsTheFractionOfTheFile) {
  TempDir dir;
  // 200 s of audio gives the progress line time to be redrawn several times.
  ASSERT_TRUE(testing::writeAudio(dir / "a.wav", {tone(440, 8000, 200)}, 8000, SF_FORMAT_WAV | SF_FORMAT_PCM_16));
  std::ostringstream out, err;
  const std::vector<std::string> args{"-j", "1", dir / "a.wav"};
  std::vector<std::string_view> views(args.begin(), args.end());
  ASSERT_EQ(runAnalyze(views, {out, err, true, "Ondaleum 9.9"}), 0);
  const std::string e = err.str();
  std::vector<int> shown;
  // Each " (" is followed by a percentage, and stoi reads its leading digits.
  for (std::size_t at = 0; (at = e.find(" (", at)) != std::string::npos; ++at) {
    shown.push_back(std::stoi(e.substr(at + 2)));
  }
  ASSERT_GE(shown.size(), 3u) << e;
  EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end())) << e;
  EXPECT_EQ(shown.back(), 100);
  EXPECT_NE(e.find("Analysing file 1 of 1: "), std::string::npos);
  // The line is cleared at the end by a carriage return followed by ESC [K, which erases to the
  // end of the line.
  EXPECT_TRUE(e.ends_with("\r\x1b[K")) << e;
}

TEST(Run, HelpVersionAndUsageErrors) {
  const Outcome help = run({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out.substr(0, 40), "Usage: ondaleum analyze [options] FILE..");
  const Outcome version = run({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "Ondaleum 9.9\n");
  // No files, an unknown option and -j 0 each exit with 2, print nothing on standard output and
  // point to --help on standard error.
  for (const std::vector<std::string>& bad : {std::vector<std::string>{}, {"--bogus", "a.wav"}, {"-j", "0", "a.wav"}}) {
    const Outcome o = run(bad);
    EXPECT_EQ(o.status, 2);
    EXPECT_EQ(o.out, "");
    EXPECT_NE(o.err.find("Try 'ondaleum analyze --help'."), std::string::npos);
  }
}

TEST(Run, SelfTestPassesAndPrintsTheTable) {
  // Runs the self-test through runAnalyze; a failing case is expected to show "Fail" in the
  // output.
  const Outcome o = run({"--self-test"});
  EXPECT_EQ(o.status, 0) << o.out;
  const auto rows = lines(o.out);
  ASSERT_GE(rows.size(), 3u);
  // The table's header row is the second line, starting with "Case".
  EXPECT_EQ(rows[1].substr(0, 4), "Case");
  EXPECT_EQ(rows.back(), "All 10 cases passed.");
  EXPECT_EQ(o.out.find("Fail"), std::string::npos);
  EXPECT_NE(o.out.find("Missing fundamental (400, 600, 800 Hz)"), std::string::npos);
}

}  // namespace
}  // namespace ondaleum::analyze
