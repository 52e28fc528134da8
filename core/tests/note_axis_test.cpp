#include "core/note_axis.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/interval.hpp"

namespace ondaleum::core {
namespace {

TEST(NoteCents, NamesTheNearestNoteAndItsDistanceFromTheReference) {
  struct Case {
    double f, a4;
    const char* want;
  };
  // 1200·log2(440/432) = 31.77 cents: A4 at the 432 reference, rounded to 32.
  const Case cases[] = {
      {440, 440, "A4 +0\u00a2"},         {261.63, 440, "C4 +0\u00a2"},    {440, 432, "A4 +32\u00a2"},
      {432, 432, "A4 +0\u00a2"},         {452, 440, "A4 +47\u00a2"},      {453.08, 440, "B\u266d4 \u221249\u00a2"},
      {65.406, 440, "C2 +0\u00a2"},      {256.87, 432, "C4 +0\u00a2"},     {27.5, 440, "A0 +0\u00a2"},
      {0, 440, ""},                       {440, 0, ""},                    {NAN, 440, ""},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.f);
    EXPECT_EQ(noteCents(k.f, k.a4), k.want);
  }
  // Exactly half way goes up, as every rounding here does.
  const auto half = nearestNote(midiHz(69.5, 440), 440);
  ASSERT_TRUE(half);
  EXPECT_EQ(half->midi, 70);
  EXPECT_EQ(half->cents, -50);
}

// The marks' texts and their rows (pixels from the top) on an axis of `length` px.
std::vector<std::pair<std::string, int>> rowsOf(const std::vector<AxisMark>& marks, double flo, double fhi,
                                                double length) {
  std::vector<std::pair<std::string, int>> out;
  for (const AxisMark& m : marks) {
    out.emplace_back(m.text, static_cast<int>(std::lround(std::log(fhi / m.f) / std::log(fhi / flo) * length)));
  }
  return out;
}

TEST(NoteMarks, LabelOctavesThenNaturalsThenEveryNoteAndCentsAsRoomGrows) {
  using Rows = std::vector<std::pair<std::string, int>>;
  struct Case {
    const char* what;
    double flo, fhi, length, a4;
    Rows want;
  };
  const double c2 = midiHz(36, 440), c8 = midiHz(108, 440);
  const Case cases[] = {
      // The whole spectrogram, 222 px for six octaves: only the Cs have room.
      {"C2–C8 at 440", c2, c8, 222, 440,
       {{"C2", 222}, {"C3", 185}, {"C4", 148}, {"C5", 111}, {"C6", 74}, {"C7", 37}, {"C8", 0}}},
      // At 432 the same Cs sit 32 cents lower, about 1.6 px down the axis.
      {"C2–C8 at 432", c2, c8, 222, 432,
       {{"C3", 186}, {"C4", 149}, {"C5", 112}, {"C6", 75}, {"C7", 38}, {"C8", 1}}},
      // Two octaves on 262 px: a semitone is 10.9 px, so C D E G A (two semitones apart).
      {"two octaves", midiHz(48, 440), midiHz(72, 440), 262, 440,
       {{"C3", 262}, {"D3", 240}, {"E3", 218}, {"G3", 186}, {"A3", 164}, {"C4", 131}, {"D4", 109},
        {"E4", 87}, {"G4", 55}, {"A4", 33}, {"C5", 0}}},
      // One octave: 18.5 px a semitone, every natural.
      {"one octave", midiHz(60, 440), midiHz(72, 440), 222, 440,
       {{"C4", 222}, {"D4", 185}, {"E4", 148}, {"F4", 130}, {"G4", 93}, {"A4", 55}, {"B4", 18}, {"C5", 0}}},
      // 400–480 Hz at 432 (A4 = 432 Hz at row 128): a semitone is 70 px, so all
      // twelve notes and ticks every 25 cents above the note below.
      {"a minor third at 432", 400, 480, 222, 432,
       {{"+75\u00a2", 216}, {"A\u266d4", 199}, {"+25\u00a2", 181}, {"+50\u00a2", 163}, {"+75\u00a2", 146},
        {"A4", 128}, {"+25\u00a2", 111}, {"+50\u00a2", 93}, {"+75\u00a2", 76}, {"B\u266d4", 58},
        {"+25\u00a2", 40}, {"+50\u00a2", 23}, {"+75\u00a2", 5}}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    const auto marks = noteMarks(k.flo, k.fhi, k.length, k.a4, 16);
    EXPECT_EQ(rowsOf(marks, k.flo, k.fhi, k.length), k.want);
  }
  // The Cs are octave marks; the rest notes or cents.
  const auto marks = noteMarks(400, 480, 222, 432, 16);
  EXPECT_EQ(marks[0].kind, MarkKind::Cent);
  EXPECT_EQ(marks[1].kind, MarkKind::Note);
}

TEST(NoteMarks, KeepOctavesApartAndRefuseAnEmptyAxis) {
  // Ten octaves on 60 px: every third C (C0 lies below 20 Hz).
  const auto sparse = noteMarks(20, 20000, 60, 440, 16);
  std::vector<std::string> texts;
  for (const AxisMark& m : sparse) texts.push_back(m.text);
  EXPECT_EQ(texts, (std::vector<std::string>{"C3", "C6", "C9"}));
  EXPECT_TRUE(noteMarks(400, 400, 222, 440, 16).empty());
  EXPECT_TRUE(noteMarks(500, 400, 222, 440, 16).empty());
  EXPECT_TRUE(noteMarks(0, 400, 222, 440, 16).empty());
  EXPECT_TRUE(noteMarks(100, 400, 0, 440, 16).empty());
  EXPECT_TRUE(noteMarks(100, 400, 222, NAN, 16).empty());
}

TEST(HzMarks, ChooseTheDensestRoundLadderThatFits) {
  struct Case {
    double flo, fhi, length;
    std::vector<std::string> want;
  };
  const double c2 = midiHz(36, 440), c8 = midiHz(108, 440);
  const Case cases[] = {
      {c2, c8, 222, {"100", "200", "500", "1k", "2k"}},
      // 8k and 9k would stand 10 px apart: one, two, five per decade.
      {20, 20000, 600, {"20", "50", "100", "200", "500", "1k", "2k", "5k", "10k", "20k"}},
      {400, 480, 222, {"400", "410", "420", "430", "440", "450", "460", "470", "480"}},
      {2000, 2400, 222, {"2k", "2.05k", "2.1k", "2.15k", "2.2k", "2.25k", "2.3k", "2.35k", "2.4k"}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.flo);
    std::vector<std::string> texts;
    // Hertz marks are plain round numbers, so only their texts are checked.
    for (const AxisMark& m : hzMarks(k.flo, k.fhi, k.length, 16)) texts.push_back(m.text);
    EXPECT_EQ(texts, k.want);
  }
  EXPECT_TRUE(hzMarks(400, 300, 222, 16).empty());
}

TEST(HzText, ReadsLikeTheSpectrumLabels) {
  EXPECT_EQ(hzText(20), "20");
  EXPECT_EQ(hzText(440.5), "440.5");
  EXPECT_EQ(hzText(1000), "1k");
  EXPECT_EQ(hzText(1500), "1.5k");
  EXPECT_EQ(hzText(2050), "2.05k");
  EXPECT_EQ(hzText(20000), "20k");
}

}  // namespace
}  // namespace ondaleum::core
