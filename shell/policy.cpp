#include "shell/policy.hpp"

#include <array>
#include <random>

#include "shell/sha256.hpp"

namespace ondaleum::shell {

std::string contentSecurityPolicy(std::string_view scriptHash, std::string_view styleNonce) {
  // 'wasm-unsafe-eval' lets the page compile core.wasm; it allows no
  // JavaScript eval. connect-src names ipc: only: the page reaches the shell
  // through the web view's message handler, not a loop-back server.
  // frame-ancestors 'none': no other site may frame the served lab and steer
  // clicks through it.
  std::string script = "script-src 'self' 'unsafe-inline' blob: 'wasm-unsafe-eval'";
  if (!scriptHash.empty()) script.append(" 'sha256-").append(scriptHash).append("'");
  std::string style = "style-src 'self' 'unsafe-inline'";
  if (!styleNonce.empty()) style.append(" 'nonce-").append(styleNonce).append("'");
  return "default-src 'self'; " + script + "; " + style +
         "; img-src 'self' data: blob:; font-src 'self'; connect-src 'self' ipc:; worker-src 'self' blob:; "
         "media-src 'self' blob:; object-src 'none'; base-uri 'self'; form-action 'none'; "
         "frame-ancestors 'none'";
}

std::string freshNonce() {
  static thread_local std::random_device device;
  std::array<std::uint8_t, 16> bytes{};
  for (std::size_t i = 0; i < bytes.size(); i += 4) {
    const unsigned v = device();
    for (std::size_t k = 0; k < 4; ++k) bytes[i + k] = std::uint8_t(v >> (8 * k));
  }
  return base64(bytes);
}

}  // namespace ondaleum::shell
