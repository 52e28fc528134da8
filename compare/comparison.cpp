/*
 * Compares two sides: finds their offset, uses the hand-set one instead when given, and derives
 * differences and summary words from the offset used.
 */
#include "compare/comparison.hpp"

#include "compare/summary.hpp"

namespace ondaleum::compare {

Comparison compareSides(const Side& a, const Side& b, std::optional<double> offset) {
  Comparison c;
  c.found = findOffset(a.profile, b.profile);
  c.adjusted = offset.has_value();
  c.offset = offset ? *offset : c.found.seconds;
  c.differences = differencesOf(a, b, c.offset);
  c.summary = alignmentWords(c.found, c.offset, c.adjusted) + " " + differenceWords(a, b, c.differences);
  return c;
}

}  // namespace ondaleum::compare
