#pragma once
// A's seconds against B's once the offset is known: A's second s meets B's
// second round(s + offset), the whole second nearest to where A's moment
// lies in B.

#include <cmath>
#include <cstddef>
#include <optional>

namespace ondaleum::compare {

// B's second for A's second s (which may lie before A's start), if B has it.
inline std::optional<std::size_t> alignedSecond(double s, double offset, std::size_t secondsOfB) {
  const double j = std::round(s + offset);
  if (j < 0 || j >= static_cast<double>(secondsOfB)) return std::nullopt;
  return static_cast<std::size_t>(j);
}

}  // namespace ondaleum::compare
