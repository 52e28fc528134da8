/*
 * Keeps each exported text in one file-level string, returns its byte length, and exposes its
 * bytes by pointer.
 */
#include "binding/text_out.hpp"

#include <utility>

#include "binding/export.hpp"

namespace {
std::string text;
}  // namespace

namespace ondaleum::binding {

int textOut(std::string s) {
  text = std::move(s);
  return static_cast<int>(text.size());
}

}  // namespace ondaleum::binding

ONDALEUM_EXPORT const char* abi_text_ptr() { return text.c_str(); }
