#pragma once
// What the window does with a save the page asks for, apart from GTK: the
// name offered in the save dialog and the report sent back to the page.

#include <string>
#include <string_view>

namespace ondaleum::shell {

// The name the save dialog offers for a name the page suggested: the last
// path component, without control characters and leading dots, at most 200
// bytes of whole UTF-8 characters; "Ondaleum export" when nothing is left.
std::string safeFileName(std::string_view suggested);

enum class SaveState { Saved, Cancelled, Failed };

// The script that tells the page how its save of `url` ended: it dispatches
// "ondaleum-save" on the window with {url, state, name, message}. Every field
// is a JSON string literal, so nothing of the file name or error text can
// become script.
std::string saveReportScript(std::string_view url, SaveState state, std::string_view name,
                             std::string_view message);

// A JSON string literal of `text` (quotes included). Bytes below U+0020,
// the quote, the backslash and U+2028/U+2029 are escaped; invalid UTF-8 is
// replaced by U+FFFD.
std::string jsonString(std::string_view text);

}  // namespace ondaleum::shell
