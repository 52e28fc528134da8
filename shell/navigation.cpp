/*
 * Classifies URLs for the web view by their scheme. urlScheme extracts and lower-cases a valid
 * scheme, and every other function builds on it. guardNavigation hands http and https to the
 * external opener and denies them, lets the app scheme and about: load in place, and turns the
 * page's own blobs into downloads. isPageBlob and isLabPage both compare against the exact prefix
 * kAppScheme + "://app/", while plainFragment and mayOpenExternally filter what may be passed on.
 */
#include "shell/navigation.hpp"

#include <cctype>
#include <string>

namespace ondaleum::shell {

std::string urlScheme(std::string_view url) {
  // scheme = ALPHA *( ALPHA / DIGIT / "+" / "-" / "." ), then ':'
  const auto colon = url.find(':');
  if (colon == std::string_view::npos || colon == 0) return {};
  std::string scheme;
  for (std::size_t i = 0; i < colon; ++i) {
    const auto c = static_cast<unsigned char>(url[i]);
    // The first character must be a letter, and digits, '+', '-' and '.' count only from the
    // second on, so "1a:b" yields empty while "Blob:x" yields "blob".
    const bool ok = std::isalpha(c) || (i > 0 && (std::isdigit(c) || c == '+' || c == '-' || c == '.'));
    if (!ok) return {};
    scheme += char(std::tolower(c));
  }
  return scheme;
}

Navigation guardNavigation(std::string_view url, const std::function<void(std::string_view)>& openExternal) {
  const std::string scheme = urlScheme(url);
  // A URL with no valid scheme, such as a relative one or ":x", is denied outright.
  if (scheme.empty()) return Navigation::Deny;
  if (scheme == "http" || scheme == "https") {
    if (openExternal) openExternal(url);
    return Navigation::Deny;
  }
  if (scheme == kAppScheme || scheme == "about") return Navigation::Allow;
  // Any other scheme, including data:, file: and blobs of another origin, falls through to Deny.
  if (isPageBlob(url)) return Navigation::Download;
  return Navigation::Deny;
}

bool isPageBlob(std::string_view url) {
  if (urlScheme(url) != "blob") return false;
  // find(':') cannot be npos here because urlScheme returned "blob"; inner is everything after
  // "blob:".
  const std::string_view inner = url.substr(url.find(':') + 1);
  // The origin is compared exactly: blobs of any other origin, or an opaque
  // one ("blob:null/…"), are not the page's own.
  const std::string origin = std::string(kAppScheme) + "://app/";
  return urlScheme(inner) == kAppScheme && inner.substr(0, origin.size()) == origin;
}

bool isLabPage(std::string_view url) {
  const std::string origin = std::string(kAppScheme) + "://app/";
  if (urlScheme(url) != kAppScheme || url.substr(0, origin.size()) != origin) return false;
  std::string_view path = url.substr(origin.size());
  path = path.substr(0, path.find_first_of("?#"));
  return path.empty() || path == "index.html";
}

std::string plainFragment(std::string_view url) {
  const auto hash = url.find('#');
  if (hash == std::string_view::npos) return {};
  // A URL ending in '#' gives an empty f and so an empty result; any character outside letters,
  // digits, '-' and '_' also empties it, so "#a b" gives empty.
  const std::string_view f = url.substr(hash + 1);
  for (const char c : f) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_') return {};
  }
  return std::string(f);
}

bool mayOpenExternally(std::string_view url) {
  const std::string scheme = urlScheme(url);
  return scheme == "http" || scheme == "https" || scheme == "mailto" || scheme == "tel";
}

}  // namespace ondaleum::shell
