// Two recordings compared, as exported from core.wasm: the page's
// comparison panel and `ondaleum compare` run the same code.
//
// A side is the text tg_scan_side() gave for a finished scan; the page reads
// it into the module once (cmp_side_new) and compares two sides as often as
// the offset is changed. Results cross as text (binding/text_out.hpp): the
// comparison record as JSON, the aligned table as CSV.

#include <cmath>
#include <cstdint>
#include <memory>
#include <new>
#include <optional>
#include <string_view>

#include "binding/export.hpp"
#include "binding/text_out.hpp"
#include "compare/comparison.hpp"

namespace {

using namespace ondaleum;
using binding::textOut;

struct SideHandle {
  compare::Side side;
};

}  // namespace

// A side from its text (`length` bytes of UTF-8); 0 when the text is not
// one or the module cannot hold it.
ONDALEUM_EXPORT SideHandle* cmp_side_new(const char* text, std::uint32_t length) {
  if (text == nullptr) return nullptr;
  std::optional<compare::Side> side = compare::decodeSide(std::string_view(text, length));
  if (!side) return nullptr;
  return new (std::nothrow) SideHandle{std::move(*side)};
}

ONDALEUM_EXPORT void cmp_side_free(SideHandle* h) { delete h; }

// The comparison record of A and B. useOffset: 0 the offset found, else
// `offset` seconds as set by hand.
ONDALEUM_EXPORT int cmp_compare(const SideHandle* a, const SideHandle* b, double offset, int useOffset) {
  if (a == nullptr || b == nullptr) return textOut("");
  const std::optional<double> chosen = useOffset != 0 && std::isfinite(offset) ? std::optional(offset) : std::nullopt;
  const compare::Comparison c = compare::compareSides(a->side, b->side, chosen);
  return textOut(compare::comparisonJson(a->side, b->side, c));
}

// The aligned per-second table of A and B at `offset` seconds.
ONDALEUM_EXPORT int cmp_aligned_csv(const SideHandle* a, const SideHandle* b, double offset) {
  if (a == nullptr || b == nullptr || !std::isfinite(offset)) return textOut("");
  return textOut(compare::alignedCsv(a->side, b->side, offset));
}
