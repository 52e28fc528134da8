/*
 * Tests readHeader, which takes a file's first bytes and its total size and reports the sample
 * rate, the quantisation step, a problem text, whether the format was recognised, and where the
 * raw samples lie. Helpers build minimal WAV, FLAC and AIFF/AIFF-C headers byte by byte,
 * little-endian for WAV and big-endian for AIFF, so each case varies one field: format tag, bit
 * depth, announced versus held data, a cut prefix, or compression. Some cases pass the full file
 * size with only a prefix of its bytes, to check how announced lengths are treated when the rest
 * is unread.
 */
#include "core/file_header.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string_view>
#include <vector>

namespace ondaleum::core {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Appends each character's byte, with no terminator.
void put(Bytes& b, std::string_view s) {
  for (const char c : s) b.push_back(std::uint8_t(c));
}
// Appends the low `bytes` bytes of v, least significant first.
void le(Bytes& b, std::uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) b.push_back(std::uint8_t(v >> (8 * i)));
}

// A WAV of the given format tag and bits whose data chunk announces
// `announced` bytes and holds `held`.
Bytes wav(std::uint16_t format, std::uint16_t bits, std::uint32_t announced, std::uint32_t held, bool data = true) {
  Bytes b;
  put(b, "RIFF");
  le(b, 0, 4);
  put(b, "WAVE");
  put(b, "fmt ");
  // A 16-byte fmt body: format tag, one channel, 44100 Hz, byte rate, block align bits/8, and bits
  // per sample.
  le(b, 16, 4);
  le(b, format, 2);
  le(b, 1, 2);
  le(b, 44100, 4);
  le(b, 44100 * bits / 8, 4);
  le(b, bits / 8, 2);
  le(b, bits, 2);
  if (data) {
    put(b, "data");
    le(b, announced, 4);
    // held zero bytes follow regardless of announced, so both truncated and overlong data chunks
    // can be built.
    b.insert(b.end(), held, 0);
  }
  return b;
}

Bytes flac(int bits) {
  Bytes b;
  put(b, "fLaC");
  const std::uint8_t block[] = {0x80, 0, 0, 34, 0x10, 0, 0x10, 0, 0, 0, 0, 0, 0, 0};
  b.insert(b.end(), block, block + sizeof block);
  // The rate, ch and bps (bits − 1) are packed bitwise into the four bytes after the fixed block.
  // The tests expect 96000 Hz and the step that matches `bits`.
  const std::uint32_t rate = 96000, ch = 1, bps = bits - 1;
  b.push_back(std::uint8_t(rate >> 12));
  b.push_back(std::uint8_t(rate >> 4));
  b.push_back(std::uint8_t((rate & 0xf) << 4 | ch << 1 | bps >> 4));
  b.push_back(std::uint8_t((bps & 0xf) << 4));
  b.insert(b.end(), 20, 0);
  return b;
}

// step is the smallest sample increment: 2^−(bits−1) for integer PCM (2^−15 at 16 bits) and 0 for
// float.
TEST(FileHeader, RateStepAndProblems) {
  const Bytes whole16 = wav(1, 16, 100, 100), float32 = wav(3, 32, 8, 8), pcm24 = wav(1, 24, 6, 6);
  const Bytes cut = wav(1, 16, 1000, 100), noData = wav(1, 16, 0, 0, false), streamed = wav(1, 16, 0xFFFFFFFFu, 64);
  const Bytes big = wav(1, 16, 1 << 20, 1 << 20);
  struct Case {
    const char* what;
    Bytes head;
    std::uint64_t size;
    std::uint32_t rate;
    double step;
    std::string problem;
  };
  // 'cut' announces 1000 bytes but holds 100 and is flagged as truncated. The 64-byte prefix of
  // 'big', passed with its full size, reports no problem, and neither does an announced
  // 0xFFFFFFFF. Bytes that are not audio give rate 0 and no problem text.
  const Case cases[] = {
      {"16-bit WAV", whole16, whole16.size(), 44100, std::ldexp(1.0, -15), ""},
      {"24-bit WAV", pcm24, pcm24.size(), 44100, std::ldexp(1.0, -23), ""},
      {"float WAV", float32, float32.size(), 44100, 0, ""},
      {"truncated WAV", cut, cut.size(), 44100, std::ldexp(1.0, -15), kTruncatedFile},
      {"WAV without data", noData, noData.size(), 44100, std::ldexp(1.0, -15), kNoDataChunk},
      {"a WAV's first bytes only", Bytes(big.begin(), big.begin() + 64), big.size(), 44100, std::ldexp(1.0, -15), ""},
      {"length never written", streamed, streamed.size(), 44100, std::ldexp(1.0, -15), ""},
      {"24-bit FLAC", flac(24), 1000, 96000, std::ldexp(1.0, -23), ""},
      {"empty", {}, 0, 0, 0, kEmptyFile},
      {"not audio", Bytes(40, 'x'), 40, 0, 0, ""},
  };
  for (const Case& c : cases) {
    const FileHeader h = readHeader(c.head, c.size);
    EXPECT_EQ(h.rate, c.rate) << c.what;
    EXPECT_EQ(h.step, c.step) << c.what;
    EXPECT_EQ(h.problem, c.problem) << c.what;
  }
  EXPECT_FALSE(readHeader(Bytes(40, 'x'), 40).recognised);
  EXPECT_TRUE(readHeader(whole16, whole16.size()).recognised);
}

