/*
 * Finds and checks Ogg pages inside byte windows of a file, so that a Vorbis stream can be cut
 * into runs of whole pages. parsePage is the one gate. It accepts a page only when its header,
 * lacing values and body all lie inside the window and the recomputed CRC matches, and it fills
 * the OggPage fields from the little-endian header. readOggVorbis walks the pages from the file's
 * start through the three header packets to find where audio begins. findOggPage and lastOggPage
 * then scan a window forward or backward for a page of that serial where a cut can be made.
 */
#include "core/ogg_pages.hpp"

#include <array>
#include <cstddef>

namespace ondaleum::core {

namespace {

using Bytes = std::span<const std::uint8_t>;

// The fixed header holds the capture pattern, version, flags at byte 5, the 8-byte granule at 6,
// serial at 14, sequence at 18, CRC at 22 and the segment count at 26.
constexpr std::size_t kHeader = 27;  // before the lacing values

std::uint32_t le32(Bytes b, std::size_t at) {
  return std::uint32_t(b[at]) | std::uint32_t(b[at + 1]) << 8 | std::uint32_t(b[at + 2]) << 16 | std::uint32_t(b[at + 3]) << 24;
}

// The table is built once, on the first call. Entry i is i placed in the top byte and divided
// MSB-first by the generator, so the CRC loop handles a whole byte per lookup.
const std::array<std::uint32_t, 256>& crcTable() {
  static const std::array<std::uint32_t, 256> t = [] {
    std::array<std::uint32_t, 256> r{};
    for (std::uint32_t i = 0; i < 256; ++i) {
      std::uint32_t c = i << 24;
      for (int k = 0; k < 8; ++k) c = c & 0x80000000u ? (c << 1) ^ 0x04C11DB7u : c << 1;
      r[i] = c;
    }
    return r;
  }();
  return t;
}

// The page at b[i] when it lies wholly in b and its CRC holds (its CRC field counted as zeros).
bool parsePage(Bytes b, std::size_t i, OggPage& p) {
  const std::size_t n = b.size();
  if (i + kHeader > n || b[i] != 'O' || b[i + 1] != 'g' || b[i + 2] != 'g' || b[i + 3] != 'S' || b[i + 4] != 0) return false;
  const std::size_t segs = b[i + 26];
  if (i + kHeader + segs > n) return false;
  std::size_t body = 0;
  // Each lacing value is a segment length from 0 to 255, so the body is at most 255·255 bytes; for
  // example, lacings 255, 255, 10 give a 520-byte body.
  for (std::size_t k = 0; k < segs; ++k) body += b[i + kHeader + k];
  const std::size_t len = kHeader + segs + body;
  if (i + len > n) return false;
  const auto& t = crcTable();
  std::uint32_t c = 0;
  for (std::size_t k = 0; k < len; ++k) {
    // Bytes 22–25 hold the stored CRC, which was computed with that field zeroed, so they are fed
    // in as zeros. The register starts at 0 and no final inversion follows.
    const std::uint8_t v = k >= 22 && k < 26 ? 0 : b[i + k];
    c = (c << 8) ^ t[(c >> 24) ^ v];
  }
  if (c != le32(b, i + 22)) return false;
  p.bytes = static_cast<std::uint32_t>(len);
  p.flags = b[i + 5];
  std::uint64_t g = 0;
  // The granule is little-endian; reading from byte 7 down builds it high byte first, and the
  // all-ones value becomes −1 after the cast.
  for (int k = 7; k >= 0; --k) g = g << 8 | b[i + 6 + k];
  p.granule = static_cast<std::int64_t>(g);
  p.serial = le32(b, i + 14);
  p.sequence = le32(b, i + 18);
  return true;
}

}  // namespace

OggVorbis readOggVorbis(Bytes head) {
  OggVorbis v;
  OggPage p;
  // The identification packet is 30 bytes and has the first page to itself.
  if (!parsePage(head, 0, p) || p.flags != 2 || head[26] != 1 || head[27] != 30) return {};
  const std::size_t id = kHeader + 1;
  static constexpr std::array<std::uint8_t, 7> kVorbis{1, 'v', 'o', 'r', 'b', 'i', 's'};
  for (std::size_t k = 0; k < kVorbis.size(); ++k) {
    if (head[id + k] != kVorbis[k]) return {};
  }
  // A Vorbis version other than 0, zero channels or a zero rate refuses the stream.
  if (le32(head, id + 7) != 0 || head[id + 11] == 0 || le32(head, id + 12) == 0) return {};
  const std::uint32_t serial = p.serial, channels = head[id + 11], rate = le32(head, id + 12);
  // The comment and setup packets: the headers must end where a page ends.
  int packets = 1;
  std::size_t at = p.bytes;
  for (std::uint32_t seq = 1; packets < 3; ++seq) {
    // The pages after the first must keep the serial, take sequence numbers 1, 2, … in order, and
    // neither start nor end the stream.
    if (!parsePage(head, at, p) || p.serial != serial || p.sequence != seq || (p.flags & 6) != 0) return {};
    const std::size_t segs = head[at + 26];
    for (std::size_t k = 0; k < segs; ++k) {
      // A lacing value of 255 continues a packet, and any smaller value ends one. The setup packet
      // must end on the page's last segment so that audioAt falls on a page boundary. For example,
      // lacings 200, 255, 255, 17 end the comment packet at 200 and the setup at 17.
      if (head[at + kHeader + k] == 255) continue;
      if (++packets == 3 && k + 1 != segs) return {};
    }
    at += p.bytes;
  }
  v.serial = serial;
  v.channels = channels;
  v.rate = rate;
  v.audioAt = at;
  return v;
}

OggPage findOggPage(Bytes bytes, std::uint64_t offset, std::uint32_t serial) {
  // Every byte offset is tried, so a window may start mid-page; a capture pattern alone is not
  // enough, because parsePage still demands a valid CRC.
  for (std::size_t i = 0; i + kHeader <= bytes.size(); ++i) {
    OggPage p;
    if (bytes[i] != 'O' || !parsePage(bytes, i, p) || p.serial != serial) continue;
    const std::size_t end = i + p.bytes;
    OggPage next;
    // A cut is taken when the next page parses directly after this one with the same serial and
    // the next sequence number and does not begin a stream. Otherwise it is taken only when this
    // page is flagged last and ends the window.
    const bool chained = parsePage(bytes, end, next) && next.serial == serial && next.sequence == p.sequence + 1 &&
                         (next.flags & 2) == 0;
    if (chained || ((p.flags & 4) != 0 && end == bytes.size())) {
      p.at = offset + i;
      return p;
    }
  }
  return {};
}

OggPage lastOggPage(Bytes bytes, std::uint64_t offset, std::uint32_t serial) {
  // A page is at most 27 + 255 + 255 * 255 bytes.
  const std::size_t most = kHeader + 255 + 255 * 255;
  // A page is never longer than `most`, so a page ending at the window's end must start within the
  // last `most` bytes.
  const std::size_t from = bytes.size() > most ? bytes.size() - most : 0;
  // Start positions are walked backward from the last one that leaves room for a header; the first
  // CRC-valid page ending exactly at the window's end decides the result.
  for (std::size_t i = bytes.size() >= kHeader ? bytes.size() - kHeader + 1 : 0; i-- > from;) {
    OggPage p;
    if (bytes[i] != 'O' || !parsePage(bytes, i, p)) continue;
    if (i + p.bytes != bytes.size()) continue;
    // If that page has another serial, is not flagged last or has no granule, the result is empty
    // rather than a scan further back.
    if (p.serial != serial || (p.flags & 4) == 0 || p.granule < 0) return {};
    p.at = offset + i;
    return p;
  }
  return {};
}

}  // namespace ondaleum::core
