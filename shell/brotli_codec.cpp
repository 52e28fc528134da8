/*
 * Wraps Brotli's one-shot encoder and decoder over whole buffers: compression at maximum quality,
 * and decompression that succeeds only when the output is exactly the expected length.
 */
#include "shell/brotli_codec.hpp"

#include <brotli/decode.h>
#include <brotli/encode.h>

namespace ondaleum::shell {

std::vector<std::uint8_t> brotliCompress(std::span<const std::uint8_t> raw) {
  std::vector<std::uint8_t> out(BrotliEncoderMaxCompressedSize(raw.size()) + 16);
  std::size_t outSize = out.size();
  if (!BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, raw.size(),
                             raw.data(), &outSize, out.data())) {
    return {};
  }
  // outSize now holds the bytes actually written, so the unused tail of the worst-case buffer is
  // dropped.
  out.resize(outSize);
  return out;
}

std::optional<std::string> brotliDecompress(std::span<const std::uint8_t> packed, std::size_t rawSize) {
  // One byte of slack shows a blob that decodes to more than it claims.
  std::string out(rawSize + 1, '\0');
  std::size_t outSize = out.size();
  // A blob that decodes to more than rawSize fills the slack byte or runs out of room, and either
  // way it is refused.
  if (BrotliDecoderDecompress(packed.size(), packed.data(), &outSize,
                              reinterpret_cast<std::uint8_t*>(out.data())) != BROTLI_DECODER_RESULT_SUCCESS ||
      outSize != rawSize) {
    return std::nullopt;
  }
  out.resize(outSize);
  return out;
}

}  // namespace ondaleum::shell
