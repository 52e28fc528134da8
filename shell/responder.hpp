#pragma once
#include <string>
#include <string_view>

#include "shell/asset_table.hpp"

namespace ondaleum::shell {

// What the window's scheme handler and the loop-back server both send.
struct Response {
  std::string servedPath;  // the table path actually served
  std::string mime;
  std::string body;
  std::string policy;      // Content-Security-Policy header value
  bool found = true;       // false when the target named no table path
};

// The resource for a request target (path, possibly with query or
// fragment). Only exact table paths are served; anything else, including
// every attempt to climb out of the table, gets the main page (with `found`
// false, so a server can answer 404 instead). Nothing is ever read from disk.
Response respond(const AssetTable& table, std::string_view target);

// The table entry a target names exactly ("/" names the main page), or
// nullptr.
const AssetEntry* resolve(const AssetTable& table, std::string_view target);

// The path part of a request target, percent-decoded; empty if malformed.
std::string requestPath(std::string_view target);

}  // namespace ondaleum::shell
