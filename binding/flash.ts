// Typed facade over the stage's flash guard in core.wasm. See
// core/flash.hpp for what counts as a flash and binding/flash_abi.cpp for
// the layout.

import type { WasmCore } from './loader';

interface FlashAbi {
  flash_new(cols: number, rows: number, cellW: number, cellH: number): number;
  flash_free(g: number): void;
  flash_admit(g: number, rgba: number, t: number, limit: number): number;
  flash_armed(g: number): number;
  flash_flashes(g: number): number;
  flash_reset(g: number): void;
}

/** One guard over a cols × rows grid of cells, each cellW × cellH CSS px. */
export interface FlashGuard {
  readonly cols: number;
  readonly rows: number;
  /**
   * Judges the next reduced frame (RGBA per cell) at `t` seconds and returns
   * the share, 0..255, of the change from the frame shown last that may be
   * shown; 255 means the frame as it is. Without `limit`, only counts.
   */
  admit(rgba: Uint8Array | Uint8ClampedArray, t: number, limit: boolean): number;
  /** The next frame could be limited: keep a copy of what is shown now. */
  armed(): boolean;
  /** The most flashes in the last second over a quarter of some field. */
  flashes(): number;
  reset(): void;
  /** Releases the guard; later calls judge nothing. */
  free(): void;
}

export function bindFlash(w: WasmCore) {
  const abi = w.exports as unknown as FlashAbi;
  return {
    /** A guard for the grid, or null when the grid cannot be judged. */
    flashGuard(cols: number, rows: number, cellW: number, cellH: number): FlashGuard | null {
      let g = abi.flash_new(cols | 0, rows | 0, +cellW, +cellH);
      if (!g) return null;
      const bytes = cols * rows * 4;
      // A buffer per guard: the page's guard and a meter may run side by side.
      let ptr = 0;
      try {
        ptr = w.alloc(bytes);
      } catch {
        abi.flash_free(g);
        return null;
      }
      return {
        cols,
        rows,
        admit(rgba, t, limit) {
          if (!g || rgba.length < bytes) return 255;
          w.put(ptr, rgba.subarray(0, bytes));
          return abi.flash_admit(g, ptr, t, limit ? 1 : 0);
        },
        armed: () => !!g && abi.flash_armed(g) === 1,
        flashes: () => (g ? abi.flash_flashes(g) : 0),
        reset: () => { if (g) abi.flash_reset(g); },
        free: () => {
          if (g) abi.flash_free(g);
          w.free(ptr);
          g = 0;
          ptr = 0;
        },
      };
    },
  };
}
