// libFuzzer target: the Scala scale reader over arbitrary bytes. libFuzzer
// hands over an exact-size heap buffer, so AddressSanitizer reports any read
// past its end; a reading that breaks the reader's own promises traps.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <span>

#include "core/scala.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace ondaleum::core;
  const ScalaRead r = readScala(std::span<const std::uint8_t>(data, size));
  (void)scalaJson(r);
  if (!r.scale) {
    if (r.error.message.empty()) __builtin_trap();
    return 0;
  }
  const auto& p = r.scale->pitches;
  if (p.empty() || p.size() > static_cast<std::size_t>(SCALA_MAX_NOTES)) __builtin_trap();
  if (r.scale->description.size() > SCALA_MAX_DESCRIPTION + 3) __builtin_trap();
  double last = 0;
  for (const ScalePitch& x : p) {
    if (!std::isfinite(x.cents) || !(x.cents > last) || x.cents > SCALA_MAX_CENTS) __builtin_trap();
    if (x.q < 0 || (x.q > 0 && x.p <= x.q)) __builtin_trap();
    last = x.cents;
  }
  return 0;
}
