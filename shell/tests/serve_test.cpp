// The loop-back server against raw sockets: the connection cap, the head
// timeout and request bodies.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "shell/http_server.hpp"

namespace ondaleum::shell {
namespace {

using namespace std::chrono_literals;

const AssetTable kNoAssets({}, {});

struct Server {
  std::unique_ptr<LoopbackServer> server;
  std::thread thread;
  explicit Server(ServeLimits limits) {
    std::string error;
    server = LoopbackServer::listen(kNoAssets, 0, limits, error);
    EXPECT_TRUE(server) << error;
    thread = std::thread([this] { server->run(); });
  }
  ~Server() {
    server->stop();
    thread.join();
  }
  // Waits until the server holds n connections.
  void await(std::size_t n) {
    for (int i = 0; i < 400 && server->openConnections() != n; ++i) std::this_thread::sleep_for(5ms);
    ASSERT_EQ(server->openConnections(), n);
  }
};

int connectTo(std::uint16_t port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(port);
  EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  return fd;
}

void sendText(int fd, std::string_view s) { ASSERT_EQ(::send(fd, s.data(), s.size(), MSG_NOSIGNAL), ssize_t(s.size())); }

// Everything the server sends until it closes the connection or `wait`
// passes without a byte; `closed` tells which.
std::string receive(int fd, std::chrono::milliseconds wait, bool* closed = nullptr) {
  std::string got;
  char buf[4096];
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(wait.count())) <= 0) {
      if (closed) *closed = false;
      return got;
    }
    const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    if (n <= 0) {
      if (closed) *closed = true;
      return got;
    }
    got.append(buf, std::size_t(n));
  }
}

std::size_t count(const std::string& s, std::string_view what) {
  std::size_t n = 0;
  for (auto at = s.find(what); at != std::string::npos; at = s.find(what, at + 1)) ++n;
  return n;
}

constexpr std::string_view kGet = "GET / HTTP/1.1\r\nHost: localhost\r\n\r\n";

TEST(Serve, ConnectionsBeyondTheCapAreRefusedUntilOneCloses) {
  Server s({.maxConnections = 2, .headTimeout = 5000ms});
  const int a = connectTo(s.server->port()), b = connectTo(s.server->port());
  s.await(2);
  const int c = connectTo(s.server->port());
  bool closed = false;
  EXPECT_EQ(receive(c, 2000ms, &closed).substr(0, 32), "HTTP/1.1 503 Service Unavailable");
  EXPECT_TRUE(closed);
  ::close(c);
  // The held connections are still served.
  sendText(a, kGet);
  EXPECT_EQ(receive(a, 300ms).substr(0, 15), "HTTP/1.1 200 OK");
  ::close(b);
  s.await(1);
  const int d = connectTo(s.server->port());
  sendText(d, kGet);
  EXPECT_EQ(receive(d, 300ms).substr(0, 15), "HTTP/1.1 200 OK");
  ::close(a);
  ::close(d);
}

TEST(Serve, AConnectionWithoutACompleteHeadIsClosedAfterTheTimeout) {
  Server s({.maxConnections = 8, .headTimeout = 300ms});
  // Silent, half a head, and a head dribbled a byte at a time: the time
  // counts from the start of the head, not from the last byte.
  const int silent = connectTo(s.server->port()), half = connectTo(s.server->port()),
            drip = connectTo(s.server->port());
  sendText(half, "GET / HTTP/1.1\r\nHost: local");
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < 8; ++i) {
    pollfd answered{drip, POLLIN, 0};
    if (::poll(&answered, 1, 0) > 0) break;  // more bytes now would reset the connection
    sendText(drip, "X");
    std::this_thread::sleep_for(60ms);
  }
  for (const int fd : {silent, half, drip}) {
    bool closed = false;
    EXPECT_EQ(receive(fd, 2000ms, &closed).substr(0, 25), "HTTP/1.1 408 Request Time");
    EXPECT_TRUE(closed);
    ::close(fd);
  }
  EXPECT_LT(std::chrono::steady_clock::now() - start, 1500ms);
  s.await(0);

  // An answered connection that stays idle is closed as well.
  const int idle = connectTo(s.server->port());
  sendText(idle, kGet);
  bool closed = false;
  const std::string got = receive(idle, 2000ms, &closed);
  EXPECT_EQ(count(got, "HTTP/1.1 200 OK"), 1u);
  EXPECT_EQ(count(got, "HTTP/1.1 408"), 1u);
  EXPECT_TRUE(closed);
  ::close(idle);
}

