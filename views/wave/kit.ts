// Helpers shared by the wave-model views, the measurement views and the
// stills gallery: the seeded generator and the symmetry-grid helpers (from
// the numeric core), pixel surfaces, caption wording and peak selection.
//
// The pure helpers (surfaces, pixel words, caption numbers) are plain
// functions; those that read the state or the core's tables come bound to
// one state in a `ViewKit`, which the application hands to every view.

import type { Peak, Tier } from '../../binding/core';
import type { ViewHelpers, RingTable, Rng, SymGrid } from '../../binding/view_helpers';
import type { State, Tables } from '../../base/state';
import { roundHalfUp } from '../../base/text';

export type { Rng, SymGrid, RingTable };

export interface Surface {
  c: HTMLCanvasElement | OffscreenCanvas;
  x: CanvasRenderingContext2D | OffscreenCanvasRenderingContext2D;
  img: ImageData;
  u32: Uint32Array;
  w: number;
  h: number;
}

/** An off-screen w × h surface with a pixel image and a word view of it (one word per pixel). */
export function offscreenSurface(w: number, h: number): Surface {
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

/** A frequency for captions: whole hertz from 100 up, one decimal below. */
export function formatHz(f: number): string {
  if (!Number.isFinite(f)) return '–';
  if (f >= 100) return String(roundHalfUp(f));
  return (roundHalfUp(f * 10) / 10).toFixed(1);
}

type Ctx2D = CanvasRenderingContext2D | OffscreenCanvasRenderingContext2D;

/**
 * The n strongest valid peaks (finite f and a above 0), largest amplitude
 * first; equal amplitudes keep their input order. A new list: the input is
 * never reordered.
 */
export function strongestPeaksOf(n: number, peaks: readonly Peak[]): Peak[] {
  const ok = peaks.filter((p) => p && Number.isFinite(p.f) && p.f > 0 && Number.isFinite(p.a) && p.a > 0);
  ok.sort((x, y) => y.a - x.a); // Array.prototype.sort is stable
  return ok.slice(0, Math.max(0, Math.floor(n) || 0));
}

/** The helpers bound to one state, its tables and the core's helper facade. */
export function bindViewKit(S: Readonly<State>, tables: Tables, core: ViewHelpers) {
  return {
    /** The one shared 64 × 64 symmetry grid; overwritten by the next helper call. */
    SYM_GRID: core.SYM_GRID,
    RING_TABLE: core.RING_TABLE,

    /** Seeded uniform generator on [0, 1) (mulberry32). */
    rng: (seed: number): Rng => core.rng(seed),

    /** Bilinear resampling of a G × G grid (rows from the top) onto SYM_GRID. */
    resampleSym: (src: ArrayLike<number>, G: number): SymGrid => core.resampleSym(src, G),

    /** A G × G energy grid resampled onto SYM_GRID with each ring's mean removed. */
    chladniSymmetryGrid: (E: ArrayLike<number>, G: number): SymGrid => core.chladniSymmetryGrid(E, G),

    /** The current quality tier, or "High" when `S.tier` is not a valid index. */
    currentTier(): Tier {
      return (Number.isInteger(S.tier) ? tables.TIERS[S.tier] : undefined) ?? tables.TIERS[2];
    },

    /** The n strongest valid peaks of `peaks` (default `S.peaks`); see `strongestPeaksOf`. */
    strongestPeaks: (n: number, peaks: readonly Peak[] = S.peaks): Peak[] => strongestPeaksOf(n, peaks),

    /** The subject of a caption sentence about the current sound. */
    soundSubject(): string {
      if (S.source !== 'tones') return 'Your audio';
      if (S.tuning === 'scale' && S.scale) return `Degree ${S.degree} of ${S.scale.name}`;
      const iv = tables.INTERVALS.find((i) => i.id === S.intervalId);
      if (!iv) return 'The sound';
      if (iv.semis === null) return 'The golden-ratio interval (φ)';
      const tuning = iv.semis % 12 === 0 ? '' : S.tuning === 'just' ? 'just ' : '12-TET ';
      return `The ${tuning}${iv.name.toLowerCase()}`;
    },

    /** Undoes what another view may have left on ctx and paints the background. */
    beginFrame(ctx: Ctx2D, W: number, H: number): void {
      ctx.setTransform(1, 0, 0, 1, 0, 0);
      ctx.globalCompositeOperation = 'source-over';
      ctx.globalAlpha = 1;
      ctx.fillStyle = tables.PAL.bg;
      ctx.fillRect(0, 0, W, H);
      ctx.imageSmoothingEnabled = true;
    },
  };
}

export type ViewKit = ReturnType<typeof bindViewKit>;
