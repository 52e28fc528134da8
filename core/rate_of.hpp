#pragma once
// The sample rate a file declares in its header, read before decoding
// (a decoder resamples everything to the audio context's rate).

#include <cstdint>
#include <span>

namespace ondaleum::core {

// A RIFF/WAVE "fmt " chunk's rate, or a FLAC STREAMINFO rate (optionally
// behind an ID3v2 tag); 0 when unknown. Never reads outside `bytes`.
std::uint32_t rateOf(std::span<const std::uint8_t> bytes);

// The same from a window of the file, so a caller reads only the bytes the
// header takes: `bytes` are the file's bytes from `offset` on. The first
// window starts at 0; when the header goes on past a window (chunks before
// "fmt ", a long ID3v2 tag), `more` says where the next window must start.
struct RateProbe {
  std::uint32_t rate = 0;  // Hz, 0 when not (yet) known
  std::uint64_t more = 0;  // the file offset to read on from, 0 when there is nothing more to read
};
RateProbe probeRate(std::span<const std::uint8_t> bytes, std::uint64_t offset);

}  // namespace ondaleum::core
