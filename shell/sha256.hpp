#pragma once
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace ondaleum::shell {

// FIPS 180-4 SHA-256. Used at build time for the pages' script hashes.
std::array<std::uint8_t, 32> sha256(std::span<const std::uint8_t> data);
std::array<std::uint8_t, 32> sha256(std::string_view text);

std::string base64(std::span<const std::uint8_t> data);
std::string hex(std::span<const std::uint8_t> data);

}  // namespace ondaleum::shell