// Where the samples lie: at = 44 after a 24-byte "fmt " chunk at 12; the
// bytes are whole frames the file really holds.
TEST(FileHeader, WhereTheSamplesLie) {
  const Bytes whole16 = wav(1, 16, 100, 100), float32 = wav(3, 32, 8, 8), odd = wav(1, 16, 101, 101);
  const Bytes streamed = wav(1, 16, 0xFFFFFFFFu, 64), unwritten = wav(1, 16, 0, 64), cut = wav(1, 16, 1000, 100);
  const Bytes adpcm = wav(2, 4, 64, 64), big = wav(1, 16, 1 << 20, 1 << 20);
  Bytes trailing = whole16;
  put(trailing, "LIST");
  le(trailing, 4, 4);
  put(trailing, "INFO");
  struct Case {
    const char* what;
    Bytes head;
    std::uint64_t size;
    std::uint64_t bytes;  // 0: no samples to cut
  };
  // An odd trailing byte is dropped to leave whole 2-byte frames (101 → 100). A trailing chunk is
  // not counted. An announced 0xFFFFFFFF or 0 falls back to the 64 bytes held. A truncated file
  // counts what it holds, while a prefix with the full size keeps the announced 1 << 20. ADPCM
  // (tag 2) gives no samples to cut.
  const Case cases[] = {
      {"16-bit WAV", whole16, whole16.size(), 100},
      {"float WAV", float32, float32.size(), 8},
      {"an odd byte after the last frame", odd, odd.size(), 100},
      {"a chunk after the samples", trailing, trailing.size(), 100},
      {"length never written (0xFFFFFFFF)", streamed, streamed.size(), 64},
      {"length never written (0)", unwritten, unwritten.size(), 64},
      {"truncated: what the file holds", cut, cut.size(), 100},
      {"a WAV's first bytes only", Bytes(big.begin(), big.begin() + 64), big.size(), 1 << 20},
      {"\"fmt \" cut off in the bytes read", Bytes(big.begin(), big.begin() + 30), big.size(), 0},
      {"ADPCM comes in blocks", adpcm, adpcm.size(), 0},
  };
  for (const Case& c : cases) {
    const WaveSamples s = readHeader(c.head, c.size).samples;
    EXPECT_EQ(s.bytes, c.bytes) << c.what;
    // With no samples to cut, frameBytes must be 0 as well, and the layout fields go unchecked.
    if (c.bytes == 0) {
      EXPECT_EQ(s.frameBytes, 0u) << c.what;
      continue;
    }
    // fmtAt 12 follows "RIFF", the size field and "WAVE". fmtBytes 24 is the 8-byte chunk header
    // plus the 16-byte body. at 44 adds the data chunk's 8-byte header. c.head[32] is the low byte
    // of the block align.
    EXPECT_EQ(s.fmtAt, 12u) << c.what;
    EXPECT_EQ(s.fmtBytes, 24u) << c.what;
    EXPECT_EQ(s.at, 44u) << c.what;
    EXPECT_EQ(s.channels, 1u) << c.what;
    EXPECT_EQ(s.frameBytes, c.head[32]) << c.what;
  }
}

// Appends the low `bytes` bytes of v, most significant first.
void be(Bytes& b, std::uint64_t v, int bytes) {
  for (int i = bytes - 1; i >= 0; --i) b.push_back(std::uint8_t(v >> (8 * i)));
}

