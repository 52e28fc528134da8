/*
 * Cleans a file name the page suggests and builds the script that reports how a save ended. Both
 * walk text one whole UTF-8 sequence at a time through utf8Length. safeFileName drops invalid
 * bytes and ASCII controls, while jsonString turns each invalid byte into U+FFFD. saveReportScript
 * quotes every field through jsonString.
 */
#include "shell/download.hpp"

#include <cstdint>

namespace ondaleum::shell {
namespace {

// Length of the valid UTF-8 sequence at s[i], or 0 when it is not valid.
std::size_t utf8Length(std::string_view s, std::size_t i) {
  const auto b = static_cast<unsigned char>(s[i]);
  std::size_t n = 0;
  std::uint32_t cp = 0;
  if (b < 0x80) return 1;
  if ((b & 0xE0) == 0xC0) { n = 2; cp = b & 0x1F; }
  else if ((b & 0xF0) == 0xE0) { n = 3; cp = b & 0x0F; }
  else if ((b & 0xF8) == 0xF0) { n = 4; cp = b & 0x07; }
  else return 0;
  // A sequence cut off by the end of the text counts as invalid.
  if (i + n > s.size()) return 0;
  for (std::size_t k = 1; k < n; ++k) {
    const auto c = static_cast<unsigned char>(s[i + k]);
    if ((c & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (c & 0x3F);
  }
  // The smallest code point each length may encode. For example, C0 80 decodes to 0, which is
  // below kMin[2]=0x80, so that overlong form is rejected.
  static constexpr std::uint32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < kMin[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return n;
}

}  // namespace

std::string safeFileName(std::string_view suggested) {
  // Both slash kinds count as separators, so "a\b/c.txt" keeps only "c.txt".
  const auto slash = suggested.find_last_of("/\\");
  if (slash != std::string_view::npos) suggested.remove_prefix(slash + 1);
  std::string out;
  for (std::size_t i = 0; i < suggested.size();) {
    const std::size_t n = utf8Length(suggested, i);
    if (n == 0) { ++i; continue; }
    const auto b = static_cast<unsigned char>(suggested[i]);
    const bool control = n == 1 && (b < 0x20 || b == 0x7F);
    if (!control) {
      // Stops before any character that would pass 200 bytes, so the name never ends inside a
      // multi-byte sequence.
      if (out.size() + n > 200) break;
      out.append(suggested.substr(i, n));
    }
    i += n;
  }
  // Leading dots and spaces go, so "..hidden" becomes "hidden" and a name of only dots falls back
  // to the default.
  const auto first = out.find_first_not_of(". ");
  out = first == std::string::npos ? std::string() : out.substr(first);
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out.empty() ? "Ondaleum export" : out;
}

std::string jsonString(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string o = "\"";
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t n = utf8Length(text, i);
    if (n == 0) {
      o += "\\ufffd";
      ++i;
      continue;
    }
    const auto b = static_cast<unsigned char>(text[i]);
    if (n == 1) {
      if (b == '"' || b == '\\') {
        o += '\\';
        o += char(b);
      } else if (b < 0x20 || b == 0x7F) {
        o += "\\u00";
        o += kHex[b >> 4];
        o += kHex[b & 15];
      } else {
        o += char(b);
      }
    } else if (n == 3 && text.substr(i, 3) == "\xE2\x80\xA8") {
      o += "\\u2028";
    } else if (n == 3 && text.substr(i, 3) == "\xE2\x80\xA9") {
      o += "\\u2029";
    } else {
      o.append(text.substr(i, n));
    }
    i += n;
  }
  return o + "\"";
}

std::string saveReportScript(std::string_view url, SaveState state, std::string_view name,
                             std::string_view message) {
  // Any state other than Saved or Cancelled reports "failed".
  const char* word = state == SaveState::Saved ? "saved" : state == SaveState::Cancelled ? "cancelled" : "failed";
  return "window.dispatchEvent(new CustomEvent('ondaleum-save', {detail: {url: " + jsonString(url) +
         ", state: " + jsonString(word) + ", name: " + jsonString(name) + ", message: " + jsonString(message) +
         "}}));";
}

}  // namespace ondaleum::shell
