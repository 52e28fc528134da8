#pragma once
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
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
};

// Parses a request head (request line and headers, up to the blank line).
// Refuses two Host headers, and a Content-Length that is not one decimal
// number (or is given twice with different values).
std::optional<HttpRequest> parseRequestHead(std::string_view head);

// Only loop-back names are served, so a page elsewhere cannot reach the lab
// through DNS rebinding: localhost, 127.0.0.0/8 and [::1], with any port.
bool isLoopbackHost(std::string_view host);

// The whole HTTP/1.1 reply to one request.
std::string answer(const AssetTable& table, const HttpRequest& request);

// What one local client may hold. A connection beyond maxConnections is
// answered 503 and closed; a request head (or announced body) that has not
// arrived headTimeout after the connection opened or its previous answer
// was sent is answered 408 and the connection closed; so is a reply the
// client does not read within that time. Bodies up to maxBody bytes are
// read and dropped (the lab accepts none); a larger one is refused with 413,
// a chunked one with 501, and the connection closed.
struct ServeLimits {
  std::size_t maxConnections = 32;
  std::chrono::milliseconds headTimeout{10000};
  std::size_t maxHead = 64 * 1024;
  std::size_t maxBody = 64 * 1024;
};

// Serves a table on 127.0.0.1, one thread per connection.
class LoopbackServer {
 public:
  // Listens on 127.0.0.1:port (0 picks a free port); nullptr and `error`
  // when it cannot.
  static std::unique_ptr<LoopbackServer> listen(const AssetTable& table, std::uint16_t port, ServeLimits limits,
                                                std::string& error);
  ~LoopbackServer();
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  std::uint16_t port() const { return port_; }
  // Accepts connections until stop().
  void run();
  // From any thread: stops accepting, closes every connection and waits for
  // their threads to finish.
  void stop();
  std::size_t openConnections();

 private:
  LoopbackServer(const AssetTable& table, int listener, std::uint16_t port, ServeLimits limits);
  void serve(int fd);

  const AssetTable& table_;
  int listener_;
  std::uint16_t port_;
  ServeLimits limits_;
  std::mutex m_;
  std::condition_variable closed_;
  std::set<int> open_;
  bool stopping_ = false;
};

// Serves the table on 127.0.0.1:port (0 picks a free port) until the process
// ends. Prints the URL it listens on; returns non-zero if it cannot listen.
int serveLoopback(const AssetTable& table, std::uint16_t port);

}  // namespace ondaleum::shell
