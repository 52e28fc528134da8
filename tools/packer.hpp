#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/asset_table.hpp"

namespace ondaleum::tools {

struct PackInput {
  std::string path;   // URL path, e.g. "/index.html"
  std::string bytes;  // raw content
};

struct PackedEntry {
  std::string path;
  std::size_t blob;
  std::string mime;
  std::string scriptHash;
};

struct PackedBlob {
  std::vector<std::uint8_t> compressed;
  std::size_t rawSize;
};

struct PackedTable {
  std::vector<PackedBlob> blobs;
  std::vector<PackedEntry> entries;
};

// The content of a page's one inline <script> (a script element without a
// src attribute); nothing if the page has none or more than one.
std::optional<std::string> inlineScript(std::string_view html);

std::string mimeFor(std::string_view path);

// Compresses every distinct content once; paths with equal bytes share a
// blob. Pages (.html) get the hash of their inline script. Fails with a
// message when a page does not have exactly one inline script.
struct PackResult {
  PackedTable table;
  std::string error;
};
PackResult pack(const std::vector<PackInput>& inputs);

// C++ source defining ondaleum::shell::embeddedAssets() over the table.
std::string emitCpp(const PackedTable& table);

// A view of a packed table in the form the shell serves from, for tests.
struct TableView {
  std::vector<shell::Blob> blobs;
  std::vector<shell::AssetEntry> entries;
  shell::AssetTable table() const { return {blobs, entries}; }
};
TableView viewOf(const PackedTable& packed);

}  // namespace ondaleum::tools
