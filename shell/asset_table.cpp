/*
 * Looks up a path by scanning the entries in order and returns the first match; bytes decompresses
 * the blob an entry indexes, refusing an index past the blob list.
 */
#include "shell/asset_table.hpp"

#include "shell/brotli_codec.hpp"

namespace ondaleum::shell {

const AssetEntry* AssetTable::find(std::string_view path) const {
  for (const auto& e : entries_) {
    if (e.path == path) return &e;
  }
  return nullptr;
}

std::optional<std::string> AssetTable::bytes(const AssetEntry& entry) const {
  if (entry.blob >= blobs_.size()) return std::nullopt;
  const Blob& b = blobs_[entry.blob];
  return brotliDecompress(std::span(b.data, b.size), b.rawSize);
}

}  // namespace ondaleum::shell
