#pragma once
// Where a FLAC file's frames lie. Every frame decodes on its own, so a long
// file can be handed to a decoder a run of whole frames at a time behind a
// copy of its STREAMINFO. A cut must never fall inside a frame: a frame
// header is only taken as one when its CRC-8 holds, its fields agree with
// STREAMINFO, and a later header numbers the very next sample after it
// with the frame's CRC-16 holding over the bytes between.

#include <cstdint>
#include <span>

namespace ondaleum::core {

// STREAMINFO and where the frames start.
struct FlacStream {
  std::uint64_t infoAt = 0;    // the STREAMINFO body (34 bytes); its block header is the 4 bytes before
  std::uint64_t framesAt = 0;  // the first frame; 0 while the metadata runs on past the bytes read
  std::uint64_t more = 0;      // when framesAt is 0: the next metadata block header, to read on from
  std::uint32_t minBlock = 0, maxBlock = 0, maxFrameBytes = 0;
  std::uint32_t rate = 0, channels = 0, bits = 0;  // channels 0: no STREAMINFO found
  std::uint64_t total = 0;                         // samples per channel; 0 when unknown
};

// From the file's first bytes (all of it, or a prefix), optionally behind
// an ID3v2 tag. Never reads outside `head`.
FlacStream readFlacStream(std::span<const std::uint8_t> head);

// The metadata walk from the block header at file offset `at`, over the
// file's bytes from `offset` on.
struct FlacWalk {
  std::uint64_t framesAt = 0;  // found: the byte after the last metadata block
  std::uint64_t more = 0;      // else the next block header, past these bytes (0: damaged)
};
FlacWalk walkFlacMetadata(std::span<const std::uint8_t> bytes, std::uint64_t offset, std::uint64_t at);

// The first frame starting in `bytes` (the file's bytes from `offset` on)
// that the checks above confirm. block == 0 when there is none.
struct FlacFrame {
  std::uint64_t at = 0;      // file offset of its sync code
  std::uint64_t sample = 0;  // its first sample's number
  std::uint32_t block = 0;   // samples per channel in it
};
FlacFrame findFlacFrame(std::span<const std::uint8_t> bytes, std::uint64_t offset, const FlacStream& s);

}  // namespace ondaleum::core
