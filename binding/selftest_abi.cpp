// The self-test's cases and judgement, as exported from core.wasm.
//
// selftest_judge reads what the page measured:
//   nums: a MeasuredRec (binding/records.hpp)
//   text (UTF-8, lines): integrity level, track insight label, then one
//                   integrity flag per line
// and writes the rows as JSON [{quantity, expected, measured, tolerance,
// pass}, ...]. Texts leave through binding/text_out.hpp; WAV bytes stay in
// a module-owned buffer: selftest_wav returns the byte length and
// selftest_bytes_ptr the address, valid until the next selftest_wav.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "binding/export.hpp"
#include "binding/records.hpp"
#include "binding/text_out.hpp"
#include "core/json_text.hpp"
#include "core/selftest.hpp"

namespace {

using namespace ondaleum::core;
using ondaleum::binding::textOut;

std::vector<std::uint8_t> wavBytes;

}  // namespace

ONDALEUM_EXPORT const std::uint8_t* selftest_bytes_ptr() { return wavBytes.data(); }
ONDALEUM_EXPORT int selftest_count() { return selfTestCaseCount(); }
ONDALEUM_EXPORT double selftest_seconds() { return kSelfTestSeconds; }
ONDALEUM_EXPORT double selftest_read_s() { return kSelfTestReadS; }
ONDALEUM_EXPORT double selftest_settle_s() { return kSelfTestSettleS; }
ONDALEUM_EXPORT int selftest_name(int i) { return textOut(selfTestCaseName(i)); }
ONDALEUM_EXPORT int selftest_summary(int passed, int total) { return textOut(selfTestSummary(passed, total)); }

ONDALEUM_EXPORT int selftest_wav(int i, double rate, double binHz) {
  wavBytes = floatWav(selfTestSignal(i, rate, binHz), static_cast<std::uint32_t>(rate));
  return static_cast<int>(wavBytes.size());
}

ONDALEUM_EXPORT int selftest_judge(int i, const double* nums, const char* text, int textLen, double binHz, double a4,
                                   double shiftCents) {
  const auto in = ondaleum::binding::getRecord<ondaleum::binding::MeasuredRec>(nums);
  SelfTestMeasured m;
  m.sound = in.sound != 0;
  const int k = in.pcCount > 0 ? static_cast<int>(in.pcCount) : 0;
  for (int j = 0; j < k && j < static_cast<int>(in.pcs.size()); ++j) m.pcs.push_back(static_cast<int>(in.pcs[j]));
  m.f1 = in.f1;
  m.f2 = in.f2;
  m.hasRatio = in.hasRatio != 0;
  m.p = static_cast<int>(in.p);
  m.q = static_cast<int>(in.q);
  m.beatHz = in.beatHz;
  m.harmony = in.harmony;
  m.peakDb = in.peakDb;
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
  return textOut(std::move(out));
}
