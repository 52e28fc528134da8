// libFuzzer target: a comparison side read back from its text, then compared
// with itself at the offset found and at one set by hand. The text comes
// from the page's own scan, but the module must not trust its numbers: a
// side that reads must write out to a text that reads again, and comparing
// it must neither crash nor reach undefined behaviour.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "compare/comparison.hpp"
#include "compare/side.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace ondaleum::compare;
  const auto side = decodeSide(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!side) return 0;
  if (!decodeSide(encodeSide(*side))) __builtin_trap();
  const Comparison found = compareSides(*side, *side);
  (void)comparisonJson(*side, *side, found);
  const Comparison byHand = compareSides(*side, *side, 1.25);
  (void)comparisonJson(*side, *side, byHand);
  (void)alignedCsv(*side, *side, -0.5);
  return 0;
}
