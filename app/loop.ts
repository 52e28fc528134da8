// The page's render loop: the loop logic of loop-core driven by the
// display's refresh callback, with the plate, the overlay and the heads-up
// text of the pattern area. Until the loop is installed every operation is a
// no-op, so early callers need no checks.

import { call } from './log';
import { S } from './state';
import { createLoop, type Loop, type LoopHost, type Surface2D } from './loop-core';
import { toneTick, tonesSounding } from './audio';

let inst: Loop | null = null;

export interface PageSurfaces {
  plate: HTMLCanvasElement | null;
  overlay: HTMLCanvasElement | null;
  hud: HTMLElement | null;
}

function makeSurface(w: number, h: number): Surface2D {
  if (typeof document !== 'undefined') {
    const c = document.createElement('canvas');
    c.width = w;
    c.height = h;
    return c;
  }
  return new OffscreenCanvas(w, h);
}

/** The host of the page: requestAnimationFrame, the high-resolution clock and the DOM. */
export function pageHost(s: PageSurfaces): LoopHost {
  return {
    clock: () => performance.now(),
    request: (cb) => { requestAnimationFrame(cb); },
    pageVisible: () => typeof document === 'undefined' || document.visibilityState !== 'hidden',
    plate: s.plate,
    overlay: s.overlay,
    makeSurface,
    pixelRatio: () => (typeof devicePixelRatio === 'number' ? devicePixelRatio : 1),
    hud: (text) => {
      if (s.hud && s.hud.textContent !== text) s.hud.textContent = text;
    },
    tonesSounding,
    fileSounding: () => call('fileSounding') === true,
    fileTick: (now) => {
      const pos = Number(call('filePosition'));
      if (Number.isFinite(pos)) S.audioTime = pos;
      call('analyseFile', now);
    },
    toneTick,
  };
}

/** Creates the page's loop over `S` (once). */
export function installLoop(host: LoopHost): Loop {
  if (!inst) inst = createLoop(host, S);
  return inst;
}

export function pageLoop(): Loop | null {
  return inst;
}

export const kick = (): void => inst?.kick();
export const requestStill = (): void => inst?.requestStill();
export const markOverlay = (): void => inst?.markOverlay();
export const setTier = (t: number): void => inst?.setTier(t);
export const checkSymmetry = (): void => inst?.checkSymmetry();
/** Fits the plate and the overlay to a pattern area `width` layout pixels wide. */
export const size = (width: number): void => inst?.size(width);
export const setReducedMotion = (on: boolean): void => inst?.setReducedMotion(on);
export const setOnScreen = (on: boolean): void => inst?.setOnScreen(on);
export const symmetrySoon = (): void => inst?.symmetrySoon();
export const wantLoop = (): boolean => inst?.wantLoop() ?? false;
