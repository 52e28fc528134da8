#pragma once
// What a file's first bytes say about it before any decoder sees it: its
// own sample rate, how finely its samples were quantised, and whether it is
// plainly unusable (empty, or shorter than its header announces). The
// window's decoder accepts a truncated WAV silently; this says so, with the
// same words as the command line's decoder.

#include <cstdint>
#include <span>
#include <string>

#include "core/flac_frames.hpp"

namespace ondaleum::core {

// Where a WAV's samples lie, when they are integer PCM or float: frames of
// `frameBytes` that can be cut between any two frames, so a reader can hand
// them to a decoder a piece at a time behind a copy of the "fmt " chunk.
// An AIFF or AIFF-C file's samples are described the same way, with no
// "fmt " chunk of its own (fmtBytes 0) but what a WAV's would say.
struct WaveSamples {
  std::uint64_t fmtAt = 0;     // the "fmt " chunk, its id and length included
  std::uint64_t fmtBytes = 0;  // (without the pad byte of an odd length)
  std::uint64_t at = 0;        // the first sample's byte
  std::uint64_t bytes = 0;     // whole frames the file holds, in bytes
  std::uint32_t frameBytes = 0;
  std::uint32_t channels = 0;
  // AIFF only: the format a WAV would name (1 integer, 3 float), bits per
  // sample, and whether each sample's bytes come most significant first
  // (a WAV's come least significant first, and its 8-bit samples are unsigned).
  std::uint32_t format = 0;
  std::uint32_t bits = 0;
  bool bigEndian = false;
};

struct FileHeader {
  std::uint32_t rate = 0;  // rateOf()
  // One step of the samples' integer format, as full-scale floats
  // (2^-15 for 16-bit PCM); 0 for float samples or an unknown format.
  double step = 0;
  bool recognised = false;  // a WAV, AIFF or FLAC header was found
  std::string problem;      // why the file cannot be used as it is; "" when none is seen
  // Set (frameBytes > 0) for a PCM or float WAV whose "fmt " chunk lies in
  // the bytes read and whose data chunk was found, and for an uncompressed
  // AIFF whose "COMM" chunk lies in the bytes read and whose "SSND" was found.
  WaveSamples samples;
  // Set (channels > 0) for a FLAC file whose STREAMINFO lies in the bytes read.
  FlacStream flac;
};

// `head`: the file's first bytes (all of it, or a prefix); `fileSize`: its
// whole length in bytes. Never reads outside `head`.
FileHeader readHeader(std::span<const std::uint8_t> head, std::uint64_t fileSize);

// The reasons, worded as the command line's decoder words them.
inline constexpr const char* kEmptyFile = "the file is empty";
inline constexpr const char* kTruncatedFile = "the file is truncated (it ends before the samples its header announces)";
inline constexpr const char* kNoDataChunk = "the WAV file has no data chunk";
inline constexpr const char* kNotAudio = "not a recognised audio format";

}  // namespace ondaleum::core
