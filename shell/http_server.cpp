#include "shell/http_server.hpp"

#include <arpa/inet.h>
#include <glib-unix.h>
#include <glib.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iostream>

namespace ondaleum::shell {

// One client's socket, what it sent that is not answered yet and the answer
// being written. Its GLib source is ready when its socket is, or when its
// deadline passes.
struct LoopbackServer::Connection {
  enum class Phase { Waiting, Body, Replying, Closing };
  LoopbackServer* server = nullptr;
  int fd = -1;
  GSource* source = nullptr;
  gpointer tag = nullptr;
  Phase phase = Phase::Waiting;
  std::string in;   // received bytes not yet consumed (at most a head and a read)
  std::string head;  // the answer being written: its head, then its body
  std::shared_ptr<const std::string> body;
  std::size_t sent = 0;
  std::uint64_t bodyLeft = 0;
  HttpRequest pending;  // the request whose body is being dropped
  bool closeAfter = false;
  bool peerDone = false;  // the client sent its last byte
  gint64 waitingSince = 0;
  gint64 deadline = 0;
};

namespace {

using Connection = LoopbackServer::Connection;
using Phase = Connection::Phase;

constexpr std::size_t kReadChunk = 16 * 1024;
constexpr gint64 kLingerUs = 2'000'000;  // reading what a refused client still sends before closing
constexpr guint kAcceptPauseMs = 100;

gint64 micros(std::chrono::milliseconds ms) { return gint64(ms.count()) * 1000; }

struct ConnectionSource {
  GSource base;  // first: GLib allocates the struct and hands back this pointer
  Connection* connection;
};

}  // namespace

// The steps of one connection; a friend, so the server's bookkeeping stays
// private. Each returns false once the connection is gone.
struct ConnectionEvents {
  static void watch(Connection* c, GIOCondition what, gint64 deadline) {
    g_source_modify_unix_fd(c->source, c->tag, what);
    c->deadline = deadline;
    g_source_set_ready_time(c->source, deadline);
  }

  static void waitForRequest(Connection* c) {
    c->phase = Phase::Waiting;
    c->waitingSince = g_get_monotonic_time();
    watch(c, G_IO_IN, c->waitingSince + micros(c->server->limits_.headTimeout));
  }

  static bool startReply(Connection* c, std::string head, std::shared_ptr<const std::string> body, bool close) {
    c->head = std::move(head);
    c->body = std::move(body);
    c->sent = 0;
    c->closeAfter = close;
    c->phase = Phase::Replying;
    watch(c, G_IO_OUT, g_get_monotonic_time() + micros(c->server->limits_.replyTimeout));
    return write(c);
  }

  static bool refuse(Connection* c, int status, std::string_view reason, std::string_view body) {
    c->in.clear();
    return startReply(c, refusal(status, reason, body), nullptr, true);
  }

  // After a closing answer, shuts our side and reads (and drops) what the
  // client still sends for a moment, so unread bytes do not turn the close
  // into a reset that could destroy the answer in flight.
  static void finishReply(Connection* c) {
    std::string().swap(c->head);
    c->body.reset();
    if (c->closeAfter) {
      ::shutdown(c->fd, SHUT_WR);
      c->phase = Phase::Closing;
      watch(c, G_IO_IN, g_get_monotonic_time() + kLingerUs);
    } else {
      waitForRequest(c);
    }
  }

  static bool write(Connection* c) {
    const std::size_t total = c->head.size() + (c->body ? c->body->size() : 0);
    while (c->sent < total) {
      const bool inHead = c->sent < c->head.size();
      const std::string& part = inHead ? c->head : *c->body;
      const std::size_t at = inHead ? c->sent : c->sent - c->head.size();
      const ssize_t n = ::send(c->fd, part.data() + at, part.size() - at, MSG_NOSIGNAL | MSG_DONTWAIT);
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return true;
      if (n <= 0) {
        c->server->drop(c);
        return false;
      }
      c->sent += std::size_t(n);
    }
    finishReply(c);
    return true;
  }

  static bool read(Connection* c) {
    char chunk[kReadChunk];
    for (int reads = 0; reads < 4; ++reads) {
      const ssize_t n = ::recv(c->fd, chunk, sizeof chunk, MSG_DONTWAIT);
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) break;
      if (n <= 0) {
        c->peerDone = true;
        break;
      }
      if (c->phase != Phase::Closing) c->in.append(chunk, std::size_t(n));
      if (c->in.size() > c->server->limits_.maxHead + kReadChunk) break;  // process() refuses it
    }
    if (c->phase != Phase::Closing) return process(c);
    if (!c->peerDone) return true;
    c->server->drop(c);
    return false;
  }

