#pragma once
#include <string>
#include <string_view>

namespace ondaleum::shell {

// The content security policy of every response. A page adds its inline
// script's hash to script-src and the fresh nonce of its style block to
// style-src; other resources pass empty strings.
std::string contentSecurityPolicy(std::string_view scriptHash, std::string_view styleNonce);

// A fresh random nonce (base64 of 16 bytes) for one response.
std::string freshNonce();

// The pages carry this value in their style element's nonce attribute; every
// response replaces it with a fresh nonce.
inline constexpr std::string_view kNoncePlaceholder = "__ONDALEUM_STYLE_NONCE__";

}  // namespace ondaleum::shell
