#include "core/flac_frames.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <tuple>
#include <vector>

#include "core/file_header.hpp"

namespace ondaleum::core {
namespace {

using Bytes = std::vector<std::uint8_t>;

std::uint8_t crc8(const Bytes& b, std::size_t from) {
  std::uint8_t c = 0;
  for (std::size_t i = from; i < b.size(); ++i) {
    c ^= b[i];
    for (int k = 0; k < 8; ++k) c = static_cast<std::uint8_t>(c & 0x80 ? (c << 1) ^ 7 : c << 1);
  }
  return c;
}
std::uint16_t crc16(const Bytes& b, std::size_t from) {
  std::uint16_t c = 0;
  for (std::size_t i = from; i < b.size(); ++i) {
    c ^= static_cast<std::uint16_t>(b[i] << 8);
    for (int k = 0; k < 8; ++k) c = static_cast<std::uint16_t>(c & 0x8000 ? (c << 1) ^ 0x8005 : c << 1);
  }
  return c;
}
void be(Bytes& b, std::uint64_t v, int bytes) {
  for (int i = bytes - 1; i >= 0; --i) b.push_back(std::uint8_t(v >> (8 * i)));
}
// A number coded as FLAC frame headers code it (UTF-8's scheme).
void utf8(Bytes& b, std::uint64_t v) {
  if (v < 0x80) return b.push_back(std::uint8_t(v));
  int extra = 1;
  while (v >= (std::uint64_t(1) << (6 * extra + 6 - extra))) ++extra;
  b.push_back(std::uint8_t((0xFF00 >> (extra + 1)) | (v >> (6 * extra))));
  for (int k = extra - 1; k >= 0; --k) b.push_back(std::uint8_t(0x80 | ((v >> (6 * k)) & 0x3F)));
}

// A mono 16-bit 48 kHz FLAC of verbatim frames of the given block sizes,
// numbered by frame (fixed) or by sample (variable).
struct Flac {
  Bytes bytes;
  std::vector<std::size_t> frameAt;
};
Flac flac(const std::vector<std::uint32_t>& blocks, bool variable, std::uint32_t padding = 0) {
  Flac f;
  Bytes& b = f.bytes;
  b = {'f', 'L', 'a', 'C', padding ? std::uint8_t(0) : std::uint8_t(0x80), 0, 0, 34};
  std::uint32_t lo = blocks[0], hi = blocks[0];
  std::uint64_t total = 0;
  for (const auto n : blocks) lo = std::min(lo, n), hi = std::max(hi, n), total += n;
  if (!variable) lo = hi;
  be(b, lo, 2), be(b, hi, 2), be(b, 0, 3), be(b, 0, 3);
  be(b, std::uint64_t(48000) << 44 | std::uint64_t(0) << 41 | std::uint64_t(15) << 36 | total, 8);
  b.insert(b.end(), 16, 0);  // MD5 unknown
  if (padding) {
    // Padding, then a last block of 10 bytes.
    b.push_back(0x01), be(b, padding, 3);
    b.insert(b.end(), padding, 0);
    b.push_back(0x81), be(b, 10, 3);
    b.insert(b.end(), 10, 0);
  }
  std::uint64_t sample = 0;
  for (std::size_t k = 0; k < blocks.size(); ++k) {
    const std::size_t at = b.size();
    f.frameAt.push_back(at);
    b.push_back(0xFF), b.push_back(variable ? 0xF9 : 0xF8);
    b.push_back(0x7A);  // explicit 16-bit block size, 48 kHz
    b.push_back(0x08);  // mono, 16-bit
    utf8(b, variable ? sample : k);
    be(b, blocks[k] - 1, 2);
    b.push_back(crc8(b, at));
    b.push_back(0x02);  // a verbatim subframe
    // Samples full of the sync code's bytes, so false headers abound in the data.
    for (std::uint32_t i = 0; i < blocks[k]; ++i) be(b, i % 3 ? 0xFFF8 : 0xF87A, 2);
    be(b, crc16(b, at), 2);
    sample += blocks[k];
  }
  return f;
}

FlacStream streamOf(const Bytes& b) { return readHeader(b, b.size()).flac; }

TEST(FlacFrames, EveryFrameFoundInTurnAndNothingInside) {
  for (const bool variable : {false, true}) {
    const std::vector<std::uint32_t> blocks =
        variable ? std::vector<std::uint32_t>{300, 1152, 17, 4096, 576, 900, 100} : std::vector<std::uint32_t>{1152, 1152, 1152, 1152, 1152, 700};
    const Flac f = flac(blocks, variable);
    const FlacStream s = streamOf(f.bytes);
    ASSERT_EQ(s.channels, 1u);
    EXPECT_EQ(s.rate, 48000u);
    EXPECT_EQ(s.bits, 16u);
    EXPECT_EQ(s.infoAt, 8u);
    EXPECT_EQ(s.framesAt, f.frameAt[0]);
    std::uint64_t sample = 0;
    // From any byte, the next frame start: never a cut inside a frame, and
    // the last frame (no later header to confirm it) is never a cut.
    for (std::size_t k = 0; k + 1 < blocks.size(); ++k) {
      for (const std::size_t from : {f.frameAt[k] - (k ? 1 : 0), f.frameAt[k] - 5}) {
        const FlacFrame got = findFlacFrame(std::span(f.bytes).subspan(from), from, s);
        EXPECT_EQ(got.at, f.frameAt[k]) << variable << " frame " << k << " from " << from;
        EXPECT_EQ(got.sample, sample);
        EXPECT_EQ(got.block, blocks[k]);
      }
      sample += blocks[k];
    }
    const std::size_t last = f.frameAt[blocks.size() - 2] + 1;
    EXPECT_EQ(findFlacFrame(std::span(f.bytes).subspan(last), last, s).block, 0u) << variable;
  }
}

TEST(FlacFrames, ADamagedFrameIsNoCut) {
  Flac f = flac({1152, 1152, 1152, 1152}, false);
  const FlacStream s = streamOf(f.bytes);
  // One sample of the second frame changed: its CRC-16 fails, the third is the first cut.
  f.bytes[f.frameAt[1] + 40] ^= 1;
  const std::size_t from = f.frameAt[1];
  EXPECT_EQ(findFlacFrame(std::span(f.bytes).subspan(from), from, s).at, f.frameAt[2]);
  // A header whose CRC-8 fails is no frame either.
  f.bytes[f.frameAt[2] + 4] ^= 1;
  EXPECT_EQ(findFlacFrame(std::span(f.bytes).subspan(from), from, s).block, 0u);
}

TEST(FlacFrames, AHeaderDisagreeingWithStreamInfoIsNoFrame) {
  const Flac f = flac({1152, 1152, 1152}, false);
  const FlacStream good = streamOf(f.bytes);
  ASSERT_EQ(findFlacFrame(f.bytes, 0, good).at, f.frameAt[0]);
  auto with = [&](auto change) {
    FlacStream s = good;
    change(s);
    return findFlacFrame(f.bytes, 0, s).block;
  };
  EXPECT_EQ(with([](FlacStream& s) { s.channels = 2; }), 0u);
  EXPECT_EQ(with([](FlacStream& s) { s.bits = 24; }), 0u);
  EXPECT_EQ(with([](FlacStream& s) { s.rate = 44100; }), 0u);
  EXPECT_EQ(with([](FlacStream& s) { s.minBlock = s.maxBlock = 1000; }), 0u) << "a block over the maximum";
  EXPECT_EQ(with([](FlacStream& s) { s.minBlock = 576; }), 0u) << "numbered frames of several block sizes";
}

TEST(FlacFrames, MetadataWalkedAcrossWindowsAndBehindATag) {
  const Flac f = flac({1152, 1152, 1152}, false, 70000);
  // The first 64 KiB hold STREAMINFO but not the block header after the padding.
  const Bytes head(f.bytes.begin(), f.bytes.begin() + 65536);
  const FlacStream s = streamOf(head);
  ASSERT_EQ(s.channels, 1u);
  EXPECT_EQ(s.framesAt, 0u);
  EXPECT_EQ(s.more, 42u + 4 + 70000);
  const FlacWalk on = walkFlacMetadata(std::span(f.bytes).subspan(s.more), s.more, s.more);
  EXPECT_EQ(on.framesAt, f.frameAt[0]);
  EXPECT_EQ(on.more, 0u);
  // A block header before the window is not read; one cut off by the window's end is read on from.
  EXPECT_EQ(walkFlacMetadata(std::span(f.bytes).subspan(100), 100, 42).framesAt, 0u);
  EXPECT_EQ(walkFlacMetadata(std::span(f.bytes).subspan(42, 10), 42, 42).more, 42u + 4 + 70000);
  EXPECT_EQ(walkFlacMetadata(std::span(f.bytes).subspan(42, 2), 42, 42).more, 0u) << "the file ends in a block header";

  Bytes tagged = {'I', 'D', '3', 4, 0, 0, 0, 0, 1, 0};  // a 128-byte tag
  tagged.insert(tagged.end(), 128, 0);
  const Flac g = flac({1152, 1152, 1152}, false);
  tagged.insert(tagged.end(), g.bytes.begin(), g.bytes.end());
  const FlacStream t = streamOf(tagged);
  EXPECT_EQ(t.infoAt, 138u + 8);
  EXPECT_EQ(t.framesAt, 138 + g.frameAt[0]);
  EXPECT_EQ(findFlacFrame(tagged, 0, t).at, 138 + g.frameAt[0]);
}

TEST(FlacFrames, AnEncodersFileOfOneFrame) {
  // Metadata of four blocks, then one frame of 2 400 samples: the last
  // frame (nothing after it to confirm it) is no place to cut.
  std::ifstream in(std::string(ONDALEUM_SOURCE_DIR) + "/tests/browser/fixtures/two-tones.flac", std::ios::binary);
  const Bytes b{std::istreambuf_iterator<char>(in), {}};
  const FlacStream s = streamOf(b);
  EXPECT_EQ(s.rate, 8000u);
  EXPECT_EQ(s.channels, 1u);
  EXPECT_EQ(s.bits, 16u);
  EXPECT_EQ(s.total, 2400u);
  EXPECT_EQ(s.minBlock, 4096u);
  ASSERT_EQ(s.framesAt, 8304u);
  EXPECT_EQ(findFlacFrame(std::span(b).subspan(s.framesAt), s.framesAt, s).block, 0u);
}

}  // namespace
}  // namespace ondaleum::core
