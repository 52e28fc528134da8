#pragma once
#include <functional>
#include <string_view>

namespace ondaleum::shell {

// The scheme under which the window loads the embedded pages.
inline constexpr std::string_view kAppScheme = "ondaleum";

enum class Navigation { Allow, Deny, Download };

// The scheme of an absolute URL in lower case, or empty when `url` does not
// start with a syntactically valid scheme followed by ':'.
std::string urlScheme(std::string_view url);

// Decides one navigation of the main web view. http and https URLs are handed
// whole to `openExternal` (its failures are its own business) and denied, so
// the page stays put; only the app's own scheme and about: load in place. A
// blob the page made itself (a saved table or picture) is always taken as a
// download: shown in place, it would replace the lab and lose its state.
Navigation guardNavigation(std::string_view url, const std::function<void(std::string_view)>& openExternal);

// Whether `url` is a blob created by the app's own pages ("blob:ondaleum://app/…").
bool isPageBlob(std::string_view url);

// Whether `url` is the lab's own page (the app's root or index.html, with
// any query or fragment). A window showing the guide brings the lab's window
// forward for it rather than loading a second, empty lab.
bool isLabPage(std::string_view url);

// The fragment of `url` when it is a plain name (letters, digits, '-', '_'),
// else empty: what may be handed on to a page as its new location hash.
std::string plainFragment(std::string_view url);

// Whether the page may ask the shell to open `url` in the user's default
// application (the "open_url" command).
bool mayOpenExternally(std::string_view url);

}  // namespace ondaleum::shell
