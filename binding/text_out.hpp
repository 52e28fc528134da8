#pragma once
// Texts leave core.wasm through one module-owned buffer: an export that
// produces text returns textOut(s), the byte length, and the page reads the
// bytes at abi_text_ptr() before its next call into the module.

#include <string>

namespace ondaleum::binding {

int textOut(std::string s);

}  // namespace ondaleum::binding
