#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace ondaleum::shell {

std::vector<std::uint8_t> brotliCompress(std::span<const std::uint8_t> raw);
// Nothing when the data is not valid Brotli or does not decode to exactly
// `rawSize` bytes.
std::optional<std::string> brotliDecompress(std::span<const std::uint8_t> packed, std::size_t rawSize);

}  // namespace ondaleum::shell
