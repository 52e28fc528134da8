// The table of binding/records.hpp as JSON, read once by the page's loader:
// {"Record": {"size": n, "at": {"field": index, …}}, …}; for a list of
// codes "at" holds each code.

#include <string>

#include "binding/export.hpp"
#include "binding/records.hpp"
#include "binding/text_out.hpp"
#include "core/json_text.hpp"

using namespace ondaleum;

ONDALEUM_EXPORT int abi_layouts_json() {
  std::string o = "{";
  for (const binding::Layout& l : binding::kLayouts) {
    core::jsonKey(o, std::string(l.name).c_str());
    o += "{\"size\":" + std::to_string(l.size) + ",\"at\":{";
    for (const binding::Field& f : l.fields) {
      core::jsonKey(o, std::string(f.name).c_str());
      o += std::to_string(f.at);
    }
    o += "}}";
  }
  o += '}';
  return binding::textOut(std::move(o));
}
