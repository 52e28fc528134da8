#include "core/rate_of.hpp"

#include <cstddef>
#include <cstring>

namespace ondaleum::core {

namespace {

bool tagAt(std::span<const std::uint8_t> b, std::size_t at, const char (&tag)[5]) {
  return at <= b.size() && b.size() - at >= 4 && std::memcmp(b.data() + at, tag, 4) == 0;
}

std::uint32_t le32(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::uint32_t>(b[at]) | static_cast<std::uint32_t>(b[at + 1]) << 8 |
         static_cast<std::uint32_t>(b[at + 2]) << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

// A walk of at most 64 RIFF chunks from `at`. A "fmt " body starts with
// format (2 bytes) and channels (2 bytes), then the rate. Positions are
// 64-bit so a huge declared length cannot wrap around.
RateProbe walkChunks(std::span<const std::uint8_t> b, std::uint64_t at, std::uint64_t offset) {
  RateProbe out;
  const std::size_t n = b.size();
  for (int chunk = 0; chunk < 64; ++chunk) {
    if (at + 16 > n) {
      // The walk leaves the window: read on from the chunk it stands at.
      if (offset + at > offset || offset == 0) out.more = offset + at;
      return out;
    }
    const auto pos = static_cast<std::size_t>(at);
    if (tagAt(b, pos, "fmt ")) {
      out.rate = le32(b, pos + 12);
      return out;
    }
    const std::uint32_t len = le32(b, pos + 4);
    at += 8 + static_cast<std::uint64_t>(len) + (len & 1u);
  }
  return out;
}

std::uint32_t flacRate(std::span<const std::uint8_t> b, std::size_t s) {
  return static_cast<std::uint32_t>(b[s + 18]) << 12 | static_cast<std::uint32_t>(b[s + 19]) << 4 |
         static_cast<std::uint32_t>(b[s + 20]) >> 4;
}

}  // namespace

RateProbe probeRate(std::span<const std::uint8_t> b, std::uint64_t offset) {
  const std::size_t n = b.size();
  if (offset > 0) {
    // A later window starts where the last one said: at "fLaC" after a
    // tag, or at a RIFF chunk's header.
    if (n >= 21 && tagAt(b, 0, "fLaC")) return {flacRate(b, 0), 0};
    return walkChunks(b, 0, offset);
  }
  if (n >= 12 && tagAt(b, 0, "RIFF") && tagAt(b, 8, "WAVE")) return walkChunks(b, 12, 0);

  // FLAC, optionally behind an ID3v2 tag: 10-byte header, a 10-byte footer
  // when bit 4 of the flags byte is set, and a syncsafe (7 bits per byte)
  // tag size. STREAMINFO's 20-bit rate sits 18 bytes after "fLaC".
  std::uint64_t start = 0;
  if (n > 10 && b[0] == 'I' && b[1] == 'D' && b[2] == '3') {
    const std::uint64_t size = static_cast<std::uint64_t>(b[6] & 0x7f) << 21 |
                               static_cast<std::uint64_t>(b[7] & 0x7f) << 14 |
                               static_cast<std::uint64_t>(b[8] & 0x7f) << 7 | static_cast<std::uint64_t>(b[9] & 0x7f);
    start = 10 + ((b[5] & 0x10) ? 10 : 0) + size;
  }
  if (start + 21 <= n) {
    const auto s = static_cast<std::size_t>(start);
    return {tagAt(b, s, "fLaC") ? flacRate(b, s) : 0, 0};
  }
  return {0, start > 0 ? start : 0};
}

std::uint32_t rateOf(std::span<const std::uint8_t> b) { return probeRate(b, 0).rate; }

}  // namespace ondaleum::core
