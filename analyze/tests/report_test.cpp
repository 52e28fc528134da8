/*
 * Renders the example track to a float WAV, decodes it and scans it with A4 at 440, then checks
 * the TrackResult: sections, bands, notes, integrity and the clipped passage. It also checks the
 * verdict and the JSON, CSV and table renderings of the same result. A second test pins down
 * csvField's quoting, the CSV header and the error rows in CSV and JSON.
 */
#include "track/report.hpp"

#include <gtest/gtest.h>

#include "analyze/analyze.hpp"
#include "analyze/tests/audio_files.hpp"
#include "track/insight.hpp"

namespace ondaleum::analyze {
namespace {

using track::csvField;
using track::csvHeader;
using track::errorCsv;
using track::errorJson;
using track::reportCsv;
using track::reportJson;
using track::tableCsv;

using testing::TempDir;

// The example track rendered to a WAV here, read back and scanned: four
// sections, "Distorted", and one clipped passage from 0:15.
TEST(Report, ExampleTrackGivesFourSectionsDistortedAndThePassageAt015) {
  TempDir dir;
  const std::string path = dir / "example.wav";
  // The first 15 s are scaled to a peak of 0.5. The last 5 s are made four times louder and
  // clamped, which gives flat tops at ±0.989. A float WAV keeps those tops exactly, so they form
  // the one clipped passage from 0:15.
  ASSERT_TRUE(testing::writeAudio(path, {testing::exampleTrack(48000)}, 48000, SF_FORMAT_WAV | SF_FORMAT_FLOAT));
  DecodeResult d = decodeFile(path);
  ASSERT_EQ(d.status, DecodeResult::Status::Ok) << d.reason;
  const ScanOutcome s = scanAudio(d.audio, 440);
  ASSERT_TRUE(s.result) << s.error;
  const track::TrackResult& r = *s.result;

  // exampleTrack has four rows of five seconds each, so the sections must start at 0, 5, 10 and 15
  // s.
  ASSERT_EQ(r.sections.size(), 4u);
  const int starts[] = {0, 5, 10, 15};
  const char* bands[] = {"Harmonious", "Balanced tension", "Tense / dissonant", "Harmonious"};
  // A two-note section lists both pitches followed by its interval, P5. The cluster is MIDI notes
  // 60, 61 and 62.
  const char* notes[] = {"C4 · G4 · P5", "C4 · E4 · G4", "C4 · C♯4 · D4", "C4 · G4 · P5"};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(r.sections[i].start, starts[i]);
    EXPECT_EQ(track::sectionBand(r.sections[i]), bands[i]) << i;
    EXPECT_EQ(track::sectionNotes(r.sections[i], r.a4), notes[i]) << i;
  }
  EXPECT_EQ(r.integ.level, core::Level::Distorted);
  ASSERT_EQ(r.clips.ranges.size(), 1u);
  EXPECT_EQ(track::mmss(r.clips.ranges[0].start), "0:15");

  const track::Verdict v = track::verdict(r, "");
  EXPECT_EQ(v.integrity.label, "Distorted");
  ASSERT_EQ(v.clipped.size(), 1u);
  // Eleven bytes cover "0:15–0:20", because the en dash takes three bytes in UTF-8: 4 + 3 + 4 =
  // 11.
  EXPECT_EQ(v.clipped[0].text.substr(0, 11), "0:15–0:20");
  EXPECT_NEAR(v.mean, 75, 3);

  const std::string json = reportJson({"example.wav", "WAV", ""}, r);
  // The whole JSON report is one line, so a run can print one line per file.
  EXPECT_EQ(json.find('\n'), std::string::npos);
  for (const char* part : {R"("file":"example.wav")", R"("level":"Distorted")", R"("letter":"D")",
                           R"("band":"Tense / dissonant")", R"("notes":"C4 · C♯4 · D4")", R"("verdict":{)",
                           R"("texts":{)", R"("seconds":{"T":20,)"}) {
    EXPECT_NE(json.find(part), std::string::npos) << part;
  }

  const std::string csv = reportCsv("example.wav", r);
  // A 20-second track gives twenty CSV rows, and the first row starts with the file name and 0:00.
  EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 20);
  EXPECT_EQ(csv.substr(0, 17), "example.wav,0:00,");
  EXPECT_NE(csv.substr(0, csv.find('\n')).find(",Harmonious,"), std::string::npos);

  // The panel's table: its own header, then the same cells without the file.
  const std::string table = tableCsv(r);
  // The table has one more line than the CSV: its own header, without a file column.
  EXPECT_EQ(std::count(table.begin(), table.end(), '\n'), 21);
  EXPECT_EQ(table.substr(0, table.find('\n')),
            "Time,Harmony,Band,Pitches / interval,Roughest pair (share),Clipped samples");
  const std::string firstRow = csv.substr(0, csv.find('\n'));
  const std::size_t afterHeader = table.find('\n') + 1;
  // A CSV row is the matching table row with the file name in front and an empty Error cell at the
  // end, shown by the trailing comma.
  EXPECT_EQ("example.wav," + table.substr(afterHeader, table.find('\n', afterHeader) - afterHeader) + ",",
            firstRow);
}

TEST(Report, CsvFieldsAreQuotedOnlyWhenNeeded) {
  EXPECT_EQ(csvField("plain"), "plain");
  EXPECT_EQ(csvField("a,b"), "\"a,b\"");
  // Inner quotes are doubled, and the whole field is wrapped in quotes.
  EXPECT_EQ(csvField("say \"hi\""), "\"say \"\"hi\"\"\"");
  EXPECT_EQ(csvField("two\nlines"), "\"two\nlines\"");
  EXPECT_EQ(csvHeader(), "file,Time,Harmony,Band,Pitches / interval,Roughest pair (share),Clipped samples,Error\n");
  // Six empty cells sit between the quoted file name and the error, filling the eight columns of
  // the header.
  EXPECT_EQ(errorCsv("x,y.wav", "no such file"), "\"x,y.wav\",,,,,,,no such file\n");
  // errorJson escapes the quote in the file name with a backslash.
  EXPECT_EQ(errorJson("a\"b.wav", "no such file"), R"({"file":"a\"b.wav","error":"no such file"})");
}

}  // namespace
}  // namespace ondaleum::analyze
