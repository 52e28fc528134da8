#pragma once
// Where an Ogg Vorbis file's pages lie. A run of whole pages behind the
// file's three header packets decodes on its own, so a long file can be
// handed to a decoder a run of pages at a time. A page is only taken as one
// when its CRC-32 holds and it belongs to the file's one logical stream, and
// a cut only where the next page follows it directly with the next sequence
// number (or the page ends the stream and the bytes).

#include <cstdint>
#include <span>

namespace ondaleum::core {

struct OggPage {
  std::uint64_t at = 0;         // file offset of its capture pattern "OggS"
  std::uint32_t bytes = 0;      // header and body; 0 when none was found
  std::int64_t granule = -1;    // -1: no packet ends on this page
  std::uint32_t serial = 0, sequence = 0;
  std::uint8_t flags = 0;       // 1 continues a packet, 2 first page, 4 last page
};

// A plain Ogg Vorbis stream from the file's first bytes: one logical stream
// whose three header packets end exactly where a page ends.
struct OggVorbis {
  std::uint32_t serial = 0, channels = 0, rate = 0;
  std::uint64_t audioAt = 0;  // the first page after the headers; 0: not such a stream, or its headers run past the bytes
};
OggVorbis readOggVorbis(std::span<const std::uint8_t> head);

// The first page of `serial` starting in `bytes` (the file's bytes from
// `offset` on) whose CRC holds and which the next page of the stream
// follows directly, or which is the stream's last page and ends the bytes.
OggPage findOggPage(std::span<const std::uint8_t> bytes, std::uint64_t offset, std::uint32_t serial);

// The stream's last page when it ends exactly at the end of `bytes` (the
// file's last bytes, from `offset`); bytes == 0 otherwise.
OggPage lastOggPage(std::span<const std::uint8_t> bytes, std::uint64_t offset, std::uint32_t serial);

}  // namespace ondaleum::core
