/*
 * Parses an HTTP request head strictly and builds the answers the loop-back server sends.
 * parseHead checks the request line, the version and any absolute-form target, then each header
 * field, refusing anything ambiguous instead of guessing. answerParts gates on isLoopbackHost and
 * the method, then serves a table entry. Entries without a script hash can come from SharedBodies
 * as one shared decompressed copy; other entries get a fresh respond() answer. answer and refusal
 * join head and body into one string.
 */
#include "shell/http_request.hpp"

#include <cctype>

#include "shell/policy.hpp"
#include "shell/responder.hpp"

namespace ondaleum::shell {
namespace {

std::string lower(std::string_view s) {
  std::string out(s);
  // The cast to unsigned char keeps bytes above 0x7f from reaching tolower as negative values.
  for (auto& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// At most three digits worth at most 255; leading zeros pass, so "010" counts as 10, and an empty
// octet is refused.
bool isDecimalOctet(std::string_view s) {
  if (s.empty() || s.size() > 3) return false;
  int v = 0;
  for (char c : s) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    v = v * 10 + (c - '0');
  }
  return v <= 255;
}

// The characters of a method or a field name.
bool isToken(std::string_view s) {
  if (s.empty()) return false;
  for (const char c : s) {
    const auto u = static_cast<unsigned char>(c);
    if (std::isalnum(u)) continue;
    if (std::string_view("!#$%&'*+-.^_`|~").find(c) == std::string_view::npos) return false;
  }
  return true;
}

// A target or field value: visible bytes (and tabs in values), nothing that
// could end a line or hide one.
bool isClean(std::string_view s, bool allowSpace) {
  for (const char c : s) {
    const auto u = static_cast<unsigned char>(c);
    // Refuses DEL and every byte below 0x20, CR and LF included; a tab or a space passes only when
    // allowSpace is set.
    if (u == 0x7f || (u < 0x20 && !(allowSpace && c == '\t')) || (c == ' ' && !allowSpace)) return false;
  }
  return true;
}

bool hasToken(std::string_view list, std::string_view token) {
  // Using <= also checks the empty piece after a trailing comma. For "keep-alive, Close," the
  // pieces are "keep-alive", "close" and "", so "close" matches. `token` must be given in lower
  // case.
  for (std::size_t at = 0; at <= list.size();) {
    auto end = list.find(',', at);
    if (end == std::string_view::npos) end = list.size();
    if (lower(trim(list.substr(at, end - at))) == token) return true;
    at = end + 1;
  }
  return false;
}

std::string headOf(int status, std::string_view reason, std::string_view mime, std::size_t length,
                   std::string_view policy, bool close, std::string_view extra = {}) {
  // Content-Length is the full body's size even when the body is left out, so a HEAD answer
  // announces what GET would send. `extra` must end in CRLF.
  std::string head = "HTTP/1.1 " + std::to_string(status) + " " + std::string(reason) + "\r\n";
  head += "Content-Type: " + std::string(mime) + "\r\n";
  head += "Content-Length: " + std::to_string(length) + "\r\n";
  if (!policy.empty()) head += "Content-Security-Policy: " + std::string(policy) + "\r\n";
  head += extra;
  if (close) head += "Connection: close\r\n";
  return head + "Cache-Control: no-store\r\nX-Content-Type-Options: nosniff\r\n\r\n";
}

HttpAnswer reply(int status, std::string_view reason, std::string_view mime, std::string body,
                 std::string_view policy, bool withBody, bool close, std::string_view extra = {}) {
  HttpAnswer out;
  out.head = headOf(status, reason, mime, body.size(), policy, close, extra);
  // Without the body, the head still carries its length.
  if (withBody) out.body = std::move(body);
  return out;
}

constexpr std::string_view kText = "text/plain; charset=utf-8";

}  // namespace

HeadParse parseHead(std::string_view head) {
  HeadParse out;
  const auto lineEnd = head.find("\r\n");
  // With no line end, `request` stays empty and `error` stays BadRequest.
  if (lineEnd == std::string_view::npos) return out;
  const std::string_view line = head.substr(0, lineEnd);
  const auto sp1 = line.find(' ');
  const auto sp2 = sp1 == std::string_view::npos ? sp1 : line.find(' ', sp1 + 1);
  // Exactly two spaces are allowed, so "GET /a b HTTP/1.1" is refused.
  if (sp2 == std::string_view::npos || line.find(' ', sp2 + 1) != std::string_view::npos) return out;
  HttpRequest r;
  r.method = std::string(line.substr(0, sp1));
  r.target = std::string(line.substr(sp1 + 1, sp2 - sp1 - 1));
  const std::string_view version = line.substr(sp2 + 1);
  if (!isToken(r.method) || r.target.empty() || !isClean(r.target, false)) return out;
  if (version == "HTTP/1.0") {
    r.http10 = true;
  } else if (version != "HTTP/1.1") {
    const bool shaped = version.size() == 8 && version.starts_with("HTTP/") && std::isdigit(version[5]) &&
                        version[6] == '.' && std::isdigit(version[7]);
    // Only a well-formed version such as "HTTP/2.0" gets Version (505); any other text stays a
    // 400.
    if (shaped) out.error = HeadError::Version;
    return out;
  }
  if (r.target.front() != '/') {
    // Absolute form: the authority names the host the request is for.
    if (lower(r.target.substr(0, 7)) != "http://") return out;
    const auto slash = r.target.find('/', 7);
    r.authority = r.target.substr(7, slash == std::string::npos ? std::string::npos : slash - 7);
    if (r.authority.empty() || r.authority.find('@') != std::string::npos) return out;
    r.target = slash == std::string::npos ? "/" : r.target.substr(slash);
  }

  bool sawHost = false;
  std::string connection;
  // The head given ends with its last field's CRLF, so every field line is found. A folded line
  // starts with a space, which makes its name a non-token, so it is refused.
  for (std::size_t at = lineEnd + 2; at < head.size();) {
    auto end = head.find("\r\n", at);
    if (end == std::string_view::npos) end = head.size();
    const std::string_view field = head.substr(at, end - at);
    at = end + 2;
    if (field.empty()) break;
    const auto colon = field.find(':');
    if (colon == std::string_view::npos || !isToken(field.substr(0, colon))) return out;
    const std::string_view value = trim(field.substr(colon + 1));
    if (!isClean(value, true)) return out;
    const std::string name = lower(field.substr(0, colon));
    if (name == "content-length") {
      // At most 18 digits keeps n below 10^18, so the uint64 cannot overflow.
      if (value.empty() || value.size() > 18) return out;
      std::uint64_t n = 0;
      for (char c : value) {
        if (!std::isdigit(static_cast<unsigned char>(c))) return out;
        n = n * 10 + std::uint64_t(c - '0');
      }
      if (r.contentLength && *r.contentLength != n) return out;  // two lengths: ambiguous
      r.contentLength = n;
    } else if (name == "transfer-encoding") {
      // Only the presence is recorded; the value is not read.
      r.transferEncoding = true;
    } else if (name == "connection") {
      // Every Connection header is joined into one comma list for hasToken.
      connection += std::string(value) + ",";
    } else if (name == "host") {
      if (sawHost) return out;  // two Host headers: ambiguous, refuse
      sawHost = true;
      r.host = std::string(value);
    }
  }
  // HTTP/1.0 may omit Host; the empty host then fails isLoopbackHost, so it is answered 403.
  if (!sawHost && !r.http10) return out;
  // An absolute-form target and its Host must agree, so neither can smuggle
  // the other past the loop-back check.
  if (!r.authority.empty() && lower(r.authority) != lower(r.host)) return out;
  // HTTP/1.0 keep-alive is not offered: its answer says Connection: close.
  r.close = r.http10 || hasToken(connection, "close");
  out.request = std::move(r);
  return out;
}

// Drops the refusal's reason, keeping only whether the head parsed.
std::optional<HttpRequest> parseRequestHead(std::string_view head) { return parseHead(head).request; }

bool isLoopbackHost(std::string_view host) {
  std::string_view name = host;
  if (name.starts_with('[')) {
    const auto close = name.find(']');
    if (close == std::string_view::npos) return false;
    const std::string_view rest = name.substr(close + 1);
    // After "]" only a colon and digits may follow; of bracketed names only "[::1]" is then
    // accepted.
    if (!rest.empty() && !rest.starts_with(':')) return false;
    for (char c : rest.substr(rest.empty() ? 0 : 1)) {
      if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    }
    name = name.substr(0, close + 1);
  } else if (const auto colon = name.rfind(':'); colon != std::string_view::npos) {
    const std::string_view port = name.substr(colon + 1);
    for (char c : port) {
      if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    }
    name = name.substr(0, colon);
  }
  const std::string n = lower(name);
  if (n == "localhost" || n == "[::1]") return true;
  // 127.a.b.c
  std::string_view v = n;
  if (!v.starts_with("127.")) return false;
  v.remove_prefix(4);
  for (int i = 0; i < 3; ++i) {
    const auto dot = v.find('.');
    const std::string_view octet = i < 2 ? v.substr(0, dot) : v;
    // "127.1" fails because its first octet has no dot after it; "127.0.0.1.5" fails on the last
    // octet "1.5".
    if (!isDecimalOctet(octet) || (i < 2 && dot == std::string_view::npos)) return false;
    if (i < 2) v.remove_prefix(dot + 1);
  }
  return true;
}

std::shared_ptr<const std::string> SharedBodies::of(const AssetTable& table, const AssetEntry& entry) {
  auto& kept = kept_[&entry];
  // Keyed by the entry's address. A failed bytes() is kept as an empty body and is not tried
  // again.
  if (!kept) kept = std::make_shared<const std::string>(table.bytes(entry).value_or(std::string()));
  return kept;
}

HttpAnswer answerParts(const AssetTable& table, const HttpRequest& request, SharedBodies* bodies) {
  const bool close = request.close;
  // The host check comes first, so a foreign host gets 403 for any method or path.
  if (!isLoopbackHost(request.host)) {
    return reply(403, "Forbidden", kText, "This server only answers loop-back host names.\n", {}, true, close);
  }
  const bool head = request.method == "HEAD";
  if (request.method != "GET" && !head) {
    return reply(405, "Method Not Allowed", kText, "Method not allowed\n", {}, true, close, "Allow: GET, HEAD\r\n");
  }
  const AssetEntry* entry = resolve(table, request.target);
  if (!entry) return reply(404, "Not Found", kText, "Not found\n", contentSecurityPolicy({}, {}), !head, close);
  // Without `bodies` (as from answer()), or for an entry with a script hash, the resource is built
  // by respond() for each request.
  if (bodies && entry->scriptHash.empty()) {
    auto body = bodies->of(table, *entry);
    HttpAnswer out;
    out.head = headOf(200, "OK", entry->mime, body->size(), contentSecurityPolicy({}, {}), close);
    // HEAD keeps the announced length but gets no shared body.
    if (!head) out.shared = std::move(body);
    return out;
  }
  Response r = respond(table, request.target);
  return reply(200, "OK", r.mime, std::move(r.body), r.policy, !head, close);
}

std::string answer(const AssetTable& table, const HttpRequest& request) {
  HttpAnswer a = answerParts(table, request);
  // A shared body takes the place of `body`, which is then empty.
  return a.head + (a.shared ? *a.shared : a.body);
}

std::string refusal(int status, std::string_view reason, std::string_view body) {
  HttpAnswer a = reply(status, reason, kText, std::string(body), {}, true, true);
  return a.head + a.body;
}

}  // namespace ondaleum::shell
