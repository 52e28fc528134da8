/*
 * Finds FLAC frame boundaries in raw bytes without decoding any audio. readFlacStream skips an
 * optional ID3v2 tag and reads STREAMINFO right after "fLaC". It then hands the following block
 * headers to walkFlacMetadata, which tells where the frames begin or where to read on.
 * findFlacFrame checks candidates against that FlacStream: parseHeader accepts any position whose
 * fields and CRC-8 agree with it, and a later candidate must continue the sample numbering under a
 * matching CRC-16. No state is kept between calls. Returned positions are file offsets, counted
 * from the caller's `offset` for b[0].
 */
#include "core/flac_frames.hpp"

#include <array>
#include <cstddef>
#include <vector>

namespace ondaleum::core {

namespace {

using Bytes = std::span<const std::uint8_t>;

std::uint32_t be16(Bytes b, std::size_t at) { return std::uint32_t(b[at]) << 8 | b[at + 1]; }
std::uint32_t be24(Bytes b, std::size_t at) { return be16(b, at) << 8 | b[at + 2]; }

// Both checksums start from 0 and shift most significant bit first, over b[from..to).
std::uint8_t crc8(Bytes b, std::size_t from, std::size_t to) {
  std::uint8_t c = 0;
  for (std::size_t i = from; i < to; ++i) {
    c ^= b[i];
    for (int k = 0; k < 8; ++k) c = static_cast<std::uint8_t>(c & 0x80 ? (c << 1) ^ 0x07 : c << 1);
  }
  return c;
}

std::uint16_t crc16(Bytes b, std::size_t from, std::size_t to) {
  std::uint16_t c = 0;
  for (std::size_t i = from; i < to; ++i) {
    c ^= static_cast<std::uint16_t>(b[i] << 8);
    for (int k = 0; k < 8; ++k) c = static_cast<std::uint16_t>(c & 0x8000 ? (c << 1) ^ 0x8005 : c << 1);
  }
  return c;
}

struct Header {
  std::size_t at = 0;
  std::size_t bytes = 0;  // the header's own length, CRC-8 included
  std::uint64_t sample = 0;
  std::uint32_t block = 0;
  bool variable = false;
};

// A frame header at b[i] whose CRC-8 holds and whose fields agree with the stream's.
bool parseHeader(Bytes b, std::size_t i, const FlacStream& s, Header& h) {
  const std::size_t n = b.size();
  if (i + 6 > n || b[i] != 0xFF || (b[i + 1] & 0xFE) != 0xF8) return false;
  h.at = i;
  h.variable = (b[i + 1] & 1) != 0;
  const unsigned blockCode = b[i + 2] >> 4, rateCode = b[i + 2] & 15u;
  const unsigned chanCode = b[i + 3] >> 4, sizeCode = (b[i + 3] >> 1) & 7u;
  // Reserved codes reject the position: block code 0, rate 15, channel codes above 10, size code
  // 3, or a set reserved bit.
  if (blockCode == 0 || rateCode == 15 || chanCode > 10 || sizeCode == 3 || (b[i + 3] & 1) != 0) return false;
  // Codes 0..7 mean 1..8 channels and 8..10 are two-channel stereo modes, so either must match
  // STREAMINFO's count.
  if ((chanCode < 8 ? chanCode + 1 : 2) != s.channels) return false;
  static constexpr std::array<std::uint32_t, 8> kBits{0, 8, 12, 0, 16, 20, 24, 32};
  if (sizeCode != 0 && kBits[sizeCode] != s.bits) return false;
  // The frame (fixed blocks) or sample (variable blocks) number, coded as UTF-8 is.
  std::size_t at = i + 4;
  std::uint64_t v = b[at];
  int extra = 0;
  if (v < 0x80) {
    extra = 0;
  } else if ((v & 0xE0) == 0xC0) {
    extra = 1, v &= 0x1F;
  } else if ((v & 0xF0) == 0xE0) {
    extra = 2, v &= 0x0F;
  } else if ((v & 0xF8) == 0xF0) {
    extra = 3, v &= 0x07;
  } else if ((v & 0xFC) == 0xF8) {
    extra = 4, v &= 0x03;
  } else if ((v & 0xFE) == 0xFC) {
    extra = 5, v &= 0x01;
  } else if (v == 0xFE && h.variable) {
    extra = 6, v = 0;
  } else {
    return false;
  }
  if (at + 1 + extra > n) return false;
  for (int k = 1; k <= extra; ++k) {
    const std::uint8_t c = b[at + k];
    if ((c & 0xC0) != 0x80) return false;
    v = v << 6 | (c & 0x3Fu);
  }
  at += 1 + static_cast<std::size_t>(extra);
  std::uint32_t block = 0;
  // Codes 2..5 give 576 to 4608 and 8..15 give 256 to 32768. Codes 6 and 7 store the size minus
  // one in 8 or 16 bits after the coded number.
  if (blockCode == 1) {
    block = 192;
  } else if (blockCode <= 5) {
    block = 576u << (blockCode - 2);
  } else if (blockCode == 6) {
    if (at + 1 > n) return false;
    block = b[at] + 1u, at += 1;
  } else if (blockCode == 7) {
    if (at + 2 > n) return false;
    block = be16(b, at) + 1u, at += 2;
  } else {
    block = 256u << (blockCode - 8);
  }
  static constexpr std::array<std::uint32_t, 12> kRates{0, 88200, 176400, 192000, 8000, 16000,
                                                         22050, 24000, 32000, 44100, 48000, 96000};
  std::uint32_t rate = 0;
  // Code 12 stores kHz in one byte, 13 stores Hz and 14 tens of Hz in two bytes: code 14 with
  // 0x1130 gives 44000. Code 0 leaves rate 0, which passes the STREAMINFO check below.
  if (rateCode < 12) {
    rate = kRates[rateCode];
  } else if (rateCode == 12) {
    if (at + 1 > n) return false;
    rate = b[at] * 1000u, at += 1;
  } else {
    if (at + 2 > n) return false;
    rate = be16(b, at) * (rateCode == 14 ? 10u : 1u), at += 2;
  }
  if (rate != 0 && rate != s.rate) return false;
  if (at >= n || crc8(b, i, at) != b[at]) return false;
  if (block > s.maxBlock) return false;
  h.bytes = at + 1 - i;
  h.block = block;
  if (h.variable) {
    h.sample = v;
  } else {
    // Fixed blocks: every frame but the last holds the stream's one block size.
    if (s.minBlock != s.maxBlock) return false;
    // The coded number counts frames here: frame 5 of a stream with 4096-sample blocks starts at
    // sample 20480.
    h.sample = v * s.maxBlock;
  }
  return true;
}

}  // namespace

// A header that does not fit in b comes back as `more` to read on from, or as {0, 0} when it sits
// at b[0]. Type 127 also gives {0, 0}. The last-block flag 0x80 gives framesAt just past that
// block's body.
FlacWalk walkFlacMetadata(Bytes b, std::uint64_t offset, std::uint64_t at) {
  // Every block header moves the walk on by at least its own four bytes.
  while (at >= offset) {
    const std::uint64_t pos = at - offset;
    if (pos + 4 > b.size()) return {0, pos > 0 ? at : 0};
    const auto p = static_cast<std::size_t>(pos);
    if ((b[p] & 0x7F) == 127) return {};
    at += 4 + std::uint64_t(be24(b, p + 1));
    if ((b[p] & 0x80) != 0) return {at, 0};
  }
  return {};
}

FlacStream readFlacStream(Bytes b) {
  FlacStream s;
  std::uint64_t start = 0;
  if (b.size() > 10 && b[0] == 'I' && b[1] == 'D' && b[2] == '3') {
    start = 10 + ((b[5] & 0x10) ? 10 : 0) +
            (std::uint64_t(b[6] & 0x7f) << 21 | std::uint64_t(b[7] & 0x7f) << 14 | std::uint64_t(b[8] & 0x7f) << 7 |
             std::uint64_t(b[9] & 0x7f));
  }
  // "fLaC", then STREAMINFO's block header (type 0, 34 bytes) and body.
  if (start + 42 > b.size()) return s;
  const auto i = static_cast<std::size_t>(start);
  if (b[i] != 'f' || b[i + 1] != 'L' || b[i + 2] != 'a' || b[i + 3] != 'C') return s;
  if ((b[i + 4] & 0x7F) != 0 || be24(b, i + 5) != 34) return s;
  const std::size_t body = i + 8;
  s.infoAt = body;
  s.minBlock = be16(b, body);
  s.maxBlock = be16(b, body + 2);
  s.maxFrameBytes = be24(b, body + 7);
  // The rate is the top 20 of these 24 bits: bytes 0A C4 42 give 0xAC44 = 44100, and the low
  // nibble starts the channel field.
  s.rate = be24(b, body + 10) >> 4;
  s.channels = ((b[body + 12] >> 1) & 7u) + 1;
  s.bits = ((b[body + 12] & 1u) << 4 | b[body + 13] >> 4) + 1;
  s.total = std::uint64_t(b[body + 13] & 0x0Fu) << 32 | std::uint64_t(be16(b, body + 14)) << 16 | be16(b, body + 16);
  const FlacWalk w = walkFlacMetadata(b, 0, start + 4);
  s.framesAt = w.framesAt;
  s.more = w.more;
  return s;
}

// Each byte position is tried as a header, and each candidate is paired with up to eight later
// ones. A pair confirms the earlier frame when both share a blocking mode, the later starts at
// sample h.sample + h.block and leaves room for two CRC bytes, and CRC-16 up to those bytes
// matches them. The last frame in `bytes` has no successor, so it is never returned.
FlacFrame findFlacFrame(Bytes b, std::uint64_t offset, const FlacStream& s) {
  if (s.channels == 0 || s.maxBlock == 0 || b.size() < 6) return {};
  std::vector<Header> heads;
  for (std::size_t i = 0; i + 6 <= b.size(); ++i) {
    Header h;
    if (parseHeader(b, i, s, h)) heads.push_back(h);
  }
  // A false header inside a frame's data may come between a frame and the
  // next: a few later headers are tried.
  constexpr std::size_t kLater = 8;
  for (std::size_t k = 0; k < heads.size(); ++k) {
    const Header& h = heads[k];
    for (std::size_t j = k + 1; j < heads.size() && j <= k + kLater; ++j) {
      const Header& next = heads[j];
      if (next.variable != h.variable || next.sample != h.sample + h.block || next.at < h.at + h.bytes + 2) continue;
      if (crc16(b, h.at, next.at - 2) == be16(b, next.at - 2)) return {offset + h.at, h.sample, h.block};
    }
  }
  return {};
}

}  // namespace ondaleum::core
