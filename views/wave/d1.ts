// Helpers shared by the wave-model views, the measurement views and the
// stills gallery: the seeded generator and the symmetry-grid helpers (from
// the numeric core), pixel surfaces, caption wording and peak selection.

import type { Peak, Tier } from '../../binding/core';
import type { D1, RingTable, Rng, SymGrid } from '../../binding/d1';
import { INTERVALS, PAL, S, TIERS } from '../../app/state';

export type { Rng, SymGrid, RingTable };

let core: D1 | null = null;

function d1(): D1 {
  if (!core) throw new Error('view helpers used before the numeric core was installed');
  return core;
}

/** Installs the core's helpers; the engine does this once at start-up. */
export function installD1(facade: D1): void {
  core = facade;
  D1_SYM = facade.D1_SYM;
  D1_RING = facade.D1_RING;
}

/** The one shared 64 × 64 symmetry grid; overwritten by the next helper call. */
export let D1_SYM: SymGrid = { n: 64, data: new Float32Array(64 * 64) };
export let D1_RING: RingTable = { idx: new Uint8Array(0), n: new Int32Array(0), sum: new Float64Array(0) };

/** Seeded uniform generator on [0, 1) (mulberry32). */
export function d1Rng(seed: number): Rng {
  return d1().d1Rng(seed);
}

/** Bilinear resampling of a G × G grid (rows from the top) onto D1_SYM. */
export function d1Resample(src: ArrayLike<number>, G: number): SymGrid {
  return d1().d1Resample(src, G);
}

/** A G × G energy grid resampled onto D1_SYM with each ring's mean removed. */
export function chladniSymmetryGrid(E: ArrayLike<number>, G: number): SymGrid {
  return d1().chladniSymmetryGrid(E, G);
}

export interface Surface {
  c: HTMLCanvasElement | OffscreenCanvas;
  x: CanvasRenderingContext2D | OffscreenCanvasRenderingContext2D;
  img: ImageData;
  u32: Uint32Array;
  w: number;
  h: number;
}

/** An off-screen w × h surface with a pixel image and a word view of it (one word per pixel). */
export function d1Surface(w: number, h: number): Surface {
  const W = Math.max(1, Math.floor(w) || 1);
  const H = Math.max(1, Math.floor(h) || 1);
  let c: HTMLCanvasElement | OffscreenCanvas;
  if (typeof document !== 'undefined') {
    c = document.createElement('canvas');
    c.width = W;
    c.height = H;
  } else {
    c = new OffscreenCanvas(W, H);
  }
  const x = c.getContext('2d') as CanvasRenderingContext2D | OffscreenCanvasRenderingContext2D | null;
  if (!x) throw new Error('no 2D drawing context');
  const img = x.createImageData(W, H);
  return { c, x, img, u32: new Uint32Array(img.data.buffer), w: W, h: H };
}

/** The pixel word of R, G, B, A bytes in memory order (little-endian). */
export function d1Pack(r: number, g: number, b: number, a: number): number {
  return ((a << 24) | (b << 16) | (g << 8) | r) >>> 0;
}

// Half-way cases round toward +∞, as everywhere in the lab's texts.
const roundHalfUp = (v: number) => Math.floor(v + 0.5);

/** A frequency for captions: whole hertz from 100 up, one decimal below. */
export function d1Hz(f: number): string {
  if (!Number.isFinite(f)) return '–';
  if (f >= 100) return String(roundHalfUp(f));
  return (roundHalfUp(f * 10) / 10).toFixed(1);
}

/** The current quality tier, or "High" when `S.tier` is not a valid index. */
export function d1Tier(): Tier {
  return (Number.isInteger(S.tier) ? TIERS[S.tier] : undefined) ?? TIERS[2];
}

/**
 * The n strongest valid peaks (finite f and a above 0), largest amplitude
 * first; equal amplitudes keep their input order. A new list: the input is
 * never reordered.
 */
export function d1Top(n: number, peaks: readonly Peak[] = S.peaks): Peak[] {
  const ok = peaks.filter((p) => p && Number.isFinite(p.f) && p.f > 0 && Number.isFinite(p.a) && p.a > 0);
  ok.sort((x, y) => y.a - x.a); // Array.prototype.sort is stable
  return ok.slice(0, Math.max(0, Math.floor(n) || 0));
}

/** The subject of a caption sentence about the current sound. */
export function d1Sound(): string {
  if (S.source === 'file') return 'Your audio';
  const iv = INTERVALS.find((i) => i.id === S.intervalId);
  if (!iv) return 'The sound';
  if (iv.semis === null) return 'The golden-ratio interval (φ)';
  const tuning = iv.semis % 12 === 0 ? '' : S.tuning === 'just' ? 'just ' : '12-TET ';
  return `The ${tuning}${iv.name.toLowerCase()}`;
}

type Ctx2D = CanvasRenderingContext2D | OffscreenCanvasRenderingContext2D;

/** Undoes what another view may have left on ctx and paints the background. */
export function d1Begin(ctx: Ctx2D, W: number, H: number): void {
  ctx.setTransform(1, 0, 0, 1, 0, 0);
  ctx.globalCompositeOperation = 'source-over';
  ctx.globalAlpha = 1;
  ctx.fillStyle = PAL.bg;
  ctx.fillRect(0, 0, W, H);
  ctx.imageSmoothingEnabled = true;
}