// An AIFF (or AIFF-C of the given compression) of stereo frames at
// 44.1 kHz whose COMM announces `frames` and whose SSND holds `held` bytes
// after an offset of 4.
Bytes aiff(std::uint16_t bits, std::uint32_t frames, std::uint32_t held, const char* compression = nullptr) {
  Bytes b;
  put(b, "FORM");
  be(b, 0, 4);
  put(b, compression ? "AIFC" : "AIFF");
  put(b, "COMM");
  be(b, compression ? 24 : 18, 4);
  // The COMM body is 2+4+2+10 = 18 bytes. AIFF-C adds a 4-byte compression type and a 2-byte empty
  // name, making 24.
  be(b, 2, 2), be(b, frames, 4), be(b, bits, 2);
  be(b, 0x400E, 2), be(b, 0xAC44000000000000ull, 8);  // 44 100 as an 80-bit float
  if (compression) put(b, compression), be(b, 0, 2);  // and an empty name, padded
  put(b, "SSND");
  // The SSND size covers the offset and block-size fields (8), the 4 skipped bytes that the offset
  // of 4 declares, and the held samples.
  be(b, 8 + 4 + held, 4);
  be(b, 4, 4), be(b, 0, 4), be(b, 0, 4);
  b.insert(b.end(), held, 0);
  return b;
}

// The samples start after 60 bytes of header (54 for plain AIFF) and 4 of offset.
TEST(FileHeader, WhereAnAiffsSamplesLie) {
  struct Case {
    const char* what;
    Bytes head;
    std::uint64_t bytes;  // 0: no samples to cut
    std::uint32_t format, bits;
    bool bigEndian;
    double step;
  };
  const Bytes whole = aiff(16, 25, 100);
  // 30 stereo 16-bit frames announce 120 bytes but only 99 are held, which cuts to 24 whole 4-byte
  // frames, 96 bytes. 20 frames announce 80 of the 100 held. 8-bit and sowt are not big-endian,
  // fl32 is format 3 with step 0, and ima4 and 12-bit give no samples, though 12-bit still reports
  // step 2^−11.
  const Case cases[] = {
      {"16-bit AIFF", whole, 100, 1, 16, true, std::ldexp(1.0, -15)},
      {"24-bit AIFF", aiff(24, 10, 60), 60, 1, 24, true, std::ldexp(1.0, -23)},
      {"8-bit AIFF (one byte: no order)", aiff(8, 10, 20), 20, 1, 8, false, std::ldexp(1.0, -7)},
      {"AIFF-C, NONE", aiff(16, 25, 100, "NONE"), 100, 1, 16, true, std::ldexp(1.0, -15)},
      {"AIFF-C, sowt (little-endian)", aiff(16, 25, 100, "sowt"), 100, 1, 16, false, std::ldexp(1.0, -15)},
      {"AIFF-C, fl32", aiff(32, 10, 80, "fl32"), 80, 3, 32, true, 0},
      {"AIFF-C, compressed", aiff(16, 25, 100, "ima4"), 0, 0, 0, false, 0},
      {"12-bit samples", aiff(12, 25, 100), 0, 0, 0, false, std::ldexp(1.0, -11)},
      {"fewer samples than announced: what the file holds", aiff(16, 30, 99), 96, 1, 16, true, std::ldexp(1.0, -15)},
      {"more samples than announced: what is announced", aiff(16, 20, 100), 80, 1, 16, true, std::ldexp(1.0, -15)},
      {"SSND beyond the bytes read", Bytes(whole.begin(), whole.begin() + 40), 0, 0, 0, false, std::ldexp(1.0, -15)},
  };
  for (const Case& c : cases) {
    // Only the SSND case starts with 'S'. It passes the whole file's size with a 40-byte prefix,
    // so SSND lies beyond the bytes read and no samples are located.
    const std::uint64_t size = c.what[0] == 'S' ? whole.size() : c.head.size();
    const FileHeader h = readHeader(c.head, size);
    EXPECT_TRUE(h.recognised) << c.what;
    EXPECT_EQ(h.rate, 44100u) << c.what;
    EXPECT_EQ(h.step, c.step) << c.what;
    EXPECT_EQ(h.problem, "") << c.what;
    const WaveSamples& s = h.samples;
    EXPECT_EQ(s.bytes, c.bytes) << c.what;
    if (c.bytes == 0) {
      EXPECT_EQ(s.frameBytes, 0u) << c.what;
      continue;
    }
    // Byte 11 is the last letter of the form type, 'C' for AIFC, which selects the start of 64 or
    // 58.
    const bool compressedForm = c.head[11] == 'C';
    EXPECT_EQ(s.at, compressedForm ? 64u : 58u) << c.what;
    // fmtBytes stays 0 for AIFF, and frameBytes is channels × bits/8.
    EXPECT_EQ(s.fmtBytes, 0u) << c.what;
    EXPECT_EQ(s.channels, 2u) << c.what;
    EXPECT_EQ(s.frameBytes, 2 * c.bits / 8) << c.what;
    EXPECT_EQ(s.format, c.format) << c.what;
    EXPECT_EQ(s.bits, c.bits) << c.what;
    EXPECT_EQ(s.bigEndian, c.bigEndian) << c.what;
  }
}

}  // namespace
}  // namespace ondaleum::core
