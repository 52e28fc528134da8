/*
 * Builds small WAV, FLAC and ID3-prefixed byte streams by hand and checks that rateOf reads their
 * sample rate. It must return 0 for MP3, truncated, oversized or random input. One test also
 * drives probeRate window by window, following each probe's `more` offset, and expects the same
 * rate as from the whole file. The helpers write fields little-endian, as RIFF does.
 */
#include "core/rate_of.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace ondaleum::core {
namespace {

using Bytes = std::vector<std::uint8_t>;

void put(Bytes& b, std::string_view s) {
  for (const char c : s) b.push_back(std::uint8_t(c));
}
void le32(Bytes& b, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(std::uint8_t(v >> (8 * i)));
}
// Writes the id, a 32-bit length and a body of `len` bytes of `fill`. An odd length gets one extra
// pad byte, which the length field does not count.
void chunk(Bytes& b, std::string_view id, std::size_t len, std::uint8_t fill = 0) {
  put(b, id);
  le32(b, std::uint32_t(len));
  b.insert(b.end(), len + (len & 1), fill);  // bodies are padded to even length
}
// A 16-byte PCM fmt body. Byte rate is rate·4 and block align is 4, for two 16-bit channels.
void fmt(Bytes& b, std::uint32_t rate) {
  put(b, "fmt ");
  le32(b, 16);
  for (std::uint8_t v : {1, 0, 2, 0}) b.push_back(v);  // PCM, 2 channels
  le32(b, rate);
  le32(b, rate * 4);
  for (std::uint8_t v : {4, 0, 16, 0}) b.push_back(v);
}
// The RIFF size field is left 0, and the tests still expect the rate to be found.
Bytes riff() {
  Bytes b;
  put(b, "RIFF");
  le32(b, 0);
  put(b, "WAVE");
  return b;
}
// A STREAMINFO block flagged as the last metadata block, holding a 20-bit rate split over three
// bytes. For example, 44100 = 0xAC44 is written as 0x0A, 0xC4, then 0x4 in the high nibble of the
// third byte.
Bytes flac(std::uint32_t rate) {
  Bytes b;
  b.reserve(64);
  put(b, "fLaC");
  const std::uint8_t block[] = {0x80, 0, 0, 34, 0x10, 0, 0x10, 0, 0, 0, 0, 0, 0, 0};
  b.insert(b.end(), block, block + sizeof block);  // header + block sizes + frame sizes
  b.push_back(std::uint8_t(rate >> 12));
  b.push_back(std::uint8_t(rate >> 4));
  b.push_back(std::uint8_t(((rate & 0xf) << 4) | 0x02));  // low bits: channels
  b.insert(b.end(), 20, 0);
  return b;
}
// ID3v2.4 header with the footer flag 0x10 and a syncsafe size of four 7-bit bytes. For example,
// 70000 = 4·16384 + 34·128 + 112 gives 0, 4, 34, 112. A footer adds 10 more bytes after the body.
Bytes id3(std::size_t size, bool footer) {
  Bytes b;
  put(b, "ID3");
  const std::uint8_t head[] = {4, 0, std::uint8_t(footer ? 0x10 : 0), std::uint8_t((size >> 21) & 0x7f),
                               std::uint8_t((size >> 14) & 0x7f), std::uint8_t((size >> 7) & 0x7f),
                               std::uint8_t(size & 0x7f)};
  b.insert(b.end(), head, head + 7);
  b.insert(b.end(), size, 0x41);
  if (footer) {
    put(b, "3DI");
    b.insert(b.end(), head, head + 7);
  }
  return b;
}
Bytes cat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Unknown chunks before fmt are stepped over, including the pad byte after the 3-byte LIST body. A
// file with no fmt chunk gives 0.
TEST(RateOf, WavSkipsChunksBeforeFmt) {
  Bytes b = riff();
  chunk(b, "JUNK", 28);
  chunk(b, "bext", 602);
  fmt(b, 44100);
  chunk(b, "data", 64);
  EXPECT_EQ(rateOf(b), 44100u);

  Bytes odd = riff();
  chunk(odd, "LIST", 3, 'f');  // padding byte after an odd body
  fmt(odd, 48000);
  EXPECT_EQ(rateOf(odd), 48000u);

  Bytes none = riff();
  chunk(none, "data", 100);
  EXPECT_EQ(rateOf(none), 0u);
}

// With 63 pad chunks fmt is the 64th chunk and is read. With 64 pad chunks it would be the 65th
// and is not.
TEST(RateOf, WavWalksAtMost64Chunks) {
  for (int before : {63, 64}) {
    Bytes b = riff();
    for (int i = 0; i < before; ++i) chunk(b, "pad ", 2);
    fmt(b, 96000);
    EXPECT_EQ(rateOf(b), before == 63 ? 96000u : 0u) << before;
  }
}

TEST(RateOf, FlacAloneOrBehindAnId3Tag) {
  EXPECT_EQ(rateOf(flac(44100)), 44100u);
  EXPECT_EQ(rateOf(cat(id3(300, false), flac(96000))), 96000u);
  EXPECT_EQ(rateOf(cat(id3(300, true), flac(88200))), 88200u);
  EXPECT_EQ(rateOf(cat(id3(70000, true), flac(192000))), 192000u);  // multi-byte syncsafe size
}

// Read window by window, as the page reads a file: each probe says where
// the header goes on, and the rate comes out as from the whole file.
TEST(RateOf, WindowsFindWhatTheWholeFileHolds) {
  // Probes at most 64 windows. Each probe reads a window starting at `at`, and the walk stops on a
  // rate or when no further offset is asked for.
  auto byWindows = [](const std::vector<std::uint8_t>& file, std::size_t window) {
    std::uint64_t at = 0;
    for (int i = 0; i < 64; ++i) {
      const std::size_t from = std::min<std::size_t>(at, file.size());
      const auto part = std::span(file).subspan(from, std::min(window, file.size() - from));
      const RateProbe p = probeRate(part, at);
      if (p.rate || !p.more) return p.rate;
      EXPECT_GT(p.more, at) << "a probe must move on";
      at = p.more;
    }
    return 0u;
  };
  std::vector<std::uint8_t> wav = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
  auto chunk = [&](const char* id, std::size_t len) {
    wav.insert(wav.end(), id, id + 4);
    for (int k = 0; k < 4; ++k) wav.push_back(std::uint8_t(len >> (8 * k)));
    wav.resize(wav.size() + len + (len & 1), 7);
  };
  // The odd JUNK length adds a pad byte, so fmt starts at 12 + 100010 + 70008 = 170030, beyond the
  // smaller windows.
  chunk("JUNK", 100001);
  chunk("bext", 70000);
  const std::size_t fmt = wav.size();
  chunk("fmt ", 16);
  std::fill(wav.begin() + fmt + 8, wav.end(), 0);
  wav[fmt + 12] = 0x44, wav[fmt + 13] = 0xac;  // 44100
  chunk("data", 4000);
  std::vector<std::uint8_t> flac(300000, 0);
  // 0x12·16384 + 0x27·128 + 0x6c = 300012 body bytes plus the 10-byte header.
  const std::uint8_t id3[] = {'I', 'D', '3', 4, 0, 0, 0, 0x12, 0x27, 0x6c};  // a tag of 300022 bytes
  std::copy(std::begin(id3), std::end(id3), flac.begin());
  // The three rate bytes encode 96000 = 0x17700.
  const std::uint8_t info[] = {'f', 'L', 'a', 'C', 0x80, 0, 0, 34, 16, 0, 16, 0, 0, 0, 0, 0, 0, 0, 0x17, 0x70, 0x02};
  flac.resize(300022);
  flac.insert(flac.end(), std::begin(info), std::end(info));
  flac.resize(flac.size() + 30, 0);
  for (const std::size_t window : {std::size_t(64), std::size_t(4096), std::size_t(65536), std::size_t(1) << 20}) {
    EXPECT_EQ(byWindows(wav, window), 44100u) << window;
    EXPECT_EQ(byWindows(flac, window), 96000u) << window;
    // A file cut 10 bytes into the fmt chunk, before its rate field, must give 0 at every window
    // size.
    EXPECT_EQ(byWindows(std::vector<std::uint8_t>(wav.begin(), wav.begin() + fmt + 10), window), 0u) << window;
  }
  EXPECT_EQ(rateOf(wav), 44100u);
  EXPECT_EQ(rateOf(flac), 96000u);
}

// An MP3 frame header, bare or behind an ID3 tag, is not read, so the rate stays unknown.
TEST(RateOf, Mp3IsUnknown) {
  Bytes frame = {0xFF, 0xFB, 0x90, 0x64};
  frame.insert(frame.end(), 413, 0);
  EXPECT_EQ(rateOf(frame), 0u);
  EXPECT_EQ(rateOf(cat(id3(100, false), frame)), 0u);
}

TEST(RateOf, TruncatedOrGarbageInputIsZero) {
  EXPECT_EQ(rateOf({}), 0u);
  // Every prefix is read from an exact-size copy, so an overread would show
  // under the sanitizers; a prefix only yields a rate once "fmt " is whole.
  Bytes wav = riff();
  chunk(wav, "JUNK", 28);
  const std::size_t fmtAt = wav.size();
  fmt(wav, 44100);
  for (std::size_t n = 0; n <= wav.size(); ++n) {
    const Bytes prefix(wav.begin(), wav.begin() + long(n));
    // fmtAt + 16 covers the chunk id, the length, the format, the channel count and the 4-byte
    // rate.
    EXPECT_EQ(rateOf(prefix), n >= fmtAt + 16 ? 44100u : 0u) << n;
  }
  const Bytes tagged = cat(id3(30, true), flac(44100));
  for (std::size_t n = 0; n <= tagged.size(); ++n) {
    const Bytes prefix(tagged.begin(), tagged.begin() + long(n));
    // The tag is 10 + 30 + 10 = 50 bytes, and 21 more cover "fLaC", the block header, 10 size
    // bytes and the three rate bytes.
    EXPECT_EQ(rateOf(prefix), n >= 50 + 21 ? 44100u : 0u) << n;
  }
  // A chunk length near 4 GiB must not wrap the walk around.
  Bytes huge = riff();
  put(huge, "JUNK");
  le32(huge, 0xFFFFFFFFu);
  fmt(huge, 44100);
  EXPECT_EQ(rateOf(huge), 0u);
  // A tag size pointing past the end.
  Bytes big = id3(0, false);
  // All four size bytes at 0x7f give the largest syncsafe size, far past the bytes present.
  big[6] = big[7] = big[8] = big[9] = 0x7f;
  big = cat(big, flac(44100));
  EXPECT_EQ(rateOf(big), 0u);
  Bytes noise(4096);
  // Pseudo-random bytes with no valid header must give 0.
  for (std::size_t i = 0; i < noise.size(); ++i) noise[i] = std::uint8_t(i * 2654435761u >> 13);
  EXPECT_EQ(rateOf(noise), 0u);
}

}  // namespace
}  // namespace ondaleum::core
