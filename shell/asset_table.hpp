#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace ondaleum::shell {

// One stored resource: Brotli-compressed bytes shared by every path that
// names the same content.
struct Blob {
  const std::uint8_t* data;
  std::size_t size;      // compressed
  std::size_t rawSize;   // after decompression
};

// One path of the table. `blob` indexes the table's blobs, so several paths
// can point at one blob. `scriptHash` is the base64 SHA-256 of a page's one
// inline script, empty for anything that is not a page.
struct AssetEntry {
  std::string_view path;
  std::size_t blob;
  std::string_view mime;
  std::string_view scriptHash;
};

class AssetTable {
 public:
  constexpr AssetTable(std::span<const Blob> blobs, std::span<const AssetEntry> entries)
      : blobs_(blobs), entries_(entries) {}

  std::span<const AssetEntry> entries() const { return entries_; }
  std::span<const Blob> blobs() const { return blobs_; }

  // Exact lookup; nullptr for a path the table does not hold.
  const AssetEntry* find(std::string_view path) const;
  // The decompressed bytes, or nothing when the stored blob is damaged.
  std::optional<std::string> bytes(const AssetEntry& entry) const;

 private:
  std::span<const Blob> blobs_;
  std::span<const AssetEntry> entries_;
};

// The table compiled into the executable by the packer.
const AssetTable& embeddedAssets();

inline constexpr std::string_view kMainPage = "/index.html";

}  // namespace ondaleum::shell
