// The loop-back server against raw sockets: what it answers, when it
// closes, and that idle, slow and dribbling clients cannot lock anyone out.
#include <arpa/inet.h>
#include <brotli/encode.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "shell/http_server.hpp"

namespace ondaleum::shell {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// A small page and a resource large enough that a client that does not read
// it leaves most of it in the server's hands.
struct TestAssets {
  // page and big hold Brotli-compressed bytes, and blobs point into them, so every AssetTable
  // built here borrows memory this object owns. kBigSize is 8 << 20 = 8388608 bytes, the
  // Content-Length the HEAD case expects.
  std::vector<std::uint8_t> page, big;
  std::vector<Blob> blobs;
  std::vector<AssetEntry> entries;
  static constexpr std::size_t kBigSize = 8u << 20;
  static std::vector<std::uint8_t> pack(const std::string& raw) {
    // The buffer is sized to Brotli's worst-case bound plus slack; size goes in as the capacity
    // and comes back as the real length, which the resize keeps.
    std::vector<std::uint8_t> out(BrotliEncoderMaxCompressedSize(raw.size()) + 16);
    std::size_t size = out.size();
    // Quality 1 keeps compressing the 8 MiB text quick.
    BrotliEncoderCompress(1, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, raw.size(),
                          reinterpret_cast<const std::uint8_t*>(raw.data()), &size, out.data());
    out.resize(size);
    return out;
  }
  TestAssets() {
    const std::string pageText = "<p>lab</p>";
    std::string bigText(kBigSize, '\0');
    for (std::size_t i = 0; i < bigText.size(); ++i) bigText[i] = char('a' + (i * 7919 % 26));
    page = pack(pageText);
    big = pack(bigText);
    // Each Blob gets the compressed bytes, their count and the uncompressed length. Entries refer
    // to blobs by index: /big.bin uses 1 and /index.html uses 0.
    blobs = {{page.data(), page.size(), pageText.size()}, {big.data(), big.size(), bigText.size()}};
    entries = {{"/big.bin", 1, "application/octet-stream", ""}, {"/index.html", 0, "text/html; charset=utf-8", ""}};
  }
  AssetTable table() const { return AssetTable(blobs, entries); }
};

const TestAssets& assets() {
  // A function-local static builds the assets once for all tests and keeps the blobs' pointers
  // valid for the whole run.
  static const TestAssets a;
  return a;
}

struct Server {
  // table is declared before server, so it is built first and destroyed after the server that
  // reads it.
  AssetTable table = assets().table();
  std::unique_ptr<LoopbackServer> server;
  std::thread thread;
  explicit Server(ServeLimits limits) {
    std::string error;
    // Port 0 lets the system pick a free port, which port() reports later.
    server = LoopbackServer::listen(table, 0, limits, error);
    EXPECT_TRUE(server) << error;
    thread = std::thread([this] { server->run(); });
  }
  ~Server() {
    // stop must come before join, or run would never return and the join would hang.
    server->stop();
    thread.join();
  }
  // Waits until the server holds n connections.
  void await(std::size_t n) {
    // The loop polls up to 1000 times at 5 ms, about 5 s, before the assert reports the count it
    // actually saw.
    for (int i = 0; i < 1000 && server->openConnections() != n; ++i) std::this_thread::sleep_for(5ms);
    ASSERT_EQ(server->openConnections(), n);
  }
  int connect(int receiveBuffer = 0) const {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    // A small receive buffer means an unread answer quickly fills the client's side, leaving the
    // rest queued in the server.
    if (receiveBuffer > 0) ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(server->port());
    EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0) << std::strerror(errno);
    return fd;
  }
};

bool sendText(int fd, std::string_view s) {
  // MSG_NOSIGNAL turns a send to a connection the server has closed into an error return instead
  // of SIGPIPE ending the test process. A partial send also counts as failure.
  return ::send(fd, s.data(), s.size(), MSG_NOSIGNAL) == ssize_t(s.size());
}

