// libFuzzer target: the header rate reader over arbitrary bytes, as the
// whole file and as a later window of one. libFuzzer hands over an
// exact-size heap buffer, so AddressSanitizer reports any read past its end;
// a probe that asks for more must ask for bytes past the window's start, or
// the page's reading would never end.
#include <cstddef>
#include <cstdint>
#include <span>

#include "core/rate_of.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::uint32_t rate = ondaleum::core::rateOf(std::span<const std::uint8_t>(data, size));
  // A FLAC rate is a 20-bit field.
  if (size >= 4 && data[0] == 'f' && data[1] == 'L' && data[2] == 'a' && data[3] == 'C' && rate >= (1u << 20)) {
    __builtin_trap();
  }
  const std::uint64_t offset = size > 0 ? data[0] * 4099u + 1 : 1;
  const auto later = ondaleum::core::probeRate(std::span<const std::uint8_t>(data, size), offset);
  if (later.more != 0 && later.more <= offset) __builtin_trap();
  return 0;
}
