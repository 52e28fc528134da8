// The page's render loop: the loop logic of loop-core driven by the
// display's refresh callback, with the plate, the overlay and the heads-up
// text of the pattern area.

import type { AppContext } from './context';
import type { Audio } from './audio';
import { createLoop, type Loop, type LoopHost, type Surface2D } from './loop-core';
import { createStageGuard } from './flash-guard';
import { bindFlash } from '../binding/flash';
import { tasksRun } from '../scan/tasks';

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

// The canvas draws what a frame recorded after the frame's callbacks, in the
// same rendering task; a message posted from the frame runs once that is
// done, which makes it a fence on the whole frame.
function fence(): ((cb: () => void) => void) | undefined {
  if (typeof MessageChannel !== 'function') return undefined;
  const channel = new MessageChannel();
  let waiting: (() => void)[] = [];
  channel.port1.onmessage = () => {
    const due = waiting;
    waiting = [];
    for (const cb of due) cb();
  };
  return (cb) => {
    waiting.push(cb);
    if (waiting.length === 1) channel.port2.postMessage(0);
  };
}

// The page's own work, counted: its deferred tasks, and every change to
// its elements or text (an attribute such as a moving playhead's position
// is left out: it is repainted, not laid out, and would hide every frame).
function pageWork(): () => number {
  let writes = 0;
  if (typeof MutationObserver === 'function' && typeof document !== 'undefined') {
    new MutationObserver((records) => { writes += records.length; })
      .observe(document.body, { childList: true, characterData: true, subtree: true });
  }
  return () => writes + tasksRun();
}

// On a small plate the heads-up text wraps between its parts, never inside
// one, so "60 fps" is never split or cut; the text itself stays one string.
function writeHud(el: HTMLElement, text: string): void {
  const parts = text.split(' · ');
  el.replaceChildren();
  parts.forEach((part, i) => {
    const span = document.createElement('span');
    span.textContent = i < parts.length - 1 ? `${part} ·` : part;
    el.append(span);
    if (i < parts.length - 1) el.append(' ');
  });
}

/** The host of the page: requestAnimationFrame, the high-resolution clock and the DOM. */
export function pageHost(ctx: AppContext, s: PageSurfaces, audio: Audio, refresh: (caption: boolean) => void): LoopHost {
  const transport = () => ctx.hooks.use.transport;
  const input = () => ctx.hooks.use.input;
  return {
    clock: () => performance.now(),
    request: (cb) => { requestAnimationFrame(cb); },
    settled: fence(),
    pageWork: pageWork(),
    pageVisible: () => typeof document === 'undefined' || document.visibilityState !== 'hidden',
    plate: s.plate,
    overlay: s.overlay,
    makeSurface,
    pixelRatio: () => (typeof devicePixelRatio === 'number' ? devicePixelRatio : 1),
    hud: (text) => {
      if (s.hud && s.hud.textContent !== text) writeHud(s.hud, text);
    },
    tonesSounding: audio.tonesSounding,
    // The live input is measured exactly as a playing file is.
    fileSounding: () => transport().fileSounding() === true || input().listening() === true,
    fileTick: (now) => {
      if (input().listening()) {
        const t = input().time();
        ctx.store.update('clock', (st) => { st.audioTime = t; });
        input().analyse(now);
        return;
      }
      const pos = Number(transport().filePosition());
      if (Number.isFinite(pos)) ctx.store.update('clock', (st) => { st.audioTime = pos; });
      transport().analyseFile(now);
    },
    toneTick: audio.toneTick,
    refresh,
  };
}

/** The page's loop over the context's state, views and overlay slot. */
export function createPageLoop(ctx: AppContext, host: LoopHost): Loop {
  const flash = bindFlash(ctx.wasm);
  const guard = createStageGuard({
    guardFor: flash.flashGuard,
    makeSurface,
    enabled: () => ctx.S.limitFlashing,
    warn: ctx.log.warn,
  });
  return createLoop(host, {
    guard,
    store: ctx.store,
    views: ctx.views,
    tables: ctx.tables,
    log: ctx.log,
    overlays: () => ctx.hooks.use.overlays,
  });
}