  // Answers every whole request received, one at a time.
  static bool process(Connection* c) {
    const ServeLimits& limits = c->server->limits_;
    std::string& in = c->in;
    while (c->phase == Phase::Waiting || c->phase == Phase::Body) {
      if (c->phase == Phase::Body) {
        const auto take = std::size_t(std::min<std::uint64_t>(c->bodyLeft, in.size()));
        in.erase(0, take);
        c->bodyLeft -= take;
        if (c->bodyLeft > 0) break;
        HttpAnswer a = answerParts(c->server->table_, c->pending, &c->server->bodies_);
        auto body = a.shared ? std::move(a.shared)
                             : a.body.empty() ? nullptr : std::make_shared<const std::string>(std::move(a.body));
        if (!startReply(c, std::move(a.head), std::move(body), c->pending.close)) return false;
        continue;
      }
      // Empty lines before a request line are tolerated, as clients send
      // them after a body.
      const auto start = in.find_first_not_of("\r\n");
      in.erase(0, start == std::string::npos ? in.size() : start);
      const auto headEnd = in.find("\r\n\r\n");
      if (headEnd == std::string::npos ? in.size() > limits.maxHead : headEnd > limits.maxHead) {
        return refuse(c, 431, "Request Header Fields Too Large", "Request head too large\n");
      }
      if (headEnd == std::string::npos) break;
      const HeadParse parsed = parseHead(std::string_view(in).substr(0, headEnd + 2));
      in.erase(0, headEnd + 4);
      if (!parsed.request) {
        return parsed.error == HeadError::Version
                   ? refuse(c, 505, "HTTP Version Not Supported", "Only HTTP/1.0 and HTTP/1.1 are served\n")
                   : refuse(c, 400, "Bad Request", "Bad request\n");
      }
      if (parsed.request->transferEncoding) {
        return refuse(c, 501, "Not Implemented", "Transfer encodings are not accepted\n");
      }
      // The body is no request of its own: read it and drop it.
      const std::uint64_t body = parsed.request->contentLength.value_or(0);
      if (body > limits.maxBody) return refuse(c, 413, "Content Too Large", "Request body too large\n");
      c->pending = *parsed.request;
      c->bodyLeft = body;
      c->phase = Phase::Body;
    }
    if (c->peerDone && (c->phase == Phase::Waiting || c->phase == Phase::Body)) {
      c->server->drop(c);
      return false;
    }
    return true;
  }

  static void timeout(Connection* c) {
    const bool partial = c->phase == Phase::Body || (c->phase == Phase::Waiting && !c->in.empty());
    if (partial) {
      refuse(c, 408, "Request Timeout", "No complete request in time\n");
    } else {
      c->server->drop(c);  // idle, a reply nobody takes, or the end of a linger
    }
  }

  static gboolean dispatch(GSource* source, GSourceFunc, gpointer) {
    Connection* c = reinterpret_cast<ConnectionSource*>(source)->connection;
    const GIOCondition ready = g_source_query_unix_fd(source, c->tag);
    if ((ready & G_IO_ERR) || (c->phase == Phase::Replying && (ready & G_IO_HUP))) {
      c->server->drop(c);
      return G_SOURCE_CONTINUE;
    }
    if (c->phase == Phase::Replying && (ready & G_IO_OUT)) {
      // A finished answer may leave a pipelined request already received.
      if (!write(c) || (c->phase == Phase::Waiting && !process(c))) return G_SOURCE_CONTINUE;
    } else if (c->phase != Phase::Replying && (ready & (G_IO_IN | G_IO_HUP))) {
      if (!read(c)) return G_SOURCE_CONTINUE;
    }
    if (g_get_monotonic_time() >= c->deadline) timeout(c);
    return G_SOURCE_CONTINUE;
  }
};

namespace {
GSourceFuncs kConnectionFuncs = {nullptr, nullptr, ConnectionEvents::dispatch, nullptr,
                                 nullptr, nullptr};
}  // namespace

LoopbackServer::LoopbackServer(const AssetTable& table, int listener, std::uint16_t port, ServeLimits limits)
    : table_(table), listener_(listener), port_(port), limits_(limits), context_(g_main_context_new()),
      loop_(g_main_loop_new(context_, FALSE)) {
  attachListener();
}

void LoopbackServer::attachListener() {
  listenSource_ = g_unix_fd_source_new(listener_, G_IO_IN);
  GUnixFDSourceFunc ready = [](gint, GIOCondition, gpointer self) -> gboolean {
    static_cast<LoopbackServer*>(self)->acceptAll();
    return G_SOURCE_CONTINUE;
  };
  g_source_set_callback(listenSource_, G_SOURCE_FUNC(ready), this, nullptr);
  g_source_attach(listenSource_, context_);
}

