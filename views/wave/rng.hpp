#pragma once
// The views' seeded uniform generator: mulberry32, a 32-bit state advanced
// by a Weyl increment and passed through an xor-shift/multiply mix. Every
// user owns its own generator, so a view's pictures depend only on its seed
// and on how many draws it made.

#include <cstdint>

namespace ondaleum::views {

class Rng {
 public:
  explicit constexpr Rng(std::uint32_t seed) noexcept : state_(seed) {}

  // Next value in [0, 1): a 32-bit integer divided by 2^32.
  double next() noexcept;

  std::uint32_t state() const noexcept { return state_; }

  // One draw on a bare state word, for callers that keep the state
  // elsewhere (core.wasm keeps it in module memory for the page).
  static double step(std::uint32_t& state) noexcept;

 private:
  std::uint32_t state_;
};

}  // namespace ondaleum::views
