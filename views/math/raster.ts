// The page half of the mathematical views' toolkit: caption numbers, the
// frame start and the cached off-screen layers. The numeric helpers (fold,
// stepDt, beatRate, splat, rasterLine, finish) are in the core
// (binding/math.ts).

import type { Palette } from '../../binding/core';
import type { SymGrid } from '../contract';

export type Ctx2D = CanvasRenderingContext2D | OffscreenCanvasRenderingContext2D;

/** The Fibonacci numbers that label spiral counts. */
export const FIB: readonly number[] = [1, 2, 3, 5, 8, 13, 21, 34, 55, 89, 144, 233];

export const TAU = 2 * Math.PI;

/** |c| as text: two decimals below 0.1, one below 1, else a whole number. */
export function centsTxt(c: number): string {
  const a = Math.abs(c);
  if (!Number.isFinite(a)) return '–';
  if (a < 0.1) return a.toFixed(2);
  if (a < 1) return a.toFixed(1);
  return String(Math.floor(a + 0.5));
}

/** A beat rate as text: two decimals below 10, else one. */
export function hzTxt(b: number): string {
  if (!Number.isFinite(b)) return '–';
  return b < 10 ? b.toFixed(2) : b.toFixed(1);
}

/**
 * Saves the drawing state, resets what another view may have left and
 * paints the background. Every frame that begins here restores at its end.
 */
export function begin(ctx: Ctx2D, W: number, H: number, pal: Palette): void {
  ctx.save();
  ctx.setTransform(1, 0, 0, 1, 0, 0);
  ctx.globalAlpha = 1;
  ctx.globalCompositeOperation = 'source-over';
  ctx.fillStyle = pal.bg;
  ctx.fillRect(0, 0, W, H);
}

/** An off-screen surface, its context and the key of the picture it holds (NaN: nothing valid). */
export interface Layer {
  c: HTMLCanvasElement | OffscreenCanvas | null;
  x: Ctx2D | null;
  key: number;
}

export const newLayer = (): Layer => ({ c: null, x: null, key: NaN });

/** Makes sure the layer is exactly W × H; a new size clears it and invalidates its key. */
export function layer(L: Layer, W: number, H: number): Layer & { c: HTMLCanvasElement | OffscreenCanvas; x: Ctx2D } {
  const w = Math.max(1, Math.floor(W));
  const h = Math.max(1, Math.floor(H));
  if (!L.c) {
    if (typeof document !== 'undefined') {
      const c = document.createElement('canvas');
      c.width = w;
      c.height = h;
      L.c = c;
    } else {
      L.c = new OffscreenCanvas(w, h);
    }
    L.x = L.c.getContext('2d') as Ctx2D | null;
    if (!L.x) throw new Error('no 2D drawing context');
    L.key = NaN;
  } else if (L.c.width !== w || L.c.height !== h) {
    L.c.width = w;
    L.c.height = h;
    L.key = NaN;
  }
  return L as Layer & { c: HTMLCanvasElement | OffscreenCanvas; x: Ctx2D };
}

/** A view's own 64 × 64 symmetry grid record. */
export const newSymGrid = (): SymGrid => ({ n: 64, data: new Float32Array(64 * 64) });

/** `rgba()` text of a colour triple at an opacity. */
export const rgba = (c: readonly number[], a: number): string => `rgba(${c[0]},${c[1]},${c[2]},${a})`;
