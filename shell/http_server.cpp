#include "shell/http_server.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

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
                  std::string_view policy, bool withBody) {
  std::string out = "HTTP/1.1 " + std::to_string(status) + " " + std::string(reason) + "\r\n";
  out += "Content-Type: " + std::string(mime) + "\r\n";
  out += "Content-Length: " + std::to_string(body.size()) + "\r\n";
  if (!policy.empty()) out += "Content-Security-Policy: " + std::string(policy) + "\r\n";
  out += "Cache-Control: no-store\r\nX-Content-Type-Options: nosniff\r\n\r\n";
  if (withBody) out += body;
  return out;
}

void serveConnection(const AssetTable& table, int fd) {
  std::string buffer;
  char chunk[4096];
  for (;;) {
    std::size_t headEnd;
    while ((headEnd = buffer.find("\r\n\r\n")) == std::string::npos) {
      if (buffer.size() > 64 * 1024) { ::close(fd); return; }
      const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
      if (n <= 0) { ::close(fd); return; }
      buffer.append(chunk, std::size_t(n));
    }
    const auto request = parseRequestHead(std::string_view(buffer).substr(0, headEnd + 2));
    buffer.erase(0, headEnd + 4);
    const std::string out = request ? answer(table, *request)
                                    : reply(400, "Bad Request", "text/plain; charset=utf-8", "Bad request\n", {}, true);
    for (std::size_t sent = 0; sent < out.size();) {
      const ssize_t n = ::send(fd, out.data() + sent, out.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) { ::close(fd); return; }
      sent += std::size_t(n);
    }
    if (!request) { ::close(fd); return; }
  }
}

}  // namespace

std::optional<HttpRequest> parseRequestHead(std::string_view head) {
  const auto lineEnd = head.find("\r\n");
  if (lineEnd == std::string_view::npos) return std::nullopt;
  const std::string_view line = head.substr(0, lineEnd);
  const auto sp1 = line.find(' ');
  const auto sp2 = line.rfind(' ');
  if (sp1 == std::string_view::npos || sp2 == sp1) return std::nullopt;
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
    if (lower(trim(field.substr(0, colon))) == "host") {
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

int serveLoopback(const AssetTable& table, std::uint16_t port) {
  const int server = ::socket(AF_INET, SOCK_STREAM, 0);
  if (server < 0) { std::cerr << "socket: " << std::strerror(errno) << "\n"; return 1; }
  int yes = 1;
  ::setsockopt(server, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(port);
  if (::bind(server, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(server, 64) != 0) {
    std::cerr << "Could not listen on 127.0.0.1:" << port << ": " << std::strerror(errno) << "\n";
    ::close(server);
    return 1;
  }
  socklen_t len = sizeof addr;
  ::getsockname(server, reinterpret_cast<sockaddr*>(&addr), &len);
  std::cout << "Serving Ondaleum Lab on http://127.0.0.1:" << ntohs(addr.sin_port) << "/" << std::endl;
  for (;;) {
    const int fd = ::accept(server, nullptr, nullptr);
    if (fd < 0) {
      if (errno == EINTR) continue;
      std::cerr << "accept: " << std::strerror(errno) << "\n";
      continue;
    }
    std::thread([&table, fd] { serveConnection(table, fd); }).detach();
  }
}

}  // namespace ondaleum::shell
