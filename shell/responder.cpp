/*
 * Builds the response that both the scheme handler and the loop-back server send, purely from the
 * asset table. requestPath strips query and fragment and percent-decodes the target; resolve maps
 * the result, or "/", to an exact table entry; respond falls back to the main page with found
 * false. For an entry with a script hash, every style nonce placeholder in the body is replaced by
 * one fresh nonce, which also goes into the policy.
 */
#include "shell/responder.hpp"

#include "shell/policy.hpp"

namespace ondaleum::shell {
namespace {

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  // -1 marks a non-hex digit, which makes requestPath reject the whole target.
  return -1;
}

}  // namespace

std::string requestPath(std::string_view target) {
  const auto end = target.find_first_of("?#");
  if (end != std::string_view::npos) target = target.substr(0, end);
  std::string out;
  for (std::size_t i = 0; i < target.size(); ++i) {
    if (target[i] != '%') { out += target[i]; continue; }
    // Both digits must follow the '%': for "/cut%2", i is 4 and i+2 equals the size 6, so the
    // result is empty.
    if (i + 2 >= target.size()) return {};
    const int hi = hexValue(target[i + 1]), lo = hexValue(target[i + 2]);
    if (hi < 0 || lo < 0) return {};
    // Decoded bytes are not checked again, so "%2e%2e" becomes ".."; what such a path names is
    // left to the exact lookup in resolve.
    out += char(hi * 16 + lo);
    i += 2;
  }
  return out;
}

const AssetEntry* resolve(const AssetTable& table, std::string_view target) {
  std::string path = requestPath(target);
  // A malformed target decodes to an empty path and is treated like "/", naming the main page.
  if (path == "/" || path.empty()) path = std::string(kMainPage);
  return table.find(path);
}

Response respond(const AssetTable& table, std::string_view target) {
  const AssetEntry* entry = resolve(table, target);
  Response r;
  if (!entry) {
    r.found = false;
    entry = table.find(kMainPage);
  }
  // Reached only when the table also lacks the main page; the fixed text still carries a policy.
  if (!entry) {
    r.mime = "text/plain; charset=utf-8";
    r.body = "The application's pages are missing from this build.";
    r.policy = contentSecurityPolicy({}, {});
    return r;
  }
  r.servedPath = std::string(entry->path);
  r.mime = std::string(entry->mime);
  // An entry whose bytes cannot be produced is served with an empty body rather than failing.
  r.body = table.bytes(*entry).value_or(std::string());
  std::string nonce;
  if (!entry->scriptHash.empty()) {
    nonce = freshNonce();
    for (auto at = r.body.find(kNoncePlaceholder); at != std::string::npos;
         at = r.body.find(kNoncePlaceholder, at + nonce.size())) {
      r.body.replace(at, kNoncePlaceholder.size(), nonce);
    }
  }
  r.policy = contentSecurityPolicy(entry->scriptHash, nonce);
  return r;
}

}  // namespace ondaleum::shell