// Everything the server sends until it closes the connection or `wait`
// passes without a byte; `closed` tells which.
std::string receive(int fd, std::chrono::milliseconds wait, bool* closed = nullptr) {
  // Every poll gets the full wait, so wait limits the silence between bytes, not the total time. A
  // recv of 0 or an error counts as closed.
  std::string got;
  char buf[16384];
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

// Reads exactly one answer (head and Content-Length bytes) from a
// connection that stays open; its status, or 0.
int readAnswer(int fd, std::string& leftover) {
  char buf[16384];
  for (;;) {
    // The loop parses only once the blank line has arrived. For example, a head ending
    // "Content-Length: 10\r\n\r\n" also needs 10 body bytes before the answer counts as complete.
    const auto end = leftover.find("\r\n\r\n");
    if (end != std::string::npos) {
      const auto at = leftover.find("Content-Length: ");
      // at + 16 skips the 16 characters of "Content-Length: ", and stoul stops at the following
      // CR. A match after the head end belongs to a later answer and is ignored.
      const std::size_t length = at < end ? std::stoul(leftover.substr(at + 16)) : 0;
      if (leftover.size() >= end + 4 + length) {
        // The status is the three characters after "HTTP/1.1 ".
        const int status = leftover.starts_with("HTTP/1.1 ") ? std::stoi(leftover.substr(9, 3)) : 0;
        // Only this answer is removed, so bytes of a pipelined next answer stay in leftover for
        // the next call.
        leftover.erase(0, end + 4 + length);
        return status;
      }
    }
    pollfd p{fd, POLLIN, 0};
    // The function gives up with 0 after 5 s without data, or when the peer closes.
    if (::poll(&p, 1, 5000) <= 0) return 0;
    const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    if (n <= 0) return 0;
    leftover.append(buf, std::size_t(n));
  }
}

std::size_t count(const std::string& s, std::string_view what) {
  std::size_t n = 0;
  // The search resumes one past the previous match, so overlapping matches are counted too.
  for (auto at = s.find(what); at != std::string::npos; at = s.find(what, at + 1)) ++n;
  return n;
}

// Lets this process hold `n` more descriptors; false when the system will not.
bool allowDescriptors(rlim_t n) {
  rlimit files{};
  ::getrlimit(RLIMIT_NOFILE, &files);
  // The soft limit can only be raised up to the hard limit; re-reading shows what the system
  // actually granted.
  if (files.rlim_cur >= n) return true;
  files.rlim_cur = std::min(files.rlim_max, n);
  ::setrlimit(RLIMIT_NOFILE, &files);
  ::getrlimit(RLIMIT_NOFILE, &files);
  return files.rlim_cur >= n;
}

// This is the smallest valid request, 35 bytes: a 16-byte request line, a 17-byte Host line and
// the empty line.
constexpr std::string_view kGet = "GET / HTTP/1.1\r\nHost: localhost\r\n\r\n";

TEST(Serve, AnswersOneRequestAtATime) {
  // The head must be complete within 2 s, and request bodies are capped at 1024 bytes.
  Server s({.headTimeout = 2000ms, .maxBody = 1024});
  struct Case {
    const char* what;
    std::string request;
    std::string status;  // the answer's first line
    bool closes;         // the connection ends after the answer
    // Each string is a fragment that must appear somewhere in the answer's head.
    std::vector<std::string> headers = {};
  };
  // The second line of X-A is an obsolete folded continuation, starting with a space.
  const std::string fold = "GET / HTTP/1.1\r\nHost: localhost\r\nX-A: 1\r\n 2\r\n\r\n";
  const Case cases[] = {
      {"the page", std::string(kGet), "HTTP/1.1 200 OK", false,
       {"Content-Security-Policy: ", "frame-ancestors 'none'", "X-Content-Type-Options: nosniff",
        "Cache-Control: no-store", "Content-Type: text/html; charset=utf-8"}},
      {"HEAD", "HEAD /big.bin HTTP/1.1\r\nHost: 127.0.0.1:8377\r\n\r\n", "HTTP/1.1 200 OK", false,
       {"Content-Length: 8388608"}},
      {"an unknown path", "GET /nothing.js HTTP/1.1\r\nHost: localhost\r\n\r\n", "HTTP/1.1 404 Not Found", false,
       {"frame-ancestors 'none'"}},
      {"a climb out of the table", "GET /../../etc/passwd HTTP/1.1\r\nHost: localhost\r\n\r\n",
       "HTTP/1.1 404 Not Found", false},
      {"Connection: close", "GET / HTTP/1.1\r\nHost: localhost\r\nConnection: close\r\n\r\n", "HTTP/1.1 200 OK",
       true, {"Connection: close"}},
      {"HTTP/1.0", "GET / HTTP/1.0\r\nHost: localhost\r\n\r\n", "HTTP/1.1 200 OK", true, {"Connection: close"}},
      {"HTTP/1.0 asking to keep alive", "GET / HTTP/1.0\r\nHost: localhost\r\nConnection: keep-alive\r\n\r\n",
       "HTTP/1.1 200 OK", true},
      {"a foreign Host", "GET / HTTP/1.1\r\nHost: evil.example\r\n\r\n", "HTTP/1.1 403 Forbidden", false},
      {"HTTP/1.0 without a Host", "GET / HTTP/1.0\r\n\r\n", "HTTP/1.1 403 Forbidden", true},
      {"POST", "POST / HTTP/1.1\r\nHost: localhost\r\nContent-Length: 3\r\n\r\nabc", "HTTP/1.1 405 Method Not Allowed",
       false, {"Allow: GET, HEAD"}},
      {"an absolute target naming this host", "GET http://localhost:1/ HTTP/1.1\r\nHost: localhost:1\r\n\r\n",
       "HTTP/1.1 200 OK", false},
      {"an absolute target naming another host", "GET http://evil.example/ HTTP/1.1\r\nHost: localhost\r\n\r\n",
       "HTTP/1.1 400 Bad Request", true},
      {"an absolute target and Host both foreign", "GET http://evil.example/ HTTP/1.1\r\nHost: evil.example\r\n\r\n",
       "HTTP/1.1 403 Forbidden", false},
      {"a space before the colon", "GET / HTTP/1.1\r\nHost : localhost\r\n\r\n", "HTTP/1.1 400 Bad Request", true},
      {"HTTP/1.9", "GET / HTTP/1.9\r\nHost: localhost\r\n\r\n", "HTTP/1.1 505 HTTP Version Not Supported", true},
      {"HTTP/2.0", "GET / HTTP/2.0\r\nHost: localhost\r\n\r\n", "HTTP/1.1 505 HTTP Version Not Supported", true},
      {"a lower-case version", "GET / http/1.1\r\nHost: localhost\r\n\r\n", "HTTP/1.1 400 Bad Request", true},
      {"two spaces in the request line", "GET  / HTTP/1.1\r\nHost: localhost\r\n\r\n", "HTTP/1.1 400 Bad Request",
       true},
      {"a tab in the request line", "GET\t/ HTTP/1.1\r\nHost: localhost\r\n\r\n", "HTTP/1.1 400 Bad Request", true},
      {"no Host in HTTP/1.1", "GET / HTTP/1.1\r\nAccept: */*\r\n\r\n", "HTTP/1.1 400 Bad Request", true},
      {"two Hosts", "GET / HTTP/1.1\r\nHost: localhost\r\nHost: evil.example\r\n\r\n", "HTTP/1.1 400 Bad Request",
       true},
      {"a folded line", fold, "HTTP/1.1 400 Bad Request", true},
      {"a bare line feed", "GET / HTTP/1.1\r\nHost: localhost\nX: 1\r\n\r\n", "HTTP/1.1 400 Bad Request", true},
      {"a control byte in a value", std::string("GET / HTTP/1.1\r\nHost: local\0host\r\n\r\n", 36),
       "HTTP/1.1 400 Bad Request", true},
      {"a target that is not a path", "GET evil HTTP/1.1\r\nHost: localhost\r\n\r\n", "HTTP/1.1 400 Bad Request", true},
      {"a body too large", "POST / HTTP/1.1\r\nHost: localhost\r\nContent-Length: 5000\r\n\r\n",
       "HTTP/1.1 413 Content Too Large", true},
      {"a chunked body", "POST / HTTP/1.1\r\nHost: localhost\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n",
       "HTTP/1.1 501 Not Implemented", true},
      {"a list of lengths", "POST / HTTP/1.1\r\nHost: localhost\r\nContent-Length: 5, 6\r\n\r\nhello",
       "HTTP/1.1 400 Bad Request", true},
      {"two lengths", "POST / HTTP/1.1\r\nHost: localhost\r\nContent-Length: 5\r\nContent-Length: 6\r\n\r\nhello",
       "HTTP/1.1 400 Bad Request", true},
      {"a head too large", "GET / HTTP/1.1\r\nHost: localhost\r\nX: " + std::string(70000, 'x') + "\r\n\r\n",
       "HTTP/1.1 431 Request Header Fields Too Large", true},
  };
  for (const Case& c : cases) {
    // Each case uses a new connection, so an earlier close cannot affect it.
    const int fd = s.connect();
    ASSERT_TRUE(sendText(fd, c.request)) << c.what;
    bool closed = false;
    // Cases that close wait up to 2 s for the close. The others stop after 300 ms of silence, and
    // closed must then be false.
    const std::string got = receive(fd, c.closes ? 2000ms : 300ms, &closed);
    const auto headEnd = got.find("\r\n\r\n");
    ASSERT_NE(headEnd, std::string::npos) << c.what << ": " << got;
    // The head keeps its last CRLF so that header fragments can match up to the end of a line.
    const std::string head = got.substr(0, headEnd + 2);
    EXPECT_EQ(head.substr(0, head.find("\r\n")), c.status) << c.what;
    EXPECT_EQ(closed, c.closes) << c.what;
    for (const auto& h : c.headers) EXPECT_NE(head.find(h), std::string::npos) << c.what << ": " << h;
    // Exactly one answer, and nothing after its body.
    const auto at = head.find("Content-Length: ");
    ASSERT_NE(at, std::string::npos) << c.what;
    // Every answer, errors included, must carry Content-Length. A HEAD answer states the body's
    // length (8388608 for big.bin) but sends no body, so 0 bytes are expected after the head. Any
    // extra bytes, such as a second answer, fail the size check.
    const std::size_t length = c.request.starts_with("HEAD") ? 0 : std::stoul(head.substr(at + 16));
    EXPECT_EQ(got.size(), headEnd + 4 + length) << c.what;
    ::close(fd);
  }
}

TEST(Serve, BodiesAreDroppedAndPipelinedRequestsAnsweredInOrder) {
  Server s({.headTimeout = 2000ms, .maxBody = 1024});
  // The body looks like a request; it must not be answered as one.
  const int fd = s.connect();
  // The body is two copies of kGet, 70 bytes, and the head announces Content-Length: 70.
  const std::string body = std::string(kGet) + std::string(kGet);
  sendText(fd, "POST / HTTP/1.1\r\nHost: localhost\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n");
  // Sending 10 bytes, pausing, then sending the remaining 60 splits the body across reads, so the
  // server must keep counting body bytes between them.
  sendText(fd, body.substr(0, 10));
  std::this_thread::sleep_for(50ms);
  // The rest of the body and two real requests arrive in one send; only the real ones may be
  // answered.
  sendText(fd, body.substr(10) + std::string(kGet) + "GET /nothing HTTP/1.1\r\nHost: localhost\r\n\r\n");
  std::string got;
  // The POST gets 405, then the GET gets 200, then /nothing gets 404, and nothing more follows.
  EXPECT_EQ(readAnswer(fd, got), 405);
  EXPECT_EQ(readAnswer(fd, got), 200);
  EXPECT_EQ(readAnswer(fd, got), 404);
  EXPECT_EQ(receive(fd, 200ms), "");
  ::close(fd);
}

TEST(Serve, DeadlinesCloseWhatIsIncompleteOrUnread) {
  // Heads expire after 300 ms and unread answers after 600 ms.
  Server s({.headTimeout = 300ms, .replyTimeout = 600ms});
  // Half a head, and a head dribbled a byte at a time: the time counts from
  // the start of the request, not from the last byte, and is answered 408.
  const int half = s.connect(), drip = s.connect();
  sendText(half, "GET / HTTP/1.1\r\nHost: local");
  const auto start = Clock::now();
  // Eight bytes at 60 ms intervals span about 480 ms, well past the 300 ms head limit, so the 408
  // must come while bytes are still arriving.
  for (int i = 0; i < 8; ++i) {
    pollfd answered{drip, POLLIN, 0};
    if (::poll(&answered, 1, 0) > 0) break;  // more bytes now would reset the connection
    sendText(drip, "X");
    std::this_thread::sleep_for(60ms);
  }
  for (const int fd : {half, drip}) {
    bool closed = false;
    // Only the first 25 characters of the status line are compared.
    EXPECT_EQ(receive(fd, 2000ms, &closed).substr(0, 25), "HTTP/1.1 408 Request Time");
    EXPECT_TRUE(closed);
    ::close(fd);
  }
  // Both 408s must arrive well within 1.5 s, not at some multiple of the limit.
  EXPECT_LT(Clock::now() - start, 1500ms);

  // A silent connection, and one idle after its answer, close without a word.
  const int silent = s.connect(), idle = s.connect();
  // idle sends one request and then stays quiet; silent never sends anything.
  sendText(idle, kGet);
  for (const int fd : {silent, idle}) {
    bool closed = false;
    const std::string got = receive(fd, 2000ms, &closed);
    // Only idle saw an answer; the silent connection is closed without any 408.
    EXPECT_EQ(count(got, "HTTP/1.1 "), fd == idle ? 1u : 0u) << got.substr(0, 40);
    EXPECT_TRUE(closed);
    ::close(fd);
  }

  // A client that never reads its answer loses it at the deadline.
  const int slow = s.connect(4096);
  sendText(slow, "GET /big.bin HTTP/1.1\r\nHost: localhost\r\n\r\n");
  s.await(1);
  // At 400 ms the head limit of 300 ms has passed but the reply limit of 600 ms has not, so the
  // connection must still be open. It must close afterwards.
  std::this_thread::sleep_for(400ms);
  EXPECT_EQ(s.server->openConnections(), 1u);
  s.await(0);
  ::close(slow);
}

TEST(Serve, AtTheCapTheLongestWaitingConnectionGivesWay) {
  // The cap is four connections; the 5 s head limit keeps the idle ones from expiring during the
  // test.
  Server s({.maxConnections = 4, .headTimeout = 5000ms});
  std::vector<int> idle;
  for (int i = 0; i < 4; ++i) {
    idle.push_back(s.connect());
    // Awaiting after each connect makes the server accept them in order, and that order decides
    // which one is the oldest.
    s.await(idle.size());
  }
  // The fifth connection exceeds the cap, so the server must drop the oldest waiting connection
  // and serve this one.
  const int fresh = s.connect();
  sendText(fresh, kGet);
  std::string got;
  EXPECT_EQ(readAnswer(fresh, got), 200);
  bool closed = false;
  receive(idle.front(), 1000ms, &closed);
  EXPECT_TRUE(closed);  // the first to arrive
  receive(idle.back(), 100ms, &closed);
  EXPECT_FALSE(closed);
  for (const int fd : idle) ::close(fd);
  ::close(fresh);
}

// Many clients at once; each row holds some connections open while
// ordinary clients are served.
TEST(Serve, HeldConnectionsLockNobodyOut) {
  // The 2000 client sockets and the server's matching accepted ones share this process's
  // descriptor limit, so 5000 leaves room.
  if (!allowDescriptors(5000)) GTEST_SKIP() << "this system allows too few open files";
  struct Load {
    const char* what;
    // idle connections are opened and never used. slowReaders request big.bin and never read.
    // slowloris clients send a head a line at a time. keepAliveClients each send requestsEach
    // requests in turn on one connection.
    int idle, slowReaders, slowloris, keepAliveClients, requestsEach;
  };
  const Load loads[] = {
      {"2000 idle connections", 2000, 0, 0, 1, 1},
      {"200 slow readers, 200 slowloris, 50 keep-alive clients", 0, 200, 200, 50, 20},
  };
  for (const Load& load : loads) {
    Server s({.headTimeout = 10000ms, .replyTimeout = 10000ms});
    std::vector<int> held;
    for (int i = 0; i < load.idle; ++i) held.push_back(s.connect());
    for (int i = 0; i < load.slowReaders; ++i) {
      held.push_back(s.connect(4096));
      sendText(held.back(), "GET /big.bin HTTP/1.1\r\nHost: localhost\r\n\r\n");
    }
    std::vector<int> loris;
    for (int i = 0; i < load.slowloris; ++i) {
      loris.push_back(s.connect());
      // Only the request line is sent; the dribble thread adds header lines every 100 ms but never
      // the blank line.
      sendText(loris.back(), "GET / HTTP/1.1\r\n");
    }
    // Measuring starts only once every held connection has been accepted.
    s.await(held.size() + loris.size());
    std::atomic<bool> done{false};
    std::thread dribble([&] {
      for (int k = 0; !done; ++k) {
        // Each round sends a differently named header, such as "X-0: y\r\n", then "X-1: y\r\n".
        for (const int fd : loris) sendText(fd, "X-" + std::to_string(k) + ": y\r\n");
        std::this_thread::sleep_for(100ms);
      }
    });

    std::atomic<int> served{0}, failed{0};
    std::atomic<long long> slowestMs{0};
    std::vector<std::thread> clients;
    for (int i = 0; i < load.keepAliveClients; ++i) {
      clients.emplace_back([&] {
        const int fd = s.connect();
        std::string leftover;
        for (int r = 0; r < load.requestsEach; ++r) {
          const auto start = Clock::now();
          // One request at a time; leftover carries any extra bytes from one read to the next.
          const bool ok = sendText(fd, kGet) && readAnswer(fd, leftover) == 200;
          const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
          // The loop raises slowestMs to ms only while ms is larger. A failed
          // compare_exchange_weak reloads seen, so a larger value from another thread ends the
          // loop.
          for (long long seen = slowestMs; ms > seen && !slowestMs.compare_exchange_weak(seen, ms);) {
          }
          (ok ? served : failed)++;
        }
        ::close(fd);
      });
    }
    for (auto& t : clients) t.join();
    // The dribble thread stops only after all clients finish, so the slowloris load lasts the
    // whole measurement.
    done = true;
    dribble.join();
    EXPECT_EQ(failed, 0) << load.what;
    // Every request must succeed: 1 × 1 in the first row and 50 × 20 = 1000 in the second.
    EXPECT_EQ(served, load.keepAliveClients * load.requestsEach) << load.what;
    // The figure the lab aims at is 100 ms; a loaded test machine gets slack.
    EXPECT_LT(slowestMs, 3000) << load.what;
    // The printout records the observed latency beside the pass or fail result.
    std::printf("%s: %d requests served, slowest %lld ms\n", load.what, served.load(), slowestMs.load());
    for (const int fd : held) ::close(fd);
    for (const int fd : loris) ::close(fd);
  }
}

TEST(RequestHead, ReadsTheBodyLengthAndTheConnection) {
  // The header name is matched without regard to case, and spaces around the value are dropped:
  // "content-length:  12 " reads as 12.
  auto r = parseRequestHead("POST / HTTP/1.1\r\nHost: localhost\r\ncontent-length:  12 \r\n");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->contentLength, 12u);
  EXPECT_FALSE(r->transferEncoding);
  EXPECT_FALSE(r->close);
  const std::string_view host = "GET / HTTP/1.1\r\nHost: localhost\r\n";
  // A missing Content-Length is nullopt, which is distinct from a length of 0.
  EXPECT_EQ(parseRequestHead(std::string(host))->contentLength, std::nullopt);
  // A repeated identical Content-Length is accepted as one value; differing values get 400 in the
  // server test.
  EXPECT_EQ(parseRequestHead(std::string(host) + "Content-Length: 3\r\nContent-Length: 3\r\n")->contentLength, 3u);
  EXPECT_TRUE(parseRequestHead(std::string(host) + "Transfer-Encoding: gzip\r\n")->transferEncoding);
  // The Connection value is read as a list, and "Close" in any position and any case asks for
  // closing.
  EXPECT_TRUE(parseRequestHead(std::string(host) + "Connection: keep-alive, Close\r\n")->close);
  // A sign, an empty value, hex notation and a 19-digit number each make the whole head fail to
  // parse.
  for (const char* bad : {"Content-Length: -1\r\n", "Content-Length: \r\n", "Content-Length: 0x10\r\n",
                          "Content-Length: 1234567890123456789\r\n"}) {
    EXPECT_FALSE(parseRequestHead(std::string(host) + bad)) << bad;
  }
}

}  // namespace
}  // namespace ondaleum::shell
