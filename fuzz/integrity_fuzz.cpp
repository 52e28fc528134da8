// libFuzzer target: the integrity check over arbitrary channels. Checks the
// properties callers rely on: the record is the same with and without the
// run callback, the runs lie inside their channel, come in order, are at
// least 3 long, and add up to the clipped count.
//
// Input layout: byte 0 picks the channel count (1..4) and the sample
// encoding (bit 7 clear: raw float32, NaN and infinities included; set: one
// byte per sample mapped to ±1 in steps of 1/127, which makes flat runs
// common); byte 1 shortens the last channel by up to 255 samples; the rest
// is sample data, split evenly between the channels.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#include "core/integrity.hpp"

namespace {
void check(bool ok) {
  if (!ok) __builtin_trap();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace ondaleum::core;
  if (size < 2) return 0;
  const std::size_t nch = 1 + (data[0] & 3);
  const bool bytesAsSamples = data[0] & 0x80;
  const std::size_t trim = data[1];
  data += 2;
  size -= 2;

  std::vector<float> samples;
  if (bytesAsSamples) {
    for (std::size_t i = 0; i < size; ++i) samples.push_back(float(int(data[i]) - 128) / 127.0f);
  } else {
    samples.resize(size / 4);
    if (!samples.empty()) std::memcpy(samples.data(), data, samples.size() * 4);
  }
  const std::size_t per = samples.size() / nch;
  // Each channel in its own exact-size allocation so overreads are caught.
  std::vector<std::vector<float>> owned;
  for (std::size_t c = 0; c < nch; ++c) {
    std::size_t n = per;
    if (c == nch - 1) n = trim < n ? n - trim : 0;
    owned.emplace_back(samples.begin() + long(c * per), samples.begin() + long(c * per + n));
  }
  std::vector<std::span<const float>> chans(owned.begin(), owned.end());

  const Integrity plain = integrityOf(chans);
  std::size_t sum = 0;
  std::size_t lastCh = 0;
  std::size_t lastEnd = 0;
  const Integrity withRuns = integrityOf(chans, [&](std::size_t c, std::size_t s, std::size_t n) {
    check(c < nch);
    check(n >= 3);
    check(s + n <= chans[c].size());
    check(c > lastCh || (c == lastCh && s >= lastEnd));
    lastCh = c;
    lastEnd = s + n + 1;  // maximal runs never touch
    sum += n;
  });
  check(sum == plain.clipped);
  check(withRuns.clipped == plain.clipped && withRuns.longestRun == plain.longestRun);
  check(withRuns.level == plain.level && withRuns.flags.size() == plain.flags.size());
  for (std::size_t i = 0; i < plain.flags.size(); ++i) check(withRuns.flags[i].text == plain.flags[i].text);
  bool high = false;
  for (const Flag& f : plain.flags) high = high || f.sev == Severity::High;
  check(plain.level == (high ? Level::Distorted : plain.flags.empty() ? Level::Clean : Level::MinorIssues));
  return 0;
}
