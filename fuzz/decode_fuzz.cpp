// libFuzzer target: the command line's decoding path (libsndfile through
// our reader) on arbitrary bytes. Checks that any bytes give a result or a
// reason, never a crash or an unbounded allocation: decoded audio has
// channels of one length, a positive rate and at most ten minutes; a
// refusal names its reason.
#include <cstddef>
#include <cstdint>

#include "analyze/decode.hpp"

namespace {
void check(bool ok) {
  if (!ok) __builtin_trap();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace ondaleum::analyze;
  const DecodeResult d = decodeBytes({data, size});
  switch (d.status) {
    case DecodeResult::Status::Ok: {
      check(d.audio.rate > 0 && !d.audio.channels.empty());
      const std::size_t L = d.audio.channels[0].size();
      check(L > 0);
      for (const auto& c : d.audio.channels) check(c.size() == L);
      check(d.duration <= kLongestSeconds);
      break;
    }
    case DecodeResult::Status::TooLong:
      check(d.duration > kLongestSeconds);
      break;
    case DecodeResult::Status::Failed:
      check(!d.reason.empty());
      break;
  }
  return 0;
}
