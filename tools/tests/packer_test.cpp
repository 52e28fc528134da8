/*
 * Tests the packer and the serving code run over one packed sample: that equal bytes share a blob,
 * that a page needs exactly one inline script, that unknown or climbing paths fall back to the
 * main page, that each page response gets a fresh style nonce listed in its policy, and that the
 * HTTP answer checks the Host and the method. Every test builds its table from `sample()` through
 * `viewOf` and keeps `view` alive beside the table it takes from it.
 */
#include <gtest/gtest.h>

#include "shell/http_server.hpp"
#include "shell/responder.hpp"
#include "shell/sha256.hpp"
#include "tools/packer.hpp"

using namespace ondaleum;

namespace {

// One external script (it has `src`, so it does not count) and one inline script, so `pack`
// accepts the page and its hash is that of `console.log(1)`; the style nonce placeholder is what
// the responder replaces.
const std::string kPage =
    "<!doctype html><style nonce=\"__ONDALEUM_STYLE_NONCE__\">p{}</style>"
    "<script src=\"/links.js\" defer></script><script>console.log(1)</script>";

// Six inputs, three of them with the same bytes, so four blobs result. The last string is built
// with an explicit length of 8 because it holds NUL bytes.
tools::PackResult sample() {
  return tools::pack({{"/index.html", kPage},
                      {"/guide.html", "<script>let g</script>"},
                      {"/assets/fonts/instrument-sans-400.woff2", "FONT"},
                      {"/assets/fonts/instrument-sans-500.woff2", "FONT"},
                      {"/assets/fonts/instrument-sans-600.woff2", "FONT"},
                      {"/core.wasm", std::string("\0asm\1\0\0\0", 8)}});
}

}  // namespace

TEST(Packer, RoundTripAndSharedBlob) {
  const auto packed = sample();
  ASSERT_EQ(packed.error, "");
  EXPECT_EQ(packed.table.blobs.size(), 4u) << "equal bytes are stored once";
  const auto view = tools::viewOf(packed.table);
  const auto table = view.table();
  const auto* a = table.find("/assets/fonts/instrument-sans-400.woff2");
  const auto* b = table.find("/assets/fonts/instrument-sans-600.woff2");
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->blob, b->blob);
  EXPECT_EQ(table.bytes(*b).value(), "FONT");
  EXPECT_EQ(table.bytes(*table.find("/core.wasm")).value(), std::string("\0asm\1\0\0\0", 8));
  // The hash covers only the text between the tags, not the tags themselves.
  EXPECT_EQ(table.find("/index.html")->scriptHash, shell::base64(shell::sha256("console.log(1)")));
  EXPECT_EQ(table.find("/core.wasm")->mime, "application/wasm");
}

TEST(Packer, PageNeedsExactlyOneInlineScript) {
  EXPECT_NE(tools::pack({{"/a.html", "<p>none</p>"}}).error, "");
  // Zero inline scripts and two inline scripts are both refused.
  EXPECT_NE(tools::pack({{"/a.html", "<script>1</script><script>2</script>"}}).error, "");
  // Tag names match in either case, and a script with `src` is passed over for the inline one.
  EXPECT_EQ(tools::inlineScript("<SCRIPT src=\"x.js\"></SCRIPT><script>ok</script>").value(), "ok");
}

TEST(Responder, UnknownAndTraversalPathsGetTheMainPage) {
  const auto packed = sample();
  const auto view = tools::viewOf(packed.table);
  const auto table = view.table();
  // Unknown paths, encoded or backslash dot-dot forms, a double slash, the root and a malformed
  // escape all fall back to the main page as HTML.
  for (const char* target : {"/nothing", "/../etc/passwd", "/%2e%2e/%2e%2e/etc/passwd", "/..%2f..%2fetc%2fpasswd",
                             "/..\\..\\etc\\passwd", "//etc/passwd", "/", "/bad%zz"}) {
    const auto r = shell::respond(table, target);
    EXPECT_EQ(r.servedPath, "/index.html") << target;
    EXPECT_EQ(r.mime, "text/html; charset=utf-8") << target;
  }
  // The query string is dropped before the lookup.
  EXPECT_EQ(shell::respond(table, "/guide.html?q=1").servedPath, "/guide.html");
}

TEST(Responder, FreshNonceReplacesPlaceholderAndMatchesPolicy) {
  const auto packed = sample();
  const auto view = tools::viewOf(packed.table);
  const auto r1 = shell::respond(view.table(), "/index.html");
  const auto r2 = shell::respond(view.table(), "/index.html");
  EXPECT_EQ(r1.body.find("__ONDALEUM_STYLE_NONCE__"), std::string::npos);
  // The nonce is read from just after `nonce="` to the next quote; the two calls must differ in
  // their policies, so each response draws a new one.
  const auto at = r1.body.find("nonce=\"") + 7;
  const std::string nonce = r1.body.substr(at, r1.body.find('"', at) - at);
  EXPECT_NE(r1.policy.find("'nonce-" + nonce + "'"), std::string::npos);
  EXPECT_NE(r1.policy, r2.policy);
  EXPECT_NE(r1.policy.find("'sha256-" + shell::base64(shell::sha256("console.log(1)")) + "'"), std::string::npos);
}

TEST(HttpAnswer, RefusesForeignHostServesLoopback) {
  const auto packed = sample();
  const auto view = tools::viewOf(packed.table);
  // A Host that is not loop-back gets 403 and none of the page; `localhost` gets 200 with a policy
  // header, and a POST gets 405.
  const auto evil = shell::answer(view.table(), {"GET", "/index.html", "evil.example"});
  EXPECT_TRUE(evil.starts_with("HTTP/1.1 403")) << evil;
  EXPECT_EQ(evil.find("console.log"), std::string::npos);
  const auto ok = shell::answer(view.table(), {"GET", "/index.html", "localhost"});
  EXPECT_TRUE(ok.starts_with("HTTP/1.1 200"));
  EXPECT_NE(ok.find("Content-Security-Policy: "), std::string::npos);
  EXPECT_TRUE(shell::answer(view.table(), {"POST", "/", "localhost"}).starts_with("HTTP/1.1 405"));
}
