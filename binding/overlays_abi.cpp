// The symmetry classifier and its analogue sentences, as exported from
// core.wasm. cls_classify reads n·n float32 values and writes float64
// [n, dihedral (0/1), corr] into `out`; cls_analogues leaves its UTF-8
// sentence in a module-owned buffer (cls_text_ptr) and returns its length.

#include <cstddef>
#include <span>
#include <string>

#include "binding/export.hpp"
#include "overlays/classify.hpp"

namespace {
ondaleum::overlays::Classifier g_classifier;
std::string g_text;
}  // namespace

ONDALEUM_EXPORT void cls_classify(const float* data, int n, double* out) {
  const std::size_t cells = n > 0 ? static_cast<std::size_t>(n) * static_cast<std::size_t>(n) : 0u;
  const ondaleum::overlays::Symmetry s = g_classifier.classify(std::span<const float>(data, cells), n);
  out[0] = s.n;
  out[1] = s.dihedral ? 1 : 0;
  out[2] = s.corr;
}

ONDALEUM_EXPORT int cls_analogues(int n, int dihedral) {
  g_text = ondaleum::overlays::analoguesFor({n, dihedral != 0, 0});
  return static_cast<int>(g_text.size());
}

ONDALEUM_EXPORT const char* cls_text_ptr() { return g_text.c_str(); }
