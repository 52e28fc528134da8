/*
 * Pins the exact Content-Security-Policy text built from an inline-script hash and a style nonce.
 * Checks that both are left out when empty, that freshNonce yields distinct 24-character values,
 * and the count, order and names of the shell's extensions.
 */
#include <gtest/gtest.h>

#include <set>

#include "shell/app_context.hpp"
#include "shell/policy.hpp"
#include "shell/sha256.hpp"

using namespace ondaleum::shell;

TEST(Policy, ExactTextWithScriptHashAndNonce) {
  // The hash is the base64 of the SHA-256 digest of the script text; it appears in script-src as
  // 'sha256-…', while the nonce goes into style-src.
  const std::string hash = base64(sha256("console.log(1)"));
  EXPECT_EQ(hash, "CihokcEcBW4atb/CW/XWsvWwbTjqwQlE9nj9ii5ww5M=");
  EXPECT_EQ(contentSecurityPolicy(hash, "N0nce"),
            "default-src 'self'; script-src 'self' 'unsafe-inline' blob: 'wasm-unsafe-eval' "
            "'sha256-CihokcEcBW4atb/CW/XWsvWwbTjqwQlE9nj9ii5ww5M='; style-src 'self' 'unsafe-inline' 'nonce-N0nce'; "
            "img-src 'self' data: blob:; font-src 'self'; connect-src 'self' ipc:; worker-src 'self' blob:; "
            "media-src 'self' blob:; object-src 'none'; base-uri 'self'; form-action 'none'; frame-ancestors 'none'");
}

TEST(Policy, ResourcesWithoutInlineScriptGetNoHashOrNonce) {
  // With an empty hash and an empty nonce, neither source entry may appear at all, not even with
  // an empty value.
  const std::string p = contentSecurityPolicy({}, {});
  EXPECT_EQ(p.find("sha256-"), std::string::npos);
  EXPECT_EQ(p.find("nonce-"), std::string::npos);
}

TEST(Policy, NoncesAreFresh) {
  std::set<std::string> seen;
  for (int i = 0; i < 50; ++i) seen.insert(freshNonce());
  // Fifty calls that fill a set to 50 mean no value repeated.
  EXPECT_EQ(seen.size(), 50u);
  EXPECT_EQ(freshNonce().size(), 24u);
}

TEST(Extensions, OpenerThenNavigationGuard) {
  const auto ext = shellExtensions();
  // Exactly two extensions, opener first; its script must mention the open_url command that the
  // window's message handler accepts.
  ASSERT_EQ(ext.size(), 2u);
  EXPECT_EQ(ext[0].name, "opener");
  EXPECT_NE(ext[0].initScript.find("open_url"), std::string_view::npos);
  EXPECT_EQ(ext[1].name, "external-links");
}