std::unique_ptr<LoopbackServer> LoopbackServer::listen(const AssetTable& table, std::uint16_t port,
                                                       ServeLimits limits, std::string& error) {
  const int server = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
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
  if (::bind(server, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(server, SOMAXCONN) != 0) {
    error = "Could not listen on 127.0.0.1:" + std::to_string(port) + ": " + std::strerror(errno);
    ::close(server);
    return nullptr;
  }
  socklen_t len = sizeof addr;
  ::getsockname(server, reinterpret_cast<sockaddr*>(&addr), &len);
  return std::unique_ptr<LoopbackServer>(new LoopbackServer(table, server, ntohs(addr.sin_port), limits));
}

LoopbackServer::~LoopbackServer() {
  while (!connections_.empty()) drop(connections_.begin()->second.get());
  if (listenSource_) {
    g_source_destroy(listenSource_);
    g_source_unref(listenSource_);
  }
  ::close(listener_);
  g_main_loop_unref(loop_);
  g_main_context_unref(context_);
}

void LoopbackServer::run() {
  g_main_context_push_thread_default(context_);
  g_main_loop_run(loop_);
  g_main_context_pop_thread_default(context_);
}

void LoopbackServer::stop() {
  // Quitting from a source of the loop itself works whether or not run()
  // has started yet.
  GSource* quit = g_idle_source_new();
  g_source_set_callback(
      quit, +[](gpointer loop) { g_main_loop_quit(static_cast<GMainLoop*>(loop)); return G_SOURCE_REMOVE; }, loop_,
      nullptr);
  g_source_attach(quit, context_);
  g_source_unref(quit);
}

void LoopbackServer::acceptAll() {
  for (;;) {
    const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      if ((errno == EMFILE || errno == ENFILE) && evictOneWaiting()) continue;
      if (errno != EAGAIN && errno != EWOULDBLOCK) {
        // Out of descriptors with every connection mid-answer: listen again
        // shortly instead of spinning on a backlog that cannot be taken.
        g_source_destroy(listenSource_);
        g_source_unref(listenSource_);
        listenSource_ = nullptr;
        GSource* later = g_timeout_source_new(kAcceptPauseMs);
        g_source_set_callback(
            later,
            +[](gpointer self) -> gboolean {
              static_cast<LoopbackServer*>(self)->attachListener();
              return G_SOURCE_REMOVE;
            },
            this, nullptr);
        g_source_attach(later, context_);
        g_source_unref(later);
      }
      return;
    }
    if (connections_.size() >= limits_.maxConnections && !evictOneWaiting()) {
      // A fresh socket's send buffer holds this small reply without waiting.
      const std::string busy = refusal(503, "Service Unavailable", "Too many open connections\n");
      ::send(fd, busy.data(), busy.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
      ::close(fd);
      continue;
    }
    auto owned = std::make_unique<Connection>();
    Connection* c = owned.get();
    c->server = this;
    c->fd = fd;
    c->source = g_source_new(&kConnectionFuncs, sizeof(ConnectionSource));
    reinterpret_cast<ConnectionSource*>(c->source)->connection = c;
    c->tag = g_source_add_unix_fd(c->source, fd, G_IO_IN);
    g_source_attach(c->source, context_);
    connections_[fd] = std::move(owned);
    open_.store(connections_.size());
    ConnectionEvents::waitForRequest(c);
  }
}

bool LoopbackServer::evictOneWaiting() {
  // A connection that is only lingering goes first, then the one that has
  // waited longest for its request: an idle or dribbling client is the
  // cheapest to lose, and a fresh client is likely a real one.
  Connection* victim = nullptr;
  for (const auto& [fd, owned] : connections_) {
    Connection* c = owned.get();
    if (c->phase == Phase::Closing) {
      victim = c;
      break;
    }
    if ((c->phase == Phase::Waiting || c->phase == Phase::Body) &&
        (!victim || c->waitingSince < victim->waitingSince)) {
      victim = c;
    }
  }
  if (!victim) return false;
  drop(victim);
  return true;
}

void LoopbackServer::drop(Connection* c) {
  g_source_destroy(c->source);
  g_source_unref(c->source);
  ::close(c->fd);
  connections_.erase(c->fd);  // frees c
  open_.store(connections_.size());
}

int serveLoopback(const AssetTable& table, std::uint16_t port) {
  // Idle connections cost a descriptor each: take every one the system
  // allows, and keep some for the process itself.
  ServeLimits limits;
  rlimit files{};
  if (::getrlimit(RLIMIT_NOFILE, &files) == 0) {
    files.rlim_cur = files.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &files);
    ::getrlimit(RLIMIT_NOFILE, &files);
    if (files.rlim_cur != RLIM_INFINITY) {
      limits.maxConnections = std::min<std::size_t>(limits.maxConnections, std::max<rlim_t>(files.rlim_cur, 128) - 64);
    }
  }
  std::string error;
  const auto server = LoopbackServer::listen(table, port, limits, error);
  if (!server) {
    std::cerr << error << "\n";
    return 1;
  }
  std::cout << "Serving Ondaleum Lab on http://127.0.0.1:" << server->port() << "/" << std::endl;
  server->run();
  return 0;
}

}  // namespace ondaleum::shell
