#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "shell/asset_table.hpp"

namespace ondaleum::shell {

struct HttpRequest {
  std::string method;
  std::string target;
  std::string host;  // the Host header, empty if absent
};

// Parses a request head (request line and headers, up to the blank line).
std::optional<HttpRequest> parseRequestHead(std::string_view head);

// Only loop-back names are served, so a page elsewhere cannot reach the lab
// through DNS rebinding: localhost, 127.0.0.0/8 and [::1], with any port.
bool isLoopbackHost(std::string_view host);

// The whole HTTP/1.1 reply to one request.
std::string answer(const AssetTable& table, const HttpRequest& request);

// Serves the table on 127.0.0.1:port (0 picks a free port) until the process
// ends. Prints the URL it listens on; returns non-zero if it cannot listen.
int serveLoopback(const AssetTable& table, std::uint16_t port);

}  // namespace ondaleum::shell
