#include "shell/http_server.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <iostream>
#include <thread>

#include "shell/responder.hpp"

namespace ondaleum::shell {
namespace {

std::string lower(std::string_view s) {
  std::string out(s);
  for (auto& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

bool isDecimalOctet(std::string_view s) {
  if (s.empty() || s.size() > 3) return false;
  int v = 0;
  for (char c : s) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    v = v * 10 + (c - '0');
  }
  return v <= 255;
}

std::string reply(int status, std::string_view reason, std::string_view mime, std::string_view body,
                  std::string_view policy, bool withBody, bool close = false) {
  std::string out = "HTTP/1.1 " + std::to_string(status) + " " + std::string(reason) + "\r\n";
  out += "Content-Type: " + std::string(mime) + "\r\n";
  out += "Content-Length: " + std::to_string(body.size()) + "\r\n";
  if (!policy.empty()) out += "Content-Security-Policy: " + std::string(policy) + "\r\n";
  if (close) out += "Connection: close\r\n";
  out += "Cache-Control: no-store\r\nX-Content-Type-Options: nosniff\r\n\r\n";
  if (withBody) out += body;
  return out;
}

// A plain-text refusal after which the connection is closed.
std::string refusal(int status, std::string_view reason, std::string_view body) {
  return reply(status, reason, "text/plain; charset=utf-8", body, {}, true, true);
}

bool sendAll(int fd, std::string_view out) {
  for (std::size_t sent = 0; sent < out.size();) {
    const ssize_t n = ::send(fd, out.data() + sent, out.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return false;
    sent += std::size_t(n);
  }
  return true;
}

using Clock = std::chrono::steady_clock;

// Waits until fd has bytes or the deadline passes; false on timeout.
bool readable(int fd, Clock::time_point deadline) {
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return false;
    pollfd p{fd, POLLIN, 0};
    const int r = ::poll(&p, 1, static_cast<int>(std::min<long long>(left, 60000)));
    if (r > 0) return true;
    if (r < 0 && errno != EINTR) return true;  // let recv report it
  }
}

}  // namespace

std::optional<HttpRequest> parseRequestHead(std::string_view head) {
  const auto lineEnd = head.find("\r\n");
  if (lineEnd == std::string_view::npos) return std::nullopt;
  const std::string_view line = head.substr(0, lineEnd);
  const auto sp1 = line.find(' ');
  const auto sp2 = line.rfind(' ');
  if (sp1 == std::string_view::npos || sp1 == 0 || sp2 == sp1) return std::nullopt;
  HttpRequest r;
  r.method = std::string(line.substr(0, sp1));
  r.target = std::string(line.substr(sp1 + 1, sp2 - sp1 - 1));
  if (!line.substr(sp2 + 1).starts_with("HTTP/1.") || r.target.empty()) return std::nullopt;

  bool sawHost = false;
  for (std::size_t at = lineEnd + 2; at < head.size();) {
    auto end = head.find("\r\n", at);
    if (end == std::string_view::npos) end = head.size();
    const std::string_view field = head.substr(at, end - at);
    at = end + 2;
    if (field.empty()) break;
    const auto colon = field.find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    const std::string name = lower(trim(field.substr(0, colon)));
    if (name == "content-length") {
      const std::string_view v = trim(field.substr(colon + 1));
      if (v.empty() || v.size() > 18) return std::nullopt;
      std::uint64_t n = 0;
      for (char c : v) {
        if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
        n = n * 10 + std::uint64_t(c - '0');
      }
      if (r.contentLength && *r.contentLength != n) return std::nullopt;  // two lengths: ambiguous
      r.contentLength = n;
    } else if (name == "transfer-encoding") {
      r.transferEncoding = true;
    }
    if (name == "host") {
      if (sawHost) return std::nullopt;  // two Host headers: ambiguous, refuse
      sawHost = true;
      r.host = std::string(trim(field.substr(colon + 1)));
    }
  }
  return r;
}

bool isLoopbackHost(std::string_view host) {
  std::string_view name = host;
  if (name.starts_with('[')) {
    const auto close = name.find(']');
    if (close == std::string_view::npos) return false;
    const std::string_view rest = name.substr(close + 1);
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
    if (!isDecimalOctet(octet) || (i < 2 && dot == std::string_view::npos)) return false;
    if (i < 2) v.remove_prefix(dot + 1);
  }
  return true;
}

std::string answer(const AssetTable& table, const HttpRequest& request) {
  if (!isLoopbackHost(request.host)) {
    return reply(403, "Forbidden", "text/plain; charset=utf-8", "This server only answers loop-back host names.\n",
                 {}, true);
  }
  const bool head = request.method == "HEAD";
  if (request.method != "GET" && !head) {
    return reply(405, "Method Not Allowed", "text/plain; charset=utf-8", "Method not allowed\n", {}, true);
  }
  const Response r = respond(table, request.target);
  return reply(200, "OK", r.mime, r.body, r.policy, !head);
}

LoopbackServer::LoopbackServer(const AssetTable& table, int listener, std::uint16_t port, ServeLimits limits)
    : table_(table), listener_(listener), port_(port), limits_(limits) {}

std::unique_ptr<LoopbackServer> LoopbackServer::listen(const AssetTable& table, std::uint16_t port,
                                                       ServeLimits limits, std::string& error) {
  const int server = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (server < 0) {
    error = std::string("socket: ") + std::strerror(errno);
    return nullptr;
  }
  int yes = 1;
  ::setsockopt(server, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(port);
  if (::bind(server, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(server, 64) != 0) {
    error = "Could not listen on 127.0.0.1:" + std::to_string(port) + ": " + std::strerror(errno);
    ::close(server);
    return nullptr;
  }
  socklen_t len = sizeof addr;
  ::getsockname(server, reinterpret_cast<sockaddr*>(&addr), &len);
  return std::unique_ptr<LoopbackServer>(new LoopbackServer(table, server, ntohs(addr.sin_port), limits));
}

LoopbackServer::~LoopbackServer() {
  stop();
  ::close(listener_);
}

std::size_t LoopbackServer::openConnections() {
  std::lock_guard lock(m_);
  return open_.size();
}

void LoopbackServer::run() {
  for (;;) {
    const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    std::unique_lock lock(m_);
    if (stopping_) {
      if (fd >= 0) ::close(fd);
      return;
    }
    if (fd < 0) {
      if (errno != EINTR && errno != ECONNABORTED) std::cerr << "accept: " << std::strerror(errno) << "\n";
      continue;
    }
    if (open_.size() >= limits_.maxConnections) {
      lock.unlock();
      // A fresh socket's send buffer holds this small reply without waiting.
      const std::string busy = refusal(503, "Service Unavailable", "Too many open connections\n");
      ::send(fd, busy.data(), busy.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
      ::close(fd);
      continue;
    }
    open_.insert(fd);
    lock.unlock();
    std::thread([this, fd] {
      serve(fd);
      std::lock_guard done(m_);
      open_.erase(fd);
      ::close(fd);
      closed_.notify_all();
    }).detach();
  }
}

void LoopbackServer::stop() {
  std::unique_lock lock(m_);
  if (!stopping_) {
    stopping_ = true;
    ::shutdown(listener_, SHUT_RDWR);
  }
  for (const int fd : open_) ::shutdown(fd, SHUT_RDWR);
  closed_.wait(lock, [&] { return open_.empty(); });
}

void LoopbackServer::serve(int fd) {
  // A reply the client does not read must not hold the thread either.
  timeval tv{};
  tv.tv_sec = static_cast<time_t>(limits_.headTimeout.count() / 1000);
  tv.tv_usec = static_cast<suseconds_t>((limits_.headTimeout.count() % 1000) * 1000);
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);

  std::string buffer;
  char chunk[4096];
  // Reads more bytes before the deadline; false when the client went
  // away or the time ran out (then `late` is set).
  bool late = false;
  auto more = [&](Clock::time_point deadline) {
    if (!readable(fd, deadline)) {
      late = true;
      return false;
    }
    const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
    if (n <= 0) return false;
    buffer.append(chunk, std::size_t(n));
    return true;
  };
  for (;;) {
    const Clock::time_point deadline = Clock::now() + limits_.headTimeout;
    std::size_t headEnd;
    while ((headEnd = buffer.find("\r\n\r\n")) == std::string::npos) {
      if (buffer.size() > limits_.maxHead) {
        sendAll(fd, refusal(431, "Request Header Fields Too Large", "Request head too large\n"));
        return;
      }
      if (!more(deadline)) {
        if (late) sendAll(fd, refusal(408, "Request Timeout", "No complete request in time\n"));
        return;
      }
    }
    if (headEnd > limits_.maxHead) {
      sendAll(fd, refusal(431, "Request Header Fields Too Large", "Request head too large\n"));
      return;
    }
    const auto request = parseRequestHead(std::string_view(buffer).substr(0, headEnd + 2));
    buffer.erase(0, headEnd + 4);
    if (!request) {
      sendAll(fd, refusal(400, "Bad Request", "Bad request\n"));
      return;
    }
    if (request->transferEncoding) {
      sendAll(fd, refusal(501, "Not Implemented", "Transfer encodings are not accepted\n"));
      return;
    }
    // The body is no request of its own: read it and drop it.
    const std::uint64_t body = request->contentLength.value_or(0);
    if (body > limits_.maxBody) {
      sendAll(fd, refusal(413, "Content Too Large", "Request body too large\n"));
      return;
    }
    while (buffer.size() < body) {
      if (!more(deadline)) {
        if (late) sendAll(fd, refusal(408, "Request Timeout", "No complete request in time\n"));
        return;
      }
    }
    buffer.erase(0, std::size_t(body));
    if (!sendAll(fd, answer(table_, *request))) return;
  }
}

int serveLoopback(const AssetTable& table, std::uint16_t port) {
  std::string error;
  const auto server = LoopbackServer::listen(table, port, ServeLimits{}, error);
  if (!server) {
    std::cerr << error << "\n";
    return 1;
  }
  std::cout << "Serving Ondaleum Lab on http://127.0.0.1:" << server->port() << "/" << std::endl;
  server->run();
  return 0;
}

}  // namespace ondaleum::shell
