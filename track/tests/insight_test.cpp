/*
 * Tests the builders that turn a TrackResult into display text: small formatters for times,
 * numbers, percentages and notes, interval and pair naming, section cards and table rows, the
 * verdict card and the insight panel strings. The local helper `result` builds a minimal track of
 * equally loud seconds from a list of harmony values, so each test sets only the fields it checks.
 * Several tests check that every place showing a score beside its band uses the band of the shown,
 * rounded number. Expected strings hold NB wherever the builders put a no-break space.
 */
#include "track/insight.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace ondaleum::track {
namespace {

// U+00A0 no-break space: the builders put it between thousands groups and before a percent sign,
// so a plain space in an expected string would not match.
const std::string NB = "\u00a0";

TEST(InsightText, Builders) {
  // Each pair is a builder's output and the text it must give. mmss clamps negatives to 0:00; the
  // Ceil mode gives 14.2 s as 0:15 but also keeps 15.0000001 s at 0:15; Round takes 89.5 s to
  // 1:30. num rounds 2.5 up to 3 and writes negatives with U+2212, khz drops a trailing zero
  // (48000 gives 48), and noteOf names pitches against the given A4, so 432 Hz is A4 when A4 is
  // 432.
  const std::pair<std::string, std::string> cases[] = {
      {mmss(75), "1:15"},
      {mmss(59.9999999), "1:00"},
      {mmss(-3), "0:00"},
      {mmss(14.2, Mmss::Ceil), "0:15"},
      {mmss(15.0000001, Mmss::Ceil), "0:15"},
      {mmss(89.5, Mmss::Round), "1:30"},
      {mmss(600), "10:00"},
      {group(1204), "1" + NB + "204"},
      {group(1234567.4), "1" + NB + "234" + NB + "567"},
      {group(999), "999"},
      {pct(0.256), "26" + NB + "%"},
      {pct(0), "0" + NB + "%"},
      {num(-3.4), "−3"},
      {num(2.5), "3"},
      {khz(44100), "44.1"},
      {khz(48000), "48"},
      {letter(0), "A"},
      {letter(3), "D"},
      {noteOf(261.63, 440), "C4"},
      {noteOf(432, 432), "A4"},
  };
  for (const auto& [got, want] : cases) EXPECT_EQ(got, want);
}

TEST(InsightText, IntervalsPairsAndNotes) {
  // Equal-tempered frequencies for A4 = 440 Hz, given to the builders as raw pitch frequencies.
  const double C4 = 261.6256, G3 = 196.0, G4 = 391.9954, E4 = 329.6276, Cs4 = 277.1826, D4 = 293.6648;
  // With frequencies, the lower-sounding entry is named first: C4 under G4 gives P5 3:2, while G3
  // under C4 flips it to P4 4:3. Three or more classes give only the note names, ordered by
  // frequency where known. A single class gives just its letter, and an empty list gives an empty
  // string.
  EXPECT_EQ(ivText({0, 7}, {C4, G4}), "C–G (P5 3:2)");
  EXPECT_EQ(ivText({0, 7}, {C4, G3}), "G–C (P4 4:3)");  // the second entry sounds lower
  EXPECT_EQ(ivText({7, 0}, {0, 0}), "C–G (P5)");        // no frequencies: the lower class first
  EXPECT_EQ(ivText({7, 0, 4}, {G4, C4, E4}), "C E G");
  EXPECT_EQ(ivText({7, 0, 4}, {G4, 0, E4}), "G C E");  // an entry without a frequency stays put
  EXPECT_EQ(ivText({9}, {440}), "A");
  EXPECT_EQ(ivText({}, {}), "");

  // Two frequencies on the same note name show their distance in Hz. Different notes within an
  // octave get an interval name. Wider pairs get only the two note names. A zero frequency, or
  // both at 5 Hz, gives an empty string.
  EXPECT_EQ(pairText(440, 444.8, 440), "A4 (4.8 Hz apart)");
  EXPECT_EQ(pairText(Cs4, D4, 440), "C♯4–D4 minor 2nd");
  EXPECT_EQ(pairText(440, 880, 440), "A4–A5 octave");
  EXPECT_EQ(pairText(100, 2000, 440), "G2–B6");  // wider than an octave: no name
  EXPECT_EQ(pairText(0, 5, 440), "");
  EXPECT_EQ(pairText(5, 5, 440), "");

  // pcs and pf are paired by index, so G4 goes with class 7. sectionNotes orders them by frequency
  // and, for two classes, adds the interval abbreviation.
  Section fifth;
  fifth.pcs = {7, 0};
  fifth.pf = {static_cast<float>(G4), static_cast<float>(C4)};
  EXPECT_EQ(sectionNotes(fifth, 440), "C4 · G4 · P5");
  Section triad;
  triad.pcs = {0, 4, 7};
  // A zero frequency leaves E without an octave number, and it keeps its place between C4 and G4.
  triad.pf = {static_cast<float>(C4), 0, static_cast<float>(G4)};
  EXPECT_EQ(sectionNotes(triad, 440), "C4 · E · G4");
  // NaN harmony marks a section with nothing scored, and its band reads Silent.
  triad.harmony = std::nan("");
  EXPECT_EQ(sectionBand(triad), "Silent");
}

// A result of T seconds of the given harmony values, all equally loud.
TrackResult result(const std::vector<float>& harmony) {
  // T and duration both equal the number of values, one per second. Seconds with NaN harmony also
  // get NaN loudness, so they count as silent. Every other second sits at −20 dB, so all sounding
  // seconds weigh the same. Lossless mono with no flags is the clean baseline that the integrity
  // tests then change.
  TrackResult r;
  r.T = harmony.size();
  r.duration = static_cast<double>(harmony.size());
  r.sec = SecondRecord(harmony.size());
  r.sec.harmony = harmony;
  for (std::size_t k = 0; k < harmony.size(); ++k) r.sec.rmsDb[k] = std::isnan(harmony[k]) ? NAN : -20.0f;
  r.lossless = true;
  r.channels = 1;
  return r;
}

TEST(Verdict, HarmonyPillsHeroAndShares) {
  // A mean of 69.6 is shown as 70, and both the band and the range use that rounded 70.
  const Verdict v = verdict(result({69.6f, 69.6f}), "");
  EXPECT_EQ(v.hero, "70");
  EXPECT_EQ(v.harmony.label, "Harmonious");
  EXPECT_EQ(v.heroText, "/ 100 track harmony · range 70–70");
  EXPECT_EQ(v.sharesNote, "Tense 0" + NB + "% / harmonious 0" + NB +
                              "% of sounding time (1-second averages, weighted by loudness).");
  // result() leaves r.insight empty, so insightTexts has no harmony score to format and shows a
  // dash.
  EXPECT_EQ(insightTexts(result({69.6f}), "").harmonyScore, "–");  // no insight record: no score

  // Every second is NaN, so there is nothing to average: the pill is the muted Silent one and no
  // shares or moments are produced.
  const Verdict silent = verdict(result({NAN, NAN, NAN}), "");
  EXPECT_EQ(silent.harmony.icon + silent.harmony.label + silent.harmony.tone, "○Silentmuted");
  EXPECT_EQ(silent.hero, "–");
  EXPECT_EQ(silent.heroText, "/ 100 track harmony · nothing above −50 dBFS to score");
  EXPECT_EQ(silent.sharesNote, "");
  EXPECT_TRUE(silent.tensest.empty() && silent.calmest.empty() && silent.momentsNote.empty());

  // Louder seconds weigh more: 10 dB is ten times the power.
  TrackResult loud = result({30, 90});
  // Second 1 at −10 dB against second 0 at −20 dB carries ten times the power weight: (30·1 +
  // 90·10) / 11 ≈ 84.55.
  loud.sec.rmsDb[1] = -10;
  EXPECT_NEAR(verdict(loud, "").mean, (30 + 10 * 90) / 11.0, 1e-9);
}

TEST(InsightText, ALastSectionEndsWhereTheLabelSaysTheTrackEnds) {
  // The file-name label rounds 6.18 s to 0:06; the section must not say 0:07.
  const std::pair<double, std::string> cases[] = {{6.18, "A · 0:00–0:06"}, {6.6, "A · 0:00–0:07"}, {6, "A · 0:00–0:06"}};
  for (const auto& [end, title] : cases) {
    Section s;
    s.end = end;
    EXPECT_EQ(cardText(s, 0, "blank").title, title) << end;
  }
}

// Every place that shows a score beside its band: the band is the shown
// (rounded) number's, never the unrounded value's.
TEST(HarmonyBandShown, IsTheRoundedScores) {
  // Values on both sides of the 40 and 70 band edges: 39.91 is shown as 40 and so is Balanced
  // tension, while 39.4 is shown as 39 and so is Tense. In the same way 69.6 becomes 70 and
  // Harmonious, and 69.4 becomes 69 and Balanced. The loop checks five call sites against the same
  // band.
  const std::pair<float, const char*> cases[] = {
      {39.91f, "Balanced tension"}, {39.4f, "Tense / dissonant"}, {69.6f, "Harmonious"}, {69.4f, "Balanced tension"}};
  for (const auto& [h, band] : cases) {
    TrackResult r = result({h, h});
    Section s;
    s.harmony = h;
    r.sections = {s};
    r.insight.harmonyScore = h;
    const std::string shown = num(h);
    EXPECT_EQ(describe(r, 0).band, band) << h;
    EXPECT_EQ(tableRow(r, 0, false).harmony + " · " + tableRow(r, 0, false).band, shown + " · " + band) << h;
    EXPECT_EQ(sectionBand(s), band) << h;
    EXPECT_EQ(insightTexts(r, "").harmonyLabel, band) << h;
    EXPECT_EQ(verdict(r, "").hero + " " + verdict(r, "").harmony.label, shown + " " + band) << h;
  }
}

TEST(Verdict, Moments) {
  // Two seconds make one window of two: no moments, no note.
  const Verdict two = verdict(result({20, 90}), "");
  EXPECT_TRUE(two.tensest.empty() && two.calmest.empty() && two.momentsNote.empty());

  // The values span 60 to 64, within 5 points, so the verdict gives the explanatory note instead
  // of moments.
  const Verdict flat = verdict(result({60, 62, 61, 63, 60, 64, 61}), "");
  EXPECT_EQ(flat.momentsNote,
            "Harmony stays within 5 points across the track, so no moment stands out as tenser or calmer.");
  EXPECT_TRUE(flat.tensest.empty());

  // Dips at 6 s and 10 s: the windows from 4 s (mean 60) and 8 s (63.3)
  // start 4 s apart, so the second tense moment is the window from 9 s.
  std::vector<float> h(20, 80.0f);
  h[6] = 20;
  h[10] = 30;
  TrackResult r = result(h);
  // Second 6 carries the roughest pair (C♯4 with D4) and half the roughness, so the tense window
  // over second 6 quotes it. The quoted 50 % comes from rShare 0.5.
  r.sec.rLo[6] = 277.1826f;
  r.sec.rHi[6] = 293.6648f;
  r.sec.rShare[6] = 0.5f;
  // The first two pitch-class slots and frequencies of second 0 hold C4 and G4, so the calm window
  // from 0 s names the fifth with its ratio.
  r.sec.pc[0] = 0;
  r.sec.pc[1] = 7;
  r.sec.pf[0] = 261.6256f;
  r.sec.pf[1] = 391.9954f;
  r.a4 = 440;
  const Verdict v = verdict(r, "");
  // Windows are three seconds long (0:04–0:07): the one from 4 s averages 80, 80 and 20 to 60, and
  // the one from 9 s averages 80, 30 and 80 to 63.3.
  ASSERT_EQ(v.tensest.size(), 2u);
  EXPECT_EQ(v.tensest[0].at, 4);
  EXPECT_EQ(v.tensest[0].text, "0:04–0:07 · 60 · roughest C♯4–D4 minor 2nd, 50" + NB + "% of roughness");
  EXPECT_EQ(v.tensest[0].label, "Play from 0:04: harmony 60, roughest C♯4–D4 minor 2nd");
  EXPECT_EQ(v.tensest[1].at, 9);
  EXPECT_EQ(v.tensest[1].text, "0:09–0:12 · 63");
  // The calm windows avoid both dips: they start at 0 s, at 7 s and at 12 s.
  ASSERT_EQ(v.calmest.size(), 3u);
  EXPECT_EQ(v.calmest[0].at, 0);
  EXPECT_EQ(v.calmest[0].text, "0:00–0:03 · 80 · C–G (P5 3:2)");
  EXPECT_EQ(v.calmest[0].label, "Play from 0:00: harmony 80, C–G (P5 3:2)");
  EXPECT_EQ(v.calmest[1].at, 7);  // 7 to 9 s lies between the dips
  EXPECT_EQ(v.calmest[2].at, 12);
}

TEST(Verdict, IntegrityAndClippedPassages) {
  TrackResult r = result({80, 80, 80});
  const Verdict clean = verdict(r, "");
  // A lossless file with no flags gets the good Clean pill, a single reassurance note and no
  // exactness warning.
  EXPECT_EQ(clean.integrity.icon + clean.integrity.label + clean.integrity.tone, "✓Cleangood");
  EXPECT_EQ(clean.integrityNotes,
            std::vector<std::string>{"No clipping, missing headroom, DC offset or phase problem found."});
  EXPECT_EQ(clean.exactness, "");

  // A lossy file with no flags.
  r.lossless = false;
  // The source description passed in picks the exactness warning once the file is not lossless.
  EXPECT_EQ(verdict(r, "lossy").exactness, VERDICT_LOSSY);
  EXPECT_EQ(verdict(r, "resampled").exactness, VERDICT_RESAMPLED);
  EXPECT_EQ(insightTexts(r, "").integrityNote, "No recording issues detected. Exact clipping check unavailable.");
  r.lossless = true;

  r.integ.level = core::Level::Distorted;
  // The High and Low flags become sentence-case notes ending in a full stop, and the Info flag
  // "mono" is dropped. insightTexts keeps only the first note.
  r.integ.flags = {{core::Severity::High, "clipping: 412 samples in flat runs"},
                   {core::Severity::Info, "mono"},
                   {core::Severity::Low, "no headroom"}};
  // Seven clip ranges, 10 s apart. Only the first has a single run, and each lasts 0.2 s.
  for (int i = 0; i < 7; ++i) r.clips.ranges.push_back({10.0 * i + 0.2, 10.0 * i + 0.4, i == 0 ? 1u : 1204u, 50});
  const Verdict v = verdict(r, "");
  EXPECT_EQ(v.integrity.icon + v.integrity.label + v.integrity.tone, "✕Distortedbad");
  EXPECT_EQ(v.integrityNotes, (std::vector<std::string>{"Clipping: 412 samples in flat runs.", "No headroom."}));
  EXPECT_EQ(insightTexts(r, "").integrityNote, "Clipping: 412 samples in flat runs.");
  // Six passages are listed and the seventh is counted in moreClipped. A 0.2–0.4 s range shown as
  // lasting one second runs 0.2 to 1.2, which is written as 0:00–0:02. In the same way 10.2 s
  // becomes 0:10–0:12, and the run count 1204 is grouped with NB.
  ASSERT_EQ(v.clipped.size(), 6u);
  // Shorter than a second: shown as lasting one.
  EXPECT_EQ(v.clipped[0].text, "0:00–0:02 · 1 run · longest 50 samples");
  EXPECT_EQ(v.clipped[0].label, "Play the clipped passage at 0:00: 1 flat-topped runs, the longest 50 samples");
  EXPECT_EQ(v.clipped[1].text, "0:10–0:12 · 1" + NB + "204 runs · longest 50 samples");
  EXPECT_EQ(v.clipped[1].at, 10.2);
  EXPECT_EQ(v.moreClipped, "…and 1 more clipped passages, marked in red on the timeline.");

  r.channels = 2;
  // Stereo with little left after mixing to mono triggers the cancellation text and the quiet-mono
  // energy label.
  r.monoLoss = 0.05;
  EXPECT_NE(verdict(r, "").cancellation, "");
  EXPECT_EQ(insightTexts(r, "").energyLabel, "Quiet mono mix · see evidence");
}

TEST(InsightTexts, FromTheSummary) {
  TrackResult r = result({80});
  vibe::TrackSummary& v = r.insight;
  v.score = 42;
  v.label = "Moderate energy";
  v.arousal = "Moderate possible arousal";
  v.emotions = {"Calm", "Warm"};
  v.reason = "Because.";
  v.soundingSeconds = 12;
  v.harmonyScore = 69.6;
  v.harmonyCoverage = 0.5;
  v.timeShares = {0.25, 0.5, 0.125, 0.125, 0.0};
  v.features = {-18.25, 1234.5, 33.3, 0.0456};
  // The trailing true turns the status into "Playback finished"; the file name leads the scope
  // line.
  InsightTexts t = insightTexts(r, "song.wav", true);
  EXPECT_EQ(t.status, "Playback finished");
  EXPECT_EQ(t.scope, "song.wav · Calculated from the complete recording, including passages you skip.");
  EXPECT_EQ(t.harmonyScore, "70");
  EXPECT_EQ(t.harmonyLabel, "Harmonious");
  EXPECT_EQ(t.energyScore, "42");
  EXPECT_EQ(t.feelings, "Calm · Warm");
  // The features are formatted differently: rms to one decimal (−18.25 becomes −18.3), the
  // centroid to whole Hz, bass already as a percentage, and flux from a fraction (0.0456 becomes
  // 4.6%). Time shares of 0.125 round to 13 %.
  EXPECT_EQ(t.rms, "-18.3 dBFS");
  EXPECT_EQ(t.centroid, "1235 Hz");
  EXPECT_EQ(t.bass, "33%");
  EXPECT_EQ(t.flux, "4.6%");
  EXPECT_EQ(t.shares, "Low 25" + NB + "% · Moderate 50" + NB + "% · High 13" + NB + "% · Silent 13" + NB + "%");
  EXPECT_EQ(t.coverage, "50" + NB + "% of the track has scored harmony");

  // Reset to a silent summary with −∞ loudness: the formatters fall back to dashes and silence
  // texts, and a nonzero unavailable share is appended to the shares line.
  v = {};
  v.silent = true;
  v.features.rmsDb = -std::numeric_limits<double>::infinity();
  v.timeShares.unavailable = 0.5;
  t = insightTexts(r, "");
  EXPECT_EQ(t.scope.substr(0, 13), "Your track ·");
  EXPECT_EQ(t.harmonyLabel, "No sounding audio to score");
  EXPECT_EQ(t.energyScore, "–");
  EXPECT_EQ(t.feelings, "No feeling estimate for silence.");
  EXPECT_EQ(t.rms, "−∞ dBFS");
  EXPECT_EQ(t.centroid, "–");
  EXPECT_TRUE(t.shares.ends_with(" · Unavailable 50" + NB + "%")) << t.shares;
  v.silent = false;
  // Without a loudness value, and not marked silent, the texts say the audio is unavailable rather
  // than silent.
  v.features.rmsDb.reset();
  EXPECT_EQ(insightTexts(r, "").harmonyLabel, "No audio above the harmony threshold");
  EXPECT_EQ(insightTexts(r, "").rms, "Unavailable");
}

}  // namespace
}  // namespace ondaleum::track
