// The flash guard of the stage, as exported from core.wasm. A guard is an
// object owned by the page: flash_new returns it (0 for a grid it cannot
// judge) and flash_free releases it. flash_admit reads cols·rows RGBA
// bytes (index = 4·(y·cols + x)) and returns the share 0..255 of the change
// to show; see core/flash.hpp.

#include <cstddef>
#include <cstdint>
#include <new>
#include <span>

#include "binding/export.hpp"
#include "core/flash.hpp"

using ondaleum::core::FlashGrid;
using ondaleum::core::FlashGuard;

ONDALEUM_EXPORT FlashGuard* flash_new(int cols, int rows, double cellW, double cellH) {
  auto* g = new (std::nothrow) FlashGuard(FlashGrid{cols, rows, cellW, cellH});
  if (g && g->grid().cols == 0) {
    delete g;
    return nullptr;
  }
  return g;
}

ONDALEUM_EXPORT void flash_free(FlashGuard* g) { delete g; }

ONDALEUM_EXPORT int flash_admit(FlashGuard* g, const std::uint8_t* rgba, double t, int limit) {
  if (!g || !rgba) return 255;
  const std::size_t bytes = static_cast<std::size_t>(g->grid().cols) * static_cast<std::size_t>(g->grid().rows) * 4;
  return g->admit(std::span<const std::uint8_t>(rgba, bytes), t, limit != 0);
}

ONDALEUM_EXPORT int flash_armed(const FlashGuard* g) { return g && g->armed() ? 1 : 0; }
ONDALEUM_EXPORT int flash_flashes(const FlashGuard* g) { return g ? g->flashes() : 0; }
ONDALEUM_EXPORT void flash_reset(FlashGuard* g) {
  if (g) g->reset();
}