TEST(Serve, RequestBodiesAreReadAndDroppedOrRefused) {
  Server s({.maxConnections = 8, .headTimeout = 2000ms, .maxBody = 1024});
  // The body looks like a request; it must not be answered as one.
  const int fd = connectTo(s.server->port());
  const std::string body = std::string(kGet) + std::string(kGet);
  sendText(fd, "POST / HTTP/1.1\r\nHost: localhost\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n");
  sendText(fd, body.substr(0, 10));
  std::this_thread::sleep_for(50ms);
  sendText(fd, body.substr(10));
  sendText(fd, kGet);
  const std::string got = receive(fd, 500ms);
  EXPECT_EQ(count(got, "HTTP/1.1 "), 2u) << got;
  EXPECT_EQ(got.substr(0, 31), "HTTP/1.1 405 Method Not Allowed");
  EXPECT_EQ(count(got, "HTTP/1.1 200 OK"), 1u);
  ::close(fd);

  const std::pair<std::string, std::string> refused[] = {
      {"POST / HTTP/1.1\r\nHost: localhost\r\nContent-Length: 5000\r\n\r\n", "HTTP/1.1 413"},
      {"POST / HTTP/1.1\r\nHost: localhost\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n",
       "HTTP/1.1 501"},
      {"POST / HTTP/1.1\r\nHost: localhost\r\nContent-Length: 5, 6\r\n\r\nhello", "HTTP/1.1 400"},
      {"POST / HTTP/1.1\r\nHost: localhost\r\nContent-Length: 5\r\nContent-Length: 6\r\n\r\nhello", "HTTP/1.1 400"},
      {"GET / HTTP/1.1\r\nHost: localhost\r\nX: " + std::string(70000, 'x') + "\r\n\r\n", "HTTP/1.1 431"},
  };
  for (const auto& [request, status] : refused) {
    const int r = connectTo(s.server->port());
    sendText(r, request);
    bool closed = false;
    const std::string answer = receive(r, 2000ms, &closed);
    EXPECT_EQ(answer.substr(0, 12), status) << request.substr(0, 80);
    EXPECT_EQ(count(answer, "HTTP/1.1 "), 1u);
    EXPECT_TRUE(closed);
    ::close(r);
  }
}

TEST(RequestHead, ReadsTheBodyLength) {
  auto r = parseRequestHead("POST / HTTP/1.1\r\nHost: localhost\r\ncontent-length:  12 \r\n");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->contentLength, 12u);
  EXPECT_FALSE(r->transferEncoding);
  EXPECT_EQ(parseRequestHead("GET / HTTP/1.1\r\n")->contentLength, std::nullopt);
  EXPECT_EQ(parseRequestHead("GET / HTTP/1.1\r\nContent-Length: 3\r\nContent-Length: 3\r\n")->contentLength, 3u);
  EXPECT_TRUE(parseRequestHead("GET / HTTP/1.1\r\nTransfer-Encoding: gzip\r\n")->transferEncoding);
  for (const char* bad : {"GET / HTTP/1.1\r\nContent-Length: -1\r\n", "GET / HTTP/1.1\r\nContent-Length: \r\n",
                          "GET / HTTP/1.1\r\nContent-Length: 0x10\r\n",
                          "GET / HTTP/1.1\r\nContent-Length: 1234567890123456789\r\n"}) {
    EXPECT_FALSE(parseRequestHead(bad)) << bad;
  }
}

}  // namespace
}  // namespace ondaleum::shell
