// Typed facade over the views' shared helpers in core.wasm: the seeded
// generator, bilinear resampling onto the 64 × 64 symmetry grid, its ring
// table and the ring-mean removal used for plate energy grids. Grids are
// float32 row-major squares (cell (x, y) at index y·n + x).

import { WasmCore } from './loader';

/** A square intensity grid for the symmetry classifier. */
export interface SymGrid { n: number; data: Float32Array }
/** Ring of each cell of a 64 × 64 grid, cells per ring, and a scratch sum per ring. */
export interface RingTable { readonly idx: Uint8Array; readonly n: Int32Array; readonly sum: Float64Array }
export type Rng = () => number;

interface ViewHelpersAbi {
  d1_rng_next(state: number): number;
  d1_resample(src: number, G: number, out: number): number;
  d1_chladni_symmetry_grid(E: number, G: number, out: number): number;
  d1_ring_idx(): number;
  d1_ring_n(): number;
}

const SYM_N = 64;
const SYM_CELLS = SYM_N * SYM_N;
const RING_SLOTS = 91;

export function bindViewHelpers(w: WasmCore) {
  const abi = w.exports as unknown as ViewHelpersAbi;

  // The one shared grid: the page owns its memory, so a caller may hold it
  // across calls into the module (it is overwritten by the next helper call).
  const SYM_GRID: SymGrid = { n: SYM_N, data: new Float32Array(SYM_CELLS) };

  const idxAt = abi.d1_ring_idx();
  const nAt = abi.d1_ring_n() >> 2;
  const RING_TABLE: RingTable = Object.freeze({
    idx: w.u8.slice(idxAt, idxAt + SYM_CELLS),
    n: Int32Array.from(new Int32Array(w.u32.buffer).subarray(nAt, nAt + RING_SLOTS)),
    sum: new Float64Array(RING_SLOTS),
  });

  // Generator states live in module memory, one word each; a word is given
  // back once its generator is collected.
  const freed = typeof FinalizationRegistry === 'function' ? new FinalizationRegistry<number>((p) => w.free(p)) : null;

  const gridCall = (fn: (src: number, G: number, out: number) => number, src: ArrayLike<number>, G: number): SymGrid => {
    const g = Number.isFinite(G) ? Math.floor(G) : 0;
    const cells = g >= 2 && src.length >= g * g ? g * g : 0;
    const inPtr = w.scratch('sym-grid-in', cells * 4);
    if (cells) {
      if (src instanceof Float32Array) w.put(inPtr, src.subarray(0, cells));
      else w.f32.set(Float32Array.from({ length: cells }, (_, k) => src[k]), inPtr >> 2);
    }
    const outPtr = w.scratch('sym-grid', SYM_CELLS * 4);
    fn(inPtr, cells ? g : 0, outPtr);
    SYM_GRID.data.set(w.f32.subarray(outPtr >> 2, (outPtr >> 2) + SYM_CELLS));
    return SYM_GRID;
  };

  return {
    SYM_GRID,
    RING_TABLE,

    /** A generator on [0, 1) seeded with the seed's signed 32-bit value. */
    rng(seed: number): Rng {
      const at = w.alloc(4);
      w.u32[at >> 2] = seed | 0;
      const next: Rng = () => abi.d1_rng_next(at);
      freed?.register(next, at);
      return next;
    },

    /** Bilinear resampling of a G × G grid onto SYM_GRID (zeros when G < 2 or the grid is short). */
    resampleSym: (src: ArrayLike<number>, G: number): SymGrid => gridCall(abi.d1_resample, src, G),

    /** resampleSym with every half-cell ring's mean removed; returns SYM_GRID. */
    chladniSymmetryGrid: (E: ArrayLike<number>, G: number): SymGrid => gridCall(abi.d1_chladni_symmetry_grid, E, G),
  };
}

export type ViewHelpers = ReturnType<typeof bindViewHelpers>;
