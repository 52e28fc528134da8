#pragma once
#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "shell/asset_table.hpp"
#include "shell/http_request.hpp"

typedef struct _GMainContext GMainContext;
typedef struct _GMainLoop GMainLoop;
typedef struct _GSource GSource;

namespace ondaleum::shell {

// What one local client may hold. Every connection is a socket and a buffer
// on one event loop, never a thread, so idle, slow or dribbling clients
// cannot take a place another client needs:
// - a request (head and any body) must be complete headTimeout after the
//   connection opened or its previous answer was sent; a partial one is
//   then answered 408, an idle keep-alive connection closed without a word;
// - a whole answer must be taken by the client within replyTimeout of its
//   first byte being ready, or the connection is closed;
// - at maxConnections, the connection that has waited longest for a
//   request gives way to the new one (503 only when every held connection
//   is mid-answer);
// - bodies up to maxBody bytes are read and dropped (the lab accepts none);
//   a larger one is refused with 413, a chunked one with 501.
struct ServeLimits {
  std::size_t maxConnections = 4096;
  std::chrono::milliseconds headTimeout{10000};
  std::chrono::milliseconds replyTimeout{30000};
  std::size_t maxHead = 64 * 1024;
  std::size_t maxBody = 64 * 1024;
};

// Serves a table on 127.0.0.1 from one GLib main loop of its own.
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
  // Serves until stop(), on the calling thread.
  void run();
  // From any thread, before or during run(): run() returns soon after.
  void stop();
  std::size_t openConnections() const { return open_.load(); }

  struct Connection;

 private:
  LoopbackServer(const AssetTable& table, int listener, std::uint16_t port, ServeLimits limits);
  void attachListener();
  void acceptAll();
  bool evictOneWaiting();
  void drop(Connection* c);
  friend struct ConnectionEvents;

  const AssetTable& table_;
  int listener_;
  std::uint16_t port_;
  ServeLimits limits_;
  GMainContext* context_;
  GMainLoop* loop_;
  GSource* listenSource_ = nullptr;
  std::map<int, std::unique_ptr<Connection>> connections_;
  SharedBodies bodies_;
  std::atomic<std::size_t> open_{0};
};

// Serves the table on 127.0.0.1:port (0 picks a free port) until the process
// ends. Prints the URL it listens on; returns non-zero if it cannot listen.
int serveLoopback(const AssetTable& table, std::uint16_t port);

}  // namespace ondaleum::shell
