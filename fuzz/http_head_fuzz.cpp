// libFuzzer target: the request-head parser, the loop-back host check and
// the answer to whatever parses. Checks what the server relies on: a
// parsed head has a method and a target, an accepted
// host is a loop-back name (only the characters such names have), and
// every answer is a whole HTTP/1.1 reply.
//
// Input: the bytes are the head as received, up to the blank line; they
// are also given to the host check on their own.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "shell/asset_table.hpp"
#include "shell/http_request.hpp"

namespace {
void check(bool ok) {
  if (!ok) __builtin_trap();
}

bool loopbackCharacters(std::string_view host) {
  for (const char c : host) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                    c == ':' || c == '[' || c == ']';
    if (!ok) return false;
  }
  return true;
}

const ondaleum::shell::AssetTable kNoAssets({}, {});
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace ondaleum::shell;
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  if (isLoopbackHost(text)) check(!text.empty() && loopbackCharacters(text));

  const auto request = parseRequestHead(text);
  if (!request) return 0;
  check(!request->method.empty() && !request->target.empty());
  const std::string reply = answer(kNoAssets, *request);
  check(reply.starts_with("HTTP/1.1 "));
  check(reply.find("\r\n\r\n") != std::string::npos);
  if (!isLoopbackHost(request->host)) check(reply.starts_with("HTTP/1.1 403 "));
  return 0;
}
