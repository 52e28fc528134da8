// The stage's flash guard: after a view has drawn, the picture is reduced to
// a small grid of cells (the browser scales the stage down; nothing reads
// it back at full size) and judged by the core's flash detector. When the
// frame would make a fourth flash in a second over a quarter of a field of
// view, the frame shown last is laid back over it, at the strength the core
// asks for, so the change is blended toward what was on screen. A frame
// that passes is left exactly as the view drew it.
//
// The full-size copy of what was shown is kept only while the core says the
// next frame could be limited, so a calm picture costs one small reduction
// and the judgement.

import type { Surface2D } from './loop-core';
import type { FlashGuard } from '../binding/flash';

/** The cell size of the reduced stage, CSS px: a 341 × 256 field spans 16 × 12 cells. */
export const CELL_CSS = 341 / 16;
const MIN_CELLS = 4;
const MAX_CELLS = 64;
const SAMPLES = 4;

export interface StageGuardDeps {
  /** A guard for the grid (the core's), or null. */
  guardFor(cols: number, rows: number, cellW: number, cellH: number): FlashGuard | null;
  makeSurface(w: number, h: number): Surface2D;
  /** Whether frames are limited; when not, they are only counted. */
  enabled(): boolean;
  warn(err: unknown): void;
}

export interface StageGuard {
  /**
   * Judges what `plate` shows at `t` seconds and limits it when it must.
   * `cssWidth` is the stage's width in CSS px (the plate's own width when
   * unknown).
   */
  after(plate: Surface2D, t: number, cssWidth?: number): void;
  /** Figures for diagnostics: the shown picture's flashes over the last second, frames limited so far. */
  stats(): { flashes: number; limited: number; cells: number };
}

type Ctx2D = CanvasRenderingContext2D;

export function createStageGuard(deps: StageGuardDeps): StageGuard {
  let guard: FlashGuard | null = null;
  let fitted = [0, 0, 0];
  let small: Surface2D | null = null;
  let mid: Surface2D | null = null;
  let shown: Surface2D | null = null;
  let haveShown = false;
  let limited = 0;

  function fit(plate: Surface2D, cssWidth: number): boolean {
    const css = Number.isFinite(cssWidth) && cssWidth > 0 ? cssWidth : plate.width;
    if (guard && fitted[0] === css && fitted[1] === plate.width && fitted[2] === plate.height) return true;
    const cssHeight = (css * plate.height) / plate.width;
    const cols = Math.min(MAX_CELLS, Math.max(MIN_CELLS, Math.ceil(css / CELL_CSS)));
    const rows = Math.min(MAX_CELLS, Math.max(MIN_CELLS, Math.ceil(cssHeight / CELL_CSS)));
    guard?.free();
    guard = deps.guardFor(cols, rows, css / cols, cssHeight / rows);
    fitted = [css, plate.width, plate.height];
    small = deps.makeSurface(cols, rows);
    mid = deps.makeSurface(SAMPLES * cols, SAMPLES * rows);
    // The two scalings' settings, once: nothing else draws on these surfaces.
    for (const [s, smooth] of [[mid, false], [small, true]] as const) {
      const x = s.getContext('2d') as Ctx2D | null;
      if (!x) continue;
      x.globalCompositeOperation = 'copy';
      x.imageSmoothingEnabled = smooth;
      x.imageSmoothingQuality = 'medium';
    }
    shown = null;
    haveShown = false;
    return !!guard;
  }

  // Two scalings: the stage's pixels picked on a lattice four times the grid
  // (16 evenly spread pixels of each cell), then mip-mapped to the grid,
  // which averages them exactly. Mip-mapping the whole stage would average
  // every pixel but costs twice as much; filtering while picking costs half
  // as much again and read the views' moving texture barely more steadily.
  // Picking fewer pixels would let moving fine texture read as flicker.
  function reduce(plate: Surface2D): Uint8ClampedArray | null {
    const mc = mid!.getContext('2d') as Ctx2D | null;
    const c = small!.getContext('2d') as Ctx2D | null;
    if (!c || !mc) return null;
    mc.drawImage(plate as unknown as CanvasImageSource, 0, 0, plate.width, plate.height, 0, 0, mid!.width, mid!.height);
    c.drawImage(mid as unknown as CanvasImageSource, 0, 0, mid!.width, mid!.height, 0, 0, small!.width, small!.height);
    return c.getImageData(0, 0, small!.width, small!.height).data;
  }

  function after(plate: Surface2D, t: number, cssWidth = NaN): void {
    if (!(plate.width > 0 && plate.height > 0) || !Number.isFinite(t)) return;
    try {
      if (!fit(plate, cssWidth)) return;
      const px = reduce(plate);
      if (!px) return;
      const on = deps.enabled();
      const share = guard!.admit(px, t, on && haveShown);
      const pc = plate.getContext('2d') as Ctx2D | null;
      if (share < 255 && shown && pc) {
        pc.save();
        pc.setTransform(1, 0, 0, 1, 0, 0);
        pc.globalCompositeOperation = 'source-over';
        pc.globalAlpha = (255 - share) / 255;
        pc.drawImage(shown as unknown as CanvasImageSource, 0, 0);
        pc.restore();
        limited++;
      }
      haveShown = false;
      if (on && guard!.armed()) {
        if (!shown) shown = deps.makeSurface(plate.width, plate.height);
        const sc = shown.getContext('2d') as Ctx2D | null;
        if (sc) {
          sc.globalCompositeOperation = 'copy';
          sc.drawImage(plate as unknown as CanvasImageSource, 0, 0);
          haveShown = true;
        }
      }
    } catch (err) {
      // A guard that cannot judge must not take the picture with it.
      haveShown = false;
      deps.warn(err);
    }
  }

  return {
    after,
    stats: () => ({ flashes: guard ? guard.flashes() : 0, limited, cells: small ? small.width * small.height : 0 }),
  };
}
