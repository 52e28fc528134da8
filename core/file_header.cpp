#include "core/file_header.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "core/rate_of.hpp"

namespace ondaleum::core {

namespace {

bool tagAt(std::span<const std::uint8_t> b, std::uint64_t at, const char (&tag)[5]) {
  return at <= b.size() && b.size() - at >= 4 && std::memcmp(b.data() + at, tag, 4) == 0;
}

std::uint32_t le16(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::uint32_t>(b[at]) | static_cast<std::uint32_t>(b[at + 1]) << 8;
}

std::uint32_t le32(std::span<const std::uint8_t> b, std::size_t at) {
  return le16(b, at) | le16(b, at + 2) << 16;
}

// Integer PCM of `bits` bits: one step is 2^-(bits − 1) of full scale.
double pcmStep(std::uint32_t bits) { return bits >= 8 && bits <= 32 ? std::ldexp(1.0, -static_cast<int>(bits - 1)) : 0; }

void readWave(std::span<const std::uint8_t> b, std::uint64_t fileSize, FileHeader& out) {
  const std::size_t n = b.size();
  std::uint64_t at = 12;
  bool data = false;
  WaveSamples s;
  // Chunks: id (4), body length (4, little-endian), body padded to even length.
  for (int chunk = 0; chunk < 64 && at + 8 <= n; ++chunk) {
    const auto pos = static_cast<std::size_t>(at);
    const std::uint32_t len = le32(b, pos + 4);
    if (tagAt(b, pos, "fmt ") && pos + 24 <= n) {
      // Body: format tag (2), channels (2), rate (4), bytes/s (4), block (2), bits (2);
      // the extensible form names its real format in the first 2 bytes of a GUID at body + 24.
      std::uint32_t format = le16(b, pos + 8);
      if (format == 0xFFFE && len >= 40 && pos + 34 <= n) format = le16(b, pos + 32);
      if (format == 1) out.step = pcmStep(le16(b, pos + 22));
      const std::uint32_t channels = le16(b, pos + 10), frame = le16(b, pos + 20), bits = le16(b, pos + 22);
      // Only frames of whole samples in the order the channels are named can
      // be cut anywhere between two frames (compressed formats come in blocks).
      if ((format == 1 || format == 3) && channels >= 1 && channels <= 32 && bits >= 8 &&
          frame == channels * ((bits + 7) / 8) && pos + 8 + std::uint64_t(len) <= n) {
        s.fmtAt = at;
        s.fmtBytes = 8 + std::uint64_t(len);
        s.frameBytes = frame;
        s.channels = channels;
      }
    } else if (tagAt(b, pos, "data")) {
      data = true;
      // 0 and 0xFFFFFFFF are what streaming writers leave when they never
      // learnt the length: the samples run to the end of the file.
      const bool known = len != 0 && len != 0xFFFFFFFFu;
      if (known && at + 8 + len > fileSize) out.problem = kTruncatedFile;
      if (s.frameBytes > 0 && at + 8 <= fileSize) {
        const std::uint64_t held = fileSize - (at + 8);
        s.at = at + 8;
        s.bytes = (known && len < held ? len : held) / s.frameBytes * s.frameBytes;
        out.samples = s;
      }
      return;
    }
    at += 8 + static_cast<std::uint64_t>(len) + (len & 1u);
  }
  // Only a walk that reached the end of the whole file knows there is no data.
  if (!data && at + 8 > fileSize && fileSize <= n) out.problem = kNoDataChunk;
}

std::uint32_t be16(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::uint32_t>(b[at]) << 8 | b[at + 1];
}

std::uint32_t be32(std::span<const std::uint8_t> b, std::size_t at) { return be16(b, at) << 16 | be16(b, at + 2); }

// An 80-bit extended float (AIFF's rate), as an integer when it is one of
// 1 Hz to 1 MHz; else 0.
std::uint32_t extendedRate(std::span<const std::uint8_t> b, std::size_t at) {
  const int exponent = static_cast<int>(be16(b, at) & 0x7fffu) - 16383 - 63;
  const double mantissa = std::ldexp(static_cast<double>(be32(b, at + 2)), 32) + be32(b, at + 6);
  const double rate = (b[at] & 0x80) != 0 ? -1 : std::ldexp(mantissa, exponent);
  return rate >= 1 && rate <= 1e6 && rate == std::floor(rate) ? static_cast<std::uint32_t>(rate) : 0;
}

void readAiff(std::span<const std::uint8_t> b, std::uint64_t fileSize, FileHeader& out) {
  const std::size_t n = b.size();
  const bool compressedForm = tagAt(b, 8, "AIFC");
  std::uint64_t at = 12;
  std::uint64_t frames = 0;
  WaveSamples s;
  // Chunks: id (4), body length (4, big-endian), body padded to even length.
  for (int chunk = 0; chunk < 64 && at + 8 <= n; ++chunk) {
    const auto pos = static_cast<std::size_t>(at);
    const std::uint32_t len = be32(b, pos + 4);
    if (tagAt(b, pos, "COMM") && len >= 18 && pos + 26 <= n) {
      // Body: channels (2), frames (4), bits (2), rate (10); AIFF-C adds the compression's id (4).
      const std::uint32_t channels = be16(b, pos + 8), bits = be16(b, pos + 14);
      frames = be32(b, pos + 10);
      out.rate = extendedRate(b, pos + 16);
      std::uint32_t format = 1;
      bool bigEndian = true;
      if (compressedForm) {
        if (len < 22 || pos + 30 > n) return;
        if (tagAt(b, pos + 26, "sowt")) {
          bigEndian = false;
        } else if (tagAt(b, pos + 26, "fl32") || tagAt(b, pos + 26, "FL32")) {
          format = 3;
        } else if (!tagAt(b, pos + 26, "NONE") && !tagAt(b, pos + 26, "twos")) {
          return;  // compressed: not ours to cut
        }
      }
      if (format == 1) out.step = pcmStep(bits);
      if (channels >= 1 && channels <= 32 && bits % 8 == 0 && bits >= 8 && bits <= 32 && (format == 1 || bits == 32) &&
          out.rate > 0) {
        s.channels = channels;
        s.frameBytes = channels * ((bits + 7) / 8);
        s.format = format;
        s.bits = bits;
        s.bigEndian = bigEndian && bits > 8;
      }
    } else if (tagAt(b, pos, "SSND") && pos + 16 <= n) {
      // Body: offset (4), block size (4), then the offset's bytes before the samples.
      const std::uint64_t offset = be32(b, pos + 8), first = at + 16 + offset;
      if (s.frameBytes == 0 || first > fileSize) return;
      const std::uint64_t inChunk = len >= 8 + offset ? len - 8 - offset : 0;
      const std::uint64_t held = std::min({fileSize - first, inChunk, frames * s.frameBytes});
      s.at = first;
      s.bytes = held / s.frameBytes * s.frameBytes;
      if (s.bytes > 0) out.samples = s;
      return;
    }
    at += 8 + static_cast<std::uint64_t>(len) + (len & 1u);
  }
}

}  // namespace

FileHeader readHeader(std::span<const std::uint8_t> b, std::uint64_t fileSize) {
  FileHeader out;
  if (fileSize == 0) {
    out.problem = kEmptyFile;
    return out;
  }
  out.rate = rateOf(b);
  if (b.size() >= 12 && tagAt(b, 0, "RIFF") && tagAt(b, 8, "WAVE")) {
    out.recognised = true;
    readWave(b, fileSize, out);
    return out;
  }
  if (b.size() >= 12 && tagAt(b, 0, "FORM") && (tagAt(b, 8, "AIFF") || tagAt(b, 8, "AIFC"))) {
    out.recognised = true;
    readAiff(b, fileSize, out);
    return out;
  }
  if (out.rate > 0) {
    // FLAC (rateOf found STREAMINFO): bits per sample − 1 is the 5 bits
    // after the rate (20 bits) and channels (3 bits), 18 bytes after "fLaC".
    out.recognised = true;
    out.flac = readFlacStream(b);
    std::uint64_t s = 0;
    if (b.size() > 10 && b[0] == 'I' && b[1] == 'D' && b[2] == '3') {
      s = 10 + ((b[5] & 0x10) ? 10 : 0) + (std::uint64_t(b[6] & 0x7f) << 21 | std::uint64_t(b[7] & 0x7f) << 14 |
                                           std::uint64_t(b[8] & 0x7f) << 7 | std::uint64_t(b[9] & 0x7f));
    }
    if (s + 22 <= b.size() && tagAt(b, s, "fLaC")) {
      const auto i = static_cast<std::size_t>(s);
      out.step = pcmStep(((b[i + 20] & 1u) << 4 | b[i + 21] >> 4) + 1);
    }
  }
  return out;
}

}  // namespace ondaleum::core
