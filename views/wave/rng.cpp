#include "views/wave/rng.hpp"

namespace ondaleum::views {

double Rng::step(std::uint32_t& state) noexcept {
  // All arithmetic wraps modulo 2^32; >> is the logical shift.
  state += 0x6D2B79F5u;
  std::uint32_t t = state;
  t = (t ^ (t >> 15)) * (t | 1u);
  t ^= t + (t ^ (t >> 7)) * (t | 61u);
  return static_cast<double>(t ^ (t >> 14)) / 4294967296.0;
}

double Rng::next() noexcept { return step(state_); }

}  // namespace ondaleum::views
