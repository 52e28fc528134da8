/*
 * Tests the request checks the loop-back server relies on. isLoopbackHost accepts localhost in any
 * case, 127.x.y.z and [::1], each with an optional numeric port, and refuses other names, suffix
 * tricks and bad ports. parseRequestHead must return method, target and host, and must refuse a
 * missing version or method and a repeated Host header. requestPath drops query and fragment and
 * decodes escapes without resolving "..".
 */
#include <gtest/gtest.h>

#include "shell/http_server.hpp"
#include "shell/responder.hpp"

using namespace ondaleum::shell;

TEST(LoopbackHost, Names) {
  const std::pair<const char*, bool> cases[] = {
      {"localhost", true},       {"localhost:8377", true},  {"LOCALHOST", true},     {"127.0.0.1", true},
      {"127.0.0.1:9", true},     {"127.1.2.3", true},       {"[::1]", true},         {"[::1]:8377", true},
      {"", false},               {"evil.example", false},   {"localhost.evil.example", false},
      {"127.0.0.1.evil.example", false}, {"127.0.0.256", false}, {"10.0.0.1", false}, {"[::2]", false},
      {"localhost:80x", false},  {"[::1]x", false},        {"[::1]:80x", false},    {"[::1]:\xd1", false},
  };
  for (const auto& [host, ok] : cases) EXPECT_EQ(isLoopbackHost(host), ok) << host;
}

TEST(RequestHead, ParsesHostAndRejectsAmbiguity) {
  auto r = parseRequestHead("GET /guide.html HTTP/1.1\r\nHost: localhost:1\r\nAccept: */*\r\n");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->method, "GET");
  EXPECT_EQ(r->target, "/guide.html");
  EXPECT_EQ(r->host, "localhost:1");
  EXPECT_FALSE(parseRequestHead("GET /\r\n"));
  // Two Host headers are refused rather than one being picked.
  EXPECT_FALSE(parseRequestHead("GET / HTTP/1.1\r\nHost: localhost\r\nHost: evil.example\r\n"));
  EXPECT_FALSE(parseRequestHead("garbage\r\n"));
  EXPECT_FALSE(parseRequestHead(" / HTTP/1.1\r\nHost: localhost\r\n"));  // no method
}

TEST(RequestPath, DecodesAndDropsQuery) {
  EXPECT_EQ(requestPath("/guide.html?x=1#y"), "/guide.html");
  // ".." survives decoding; requestPath only decodes, and the exact lookup in resolve decides what
  // the path names.
  EXPECT_EQ(requestPath("/%2e%2e/etc/passwd"), "/../etc/passwd");
  EXPECT_EQ(requestPath("/bad%zz"), "");
  // A '%' followed by fewer than two hex digits makes the whole path empty.
  EXPECT_EQ(requestPath("/cut%2"), "");
}
