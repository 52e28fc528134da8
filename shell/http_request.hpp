#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "shell/asset_table.hpp"

namespace ondaleum::shell {

struct HttpRequest {
  std::string method;
  std::string target;
  std::string host;  // the Host header, empty if absent
  std::optional<std::uint64_t> contentLength;  // the body's length when announced
  bool transferEncoding = false;  // a Transfer-Encoding header was sent
  bool http10 = false;            // an HTTP/1.0 request line
  bool close = false;             // the connection ends after this answer
  std::string authority;          // the host of an absolute-form target, empty for "/path"
};

// Why a request head was refused (the status to answer with).
enum class HeadError { BadRequest, Version };

// Parses a request head (request line and headers, up to the blank line)
// strictly: "METHOD SP target SP HTTP/1.0|HTTP/1.1", a target that is a path
// or an absolute http:// URL, field names of token characters followed at
// once by the colon, no folded lines, no control bytes, one Host (required
// in HTTP/1.1), and a Content-Length that is one decimal number (or the same
// one repeated). Anything looser is refused, not guessed at: a lenient
// reading here is where a proxy and this server disagree on a request.
struct HeadParse {
  std::optional<HttpRequest> request;
  HeadError error = HeadError::BadRequest;
};
HeadParse parseHead(std::string_view head);
std::optional<HttpRequest> parseRequestHead(std::string_view head);

// Only loop-back names are served, so a page elsewhere cannot reach the lab
// through DNS rebinding: localhost, 127.0.0.0/8 and [::1], with any port.
bool isLoopbackHost(std::string_view host);

// An answer as its head and its body, so a server can hold one copy of a
// large resource for every client still reading it.
struct HttpAnswer {
  std::string head;
  std::string body;                           // a body made for this answer
  std::shared_ptr<const std::string> shared;  // or one kept for every answer
};

// The decompressed resources that are the same for every request (all but
// the pages, whose style nonce is fresh each time), each decompressed once.
class SharedBodies {
 public:
  std::shared_ptr<const std::string> of(const AssetTable& table, const AssetEntry& entry);

 private:
  std::map<const AssetEntry*, std::shared_ptr<const std::string>> kept_;
};

// The HTTP/1.1 reply to one request: 403 for a host that is not a
// loop-back name, 405 with Allow for a method other than GET and HEAD, 404
// for a path the table does not hold, else the resource.
HttpAnswer answerParts(const AssetTable& table, const HttpRequest& request, SharedBodies* bodies = nullptr);
// The same as one text.
std::string answer(const AssetTable& table, const HttpRequest& request);

// A plain-text refusal after which the connection is closed.
std::string refusal(int status, std::string_view reason, std::string_view body);

}  // namespace ondaleum::shell
