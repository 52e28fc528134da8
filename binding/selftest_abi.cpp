// The self-test's cases and judgement, as exported from core.wasm.
//
// selftest_judge reads what the page measured:
//   nums (float64): [0] sound 0/1  [1] pitch-class count k ≤ 4  [2..5] pcs
//                   [6] f1  [7] f2  [8] ratio found 0/1  [9] p  [10] q
//                   [11] beatHz  [12] harmony  [13] sample peak, dBFS
//   text (UTF-8, lines): integrity level, track insight label, then one
//                   integrity flag per line
// and writes the rows as JSON [{quantity, expected, measured, tolerance,
// pass}, ...]. Texts and WAV bytes stay in module-owned buffers: a call
// returns the byte length, selftest_text_ptr / selftest_bytes_ptr the
// address, valid until the next call of the same kind.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "binding/export.hpp"
#include "core/json_text.hpp"
#include "core/selftest.hpp"

namespace {

using namespace ondaleum::core;

std::string g_text;
std::vector<std::uint8_t> g_bytes;

int keep(std::string s) {
  g_text = std::move(s);
  return static_cast<int>(g_text.size());
}

}  // namespace

ONDALEUM_EXPORT const char* selftest_text_ptr() { return g_text.data(); }
ONDALEUM_EXPORT const std::uint8_t* selftest_bytes_ptr() { return g_bytes.data(); }
ONDALEUM_EXPORT int selftest_count() { return selfTestCaseCount(); }
ONDALEUM_EXPORT double selftest_seconds() { return kSelfTestSeconds; }
ONDALEUM_EXPORT double selftest_read_s() { return kSelfTestReadS; }
ONDALEUM_EXPORT double selftest_settle_s() { return kSelfTestSettleS; }
ONDALEUM_EXPORT int selftest_name(int i) { return keep(selfTestCaseName(i)); }
ONDALEUM_EXPORT int selftest_summary(int passed, int total) { return keep(selfTestSummary(passed, total)); }

ONDALEUM_EXPORT int selftest_wav(int i, double rate, double binHz) {
  g_bytes = floatWav(selfTestSignal(i, rate, binHz), static_cast<std::uint32_t>(rate));
  return static_cast<int>(g_bytes.size());
}

ONDALEUM_EXPORT int selftest_judge(int i, const double* nums, const char* text, int textLen, double binHz, double a4,
                                   double shiftCents) {
  SelfTestMeasured m;
  m.sound = nums[0] != 0;
  const int k = nums[1] > 0 ? static_cast<int>(nums[1]) : 0;
  for (int j = 0; j < k && j < 4; ++j) m.pcs.push_back(static_cast<int>(nums[2 + j]));
  m.f1 = nums[6];
  m.f2 = nums[7];
  m.hasRatio = nums[8] != 0;
  m.p = static_cast<int>(nums[9]);
  m.q = static_cast<int>(nums[10]);
  m.beatHz = nums[11];
  m.harmony = nums[12];
  m.peakDb = nums[13];
  std::string_view rest(text, textLen > 0 ? static_cast<std::size_t>(textLen) : 0u);
  for (int line = 0; !rest.empty() || line < 2; ++line) {
    const std::size_t nl = rest.find('\n');
    const std::string part(rest.substr(0, nl));
    rest = nl == std::string_view::npos ? std::string_view() : rest.substr(nl + 1);
    if (line == 0) m.level = part;
    else if (line == 1) m.insight = part;
    else if (!part.empty()) m.flags.push_back(part);
  }
  std::string out = "[";
  for (const SelfTestRow& r : selfTestJudge(i, m, binHz, a4, shiftCents)) {
    if (out.size() > 1) out += ",";
    out += "{";
    jsonKey(out, "quantity");
    jsonString(out, r.quantity);
    jsonKey(out, "expected");
    jsonString(out, r.expected);
    jsonKey(out, "measured");
    jsonString(out, r.measured);
    jsonKey(out, "tolerance");
    jsonString(out, r.tolerance);
    jsonKey(out, "pass");
    out += r.pass ? "true" : "false";
    out += "}";
  }
  out += "]";
  return keep(std::move(out));
}
