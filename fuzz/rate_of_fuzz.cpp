// libFuzzer target: the header rate reader over arbitrary bytes, as the
// whole file and as a later window of one. libFuzzer hands over an
// exact-size heap buffer, so AddressSanitizer reports any read past its end;
// a probe that asks for more must ask for bytes past the window's start, or
// the page's reading would never end. The same bytes go through the FLAC
// frame finder, with the stream the bytes declare and with one taken from
// their first bytes, so headers that agree with it are common; and through
// the Ogg page finder, for the stream the bytes declare and for the serial
// number of the first page the bytes hold, wherever it is.
#include <cstddef>
#include <cstdint>
#include <span>

#include "core/flac_frames.hpp"
#include "core/ogg_pages.hpp"
#include "core/rate_of.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::uint32_t rate = ondaleum::core::rateOf(std::span<const std::uint8_t>(data, size));
  // A FLAC rate is a 20-bit field.
  if (size >= 4 && data[0] == 'f' && data[1] == 'L' && data[2] == 'a' && data[3] == 'C' && rate >= (1u << 20)) {
    __builtin_trap();
  }
  const std::uint64_t offset = size > 0 ? data[0] * 4099u + 1 : 1;
  const auto later = ondaleum::core::probeRate(std::span<const std::uint8_t>(data, size), offset);
  if (later.more != 0 && later.more <= offset) __builtin_trap();

  const std::span<const std::uint8_t> bytes(data, size);
  using namespace ondaleum::core;
  const FlacStream declared = readFlacStream(bytes);
  if (declared.framesAt != 0 && declared.more != 0) __builtin_trap();
  const FlacWalk walk = walkFlacMetadata(bytes, offset, offset + (size > 1 ? data[1] : 0));
  if (walk.more != 0 && walk.more <= offset) __builtin_trap();
  FlacStream guessed;
  if (size >= 8) {
    guessed.channels = data[size - 1] % 8 + 1;
    guessed.bits = data[size - 2] % 32 + 1;
    guessed.rate = 48000;
    guessed.minBlock = guessed.maxBlock = 256u << (data[size - 3] % 8);
  }
  for (const FlacStream* s : {&declared, static_cast<const FlacStream*>(&guessed)}) {
    const FlacFrame f = findFlacFrame(bytes, offset, *s);
    if (f.block != 0 && (f.at < offset || f.at - offset + 6 > size || f.block > s->maxBlock)) __builtin_trap();
  }
  const OggVorbis ogg = readOggVorbis(bytes);
  if (ogg.audioAt > size || (ogg.audioAt != 0 && (ogg.channels == 0 || ogg.rate == 0))) __builtin_trap();
  std::uint32_t serial = ogg.serial;
  for (std::size_t i = 0; i + 18 <= size; ++i) {
    if (data[i] == 'O' && data[i + 1] == 'g' && data[i + 2] == 'g' && data[i + 3] == 'S') {
      serial = std::uint32_t(data[i + 14]) | std::uint32_t(data[i + 15]) << 8 | std::uint32_t(data[i + 16]) << 16 |
               std::uint32_t(data[i + 17]) << 24;
      break;
    }
  }
  for (const std::uint32_t s : {ogg.serial, serial}) {
    const OggPage page = findOggPage(bytes, offset, s);
    if (page.bytes != 0 && (page.at < offset || page.at - offset + page.bytes > size || page.bytes < 27)) __builtin_trap();
    const OggPage last = lastOggPage(bytes, offset, s);
    if (last.bytes != 0 && (last.at < offset || last.at - offset + last.bytes != size || last.granule < 0)) __builtin_trap();
  }
  return 0;
}
