#pragma once
// The sample rate a file declares in its header, read before decoding
// (a decoder resamples everything to the audio context's rate).

#include <cstdint>
#include <span>

namespace ondaleum::core {

// A RIFF/WAVE "fmt " chunk's rate, or a FLAC STREAMINFO rate (optionally
// behind an ID3v2 tag); 0 when unknown. Never reads outside `bytes`.
std::uint32_t rateOf(std::span<const std::uint8_t> bytes);

}  // namespace ondaleum::core
