// libFuzzer target: the header rate reader over arbitrary bytes. libFuzzer
// hands over an exact-size heap buffer, so AddressSanitizer reports any
// read past its end.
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
  return 0;
}
