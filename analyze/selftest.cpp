/*
 * Runs the shared self-test cases through both analysis paths and prints the expected values
 * beside the measured ones. For each case, measureSelfTestCase builds the signal and takes an
 * 8192-point Blackman spectrum one second in for the live analysis. It also passes the whole
 * signal as a decoded WAV to scanAudio for the integrity record and the insight. core judges the
 * measurements into rows, and runSelfTest lays them out as a padded table with a summary line.
 */
#include "analyze/selftest.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

#include "analyze/analyze.hpp"
#include "core/live.hpp"
#include "track/fft.hpp"

namespace ondaleum::analyze {
namespace {

// The window's analyser: 8192 points, Blackman window, decibels of |X_k| / N.
constexpr int kAnalyserN = 8192;
constexpr double kRate = 48000;
constexpr double kReadAt = 1.0;  // s, past the fade-in

// Samples past the end of x count as zero, and only the first N/2 of the N/2+1 bins are kept. With
// power[k] as |X_k|², subtracting 20·log10 N gives 20·log10(|X_k|/N), so a bin of power N² reads 0
// dB. The 1e-30 floor keeps silent bins finite.
std::vector<float> analyserDb(const std::vector<float>& x, std::size_t at) {
  std::vector<double> w(kAnalyserN, 0.0);
  for (int i = 0; i < kAnalyserN; ++i) {
    const double u = 2 * std::numbers::pi * i / kAnalyserN;
    const std::size_t s = at + static_cast<std::size_t>(i);
    w[static_cast<std::size_t>(i)] = (0.42 - 0.5 * std::cos(u) + 0.08 * std::cos(2 * u)) * (s < x.size() ? x[s] : 0.0f);
  }
  std::vector<double> power(kAnalyserN / 2 + 1);
  track::RealFft fft(kAnalyserN);
  fft(w.data(), power.data());
  std::vector<float> db(kAnalyserN / 2);
  const double norm = 20 * std::log10(static_cast<double>(kAnalyserN));
  for (std::size_t k = 0; k < db.size(); ++k) {
    db[k] = static_cast<float>(10 * std::log10(std::max(power[k], 1e-30)) - norm);
  }
  return db;
}

// Columns padded by characters, not bytes (the texts hold "−", "≈", "±").
std::size_t width(const std::string& s) {
  // Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx), so the three-byte "−"
  // counts as one.
  return static_cast<std::size_t>(std::count_if(s.begin(), s.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}
std::string pad(const std::string& s, std::size_t w) {
  const std::size_t n = width(s);
  // Only ever lengthens; text wider than w is left whole.
  return n >= w ? s : s + std::string(w - n, ' ');
}

}  // namespace

core::SelfTestMeasured measureSelfTestCase(int i, double rate, double a4) {
  // At 48 kHz this is 48000 / 8192 = 5.859375 Hz per bin.
  const double binHz = rate / kAnalyserN;
  const auto channels = core::selfTestSignal(i, rate, binHz);
  core::SelfTestMeasured m;
  core::LiveAnalysis live;
  // The live analysis sees channel 0 only, from sample 48000 at 48 kHz.
  const auto db = analyserDb(channels[0], static_cast<std::size_t>(kReadAt * rate));
  const core::LiveFrame& r = live.frame(db, binHz, a4, kReadAt, 0);
  core::selfTestTakeLive(r, m);
  Decoded audio;
  // The rest of Decoded keeps its defaults (lossless, step 0), so the scan treats the signal as a
  // lossless float file.
  for (const auto& c : channels) audio.channels.emplace_back(c.begin(), c.end());
  audio.rate = rate;
  audio.format = "WAV";
  const ScanOutcome scanned = scanAudio(audio, a4);
  // Without a result, m keeps the default values for these fields.
  if (scanned.result) {
    m.peakDb = scanned.result->integ.peakDb;
    m.level = std::string(core::levelText(scanned.result->integ.level));
    for (const auto& f : scanned.result->integ.flags) m.flags.push_back(f.text);
    m.insight = scanned.result->insight.label;
  }
  return m;
}

int runSelfTest(std::ostream& out, double a4) {
  const double binHz = kRate / kAnalyserN;
  struct Line {
    std::string name;
    core::SelfTestRow row;
  };
  std::vector<Line> lines;
  int passed = 0;
  const int n = core::selfTestCaseCount();
  for (int i = 0; i < n; ++i) {
    const auto rows = core::selfTestJudge(i, measureSelfTestCase(i, kRate, a4), binHz, a4);
    // A case that yields no rows counts as failed.
    bool all = !rows.empty();
    for (std::size_t j = 0; j < rows.size(); ++j) {
      all = all && rows[j].pass;
      lines.push_back({j == 0 ? core::selfTestCaseName(i) : "", rows[j]});
    }
    passed += all ? 1 : 0;
  }
  const std::vector<std::string> head = {"Case", "Quantity", "Expected", "Measured", "Tolerance", "Result"};
  std::vector<std::size_t> w(head.size());
  auto cells = [](const Line& l) {
    return std::vector<std::string>{l.name, l.row.quantity, l.row.expected, l.row.measured, l.row.tolerance,
                                    l.row.pass ? "Pass" : "Fail"};
  };
  for (std::size_t c = 0; c < head.size(); ++c) w[c] = width(head[c]);
  for (const Line& l : lines) {
    const auto v = cells(l);
    for (std::size_t c = 0; c < v.size(); ++c) w[c] = std::max(w[c], width(v[c]));
  }
  auto row = [&](const std::vector<std::string>& v) {
    std::string s;
    // Every column but the last is padded to its widest cell plus two spaces; the last is left
    // unpadded.
    for (std::size_t c = 0; c < v.size(); ++c) s += c + 1 < v.size() ? pad(v[c], w[c] + 2) : v[c];
    out << s << "\n";
  };
  out << "Sample rate: " << kRate / 1000 << " kHz, no resampling; analyser bin " << binHz << " Hz\n";
  row(head);
  for (const Line& l : lines) row(cells(l));
  out << core::selfTestSummary(passed, n) << "\n" << std::flush;
  return passed == n ? 0 : 1;
}

}  // namespace ondaleum::analyze
