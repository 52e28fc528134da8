#pragma once
#include <functional>
#include <string_view>

namespace ondaleum::shell {

// The scheme under which the window loads the embedded pages.
inline constexpr std::string_view kAppScheme = "ondaleum";

enum class Navigation { Allow, Deny };

// The scheme of an absolute URL in lower case, or empty when `url` does not
// start with a syntactically valid scheme followed by ':'.
std::string urlScheme(std::string_view url);

// Decides one navigation of the main web view. http and https URLs are handed
// whole to `openExternal` (its failures are its own business) and denied, so
// the page stays put; only the app's own scheme and about: load in place.
Navigation guardNavigation(std::string_view url, const std::function<void(std::string_view)>& openExternal);

// Whether the page may ask the shell to open `url` in the user's default
// application (the "open_url" command).
bool mayOpenExternally(std::string_view url);

}  // namespace ondaleum::shell
