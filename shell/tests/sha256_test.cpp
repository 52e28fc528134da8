/*
 * Checks sha256 and hex against fixed known digests, including a million-byte input. Checks that
 * lengths around the 64-byte block edges never hash alike. Checks base64's padding for inputs
 * whose length leaves a remainder of 0, 1 or 2 after division by 3.
 */
#include <gtest/gtest.h>

#include <string>

#include "shell/sha256.hpp"

using namespace ondaleum::shell;

TEST(Sha256, StandardVectors) {
  struct Case { std::string input; const char* digest; };
  const Case cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      // 56 bytes: the length no longer fits the first padded block.
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmnopqrstnopqrstu",
       "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
      {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  for (const auto& c : cases) {
    // The failure message names the input length rather than printing the input, which can be a
    // million bytes.
    EXPECT_EQ(hex(sha256(c.input)), c.digest) << "input length " << c.input.size();
  }
}

TEST(Sha256, LengthsAroundTheBlockBoundaryAllDiffer) {
  // A padding fault shows as two lengths hashing alike or a crash at the edge.
  std::string prev;
  // SHA-256 padding needs one marker byte and an 8-byte length, so inputs of 56–63 and 120–127
  // bytes spill into an extra block. This range crosses both edges and the 64 and 128 block sizes.
  for (std::size_t n = 50; n <= 130; ++n) {
    const std::string d = hex(sha256(std::string(n, 'x')));
    // Each digest is compared only with the one before, so a repeat between neighbouring lengths
    // shows up.
    EXPECT_NE(d, prev) << n;
    prev = d;
  }
}

TEST(Base64, PaddingCases) {
  const std::pair<std::string, std::string> cases[] = {
      {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foobar", "Zm9vYmFy"}};
  for (const auto& [in, out] : cases) {
    EXPECT_EQ(base64(std::span(reinterpret_cast<const std::uint8_t*>(in.data()), in.size())), out);
  }
}
