#pragma once
// Decoding an audio file for `ondaleum analyze`: libsndfile (WAV, AIFF,
// FLAC, Ogg Vorbis, Opus, MP3, …) at the file's own sample rate, every
// channel kept, as full-scale ±1 floats.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace ondaleum::analyze {

// Files longer than this are not scanned (seconds).
inline constexpr double kLongestSeconds = 600;

struct Decoded {
  std::vector<std::vector<float>> channels;  // all of one length
  double rate = 0;                           // Hz
  // Whether flat tops survive the format: false for lossy codecs, whose
  // rounding hides clipping ("lossy" is then the verdict's reason).
  bool lossless = true;
  std::string format;  // "WAV", "FLAC", … for the record
};

struct DecodeResult {
  enum class Status { Ok, Failed, TooLong };
  Status status = Status::Failed;
  Decoded audio;          // when Ok
  std::string reason;     // when Failed: why, without the file's name
  double duration = 0;    // s, when known (always for Ok and TooLong)
};

// Reads the file at `path`. A missing, unreadable, empty, truncated or
// undecodable file, or one without samples, fails with a reason; a file
// longer than kLongestSeconds is TooLong (its samples are not kept).
DecodeResult decodeFile(const std::string& path);

// The same decoding from bytes in memory.
DecodeResult decodeBytes(std::span<const std::uint8_t> bytes);

}  // namespace ondaleum::analyze
