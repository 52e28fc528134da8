// The render loop's logic: when to run, one animated frame with its cost
// measurement and tier control, reduced-motion still frames, the symmetry
// check cadence, overlay and readout rates, and surface fitting. The clock,
// the display callback, the surfaces and the sound state come from a host,
// so the page drives it with requestAnimationFrame and tests with a fake
// clock.

import type { Logger } from '../base/log';
import type { Tables } from '../base/state';
import type { Store } from '../base/store';
import type { Overlays } from './hooks';
import type { Registry } from '../views/registry';
import type { View } from '../views/contract';
import { grouped, roundHalfUp } from '../base/text';
import { createTierControl } from './tier-control';

/** A drawing surface: a canvas, an off-screen canvas or a test double. */
export interface Surface2D {
  width: number;
  height: number;
  getContext(kind: '2d'): unknown;
}

export interface LoopHost {
  /** Monotonic clock in milliseconds. */
  clock(): number;
  /** Requests one display callback, which receives a timestamp in milliseconds. */
  request(cb: (ts: number) => void): void;
  /**
   * Calls `cb` once the page has finished the work the current frame left
   * behind (the canvas's deferred drawing): the first task after the frame.
   */
  settled?(cb: () => void): void;
  /**
   * A count that moves whenever the page does work of its own that a fence
   * would time too: a deferred task (the track panel's painting, a file's
   * copying), or a change to the page's elements or text, which is laid out
   * and painted with the next frame.
   */
  pageWork?(): number;
  pageVisible(): boolean;
  plate: Surface2D | null;
  overlay: Surface2D | null;
  /** A new off-screen surface for still bursts. */
  makeSurface(w: number, h: number): Surface2D;
  /** Device pixels per layout pixel; anything not positive counts as 1. */
  pixelRatio(): number;
  /** Writes the heads-up text. */
  hud(text: string): void;
  tonesSounding(): boolean;
  fileSounding(): boolean;
  /** A playing file: advance `S.audioTime` to the file position and run the live analysis. */
  fileTick(now: number): void;
  /** Sounding tones: advance `S.audioTime` on the tone clock and capture measured features. */
  toneTick(now: number): void;
  /**
   * The refresh while sound plays, at most 8 times a second: readouts, the
   * chart's marker and the pitch clock; with `caption`, at most once a
   * second, the caption too.
   */
  refresh(caption: boolean): void;
}

/** What the loop reads and writes besides its host. */
export interface LoopDeps {
  readonly store: Store;
  readonly views: Registry;
  readonly tables: Tables;
  readonly log: Logger;
  /** The overlay drawer and the classifier (the slot's current members). */
  overlays(): Overlays;
  /**
   * Sees every picture the plate is about to show, after the view drew it,
   * and may limit it (the flash guard). `cssWidth` is the plate's layout
   * width when known.
   */
  readonly guard?: { after(plate: Surface2D, t: number, cssWidth?: number): void; stats?(): object };
}

type Ctx = CanvasRenderingContext2D;

const RING = 60;
// The display's period is learnt from a window of intervals only when the
// display keeps one: its median within a tenth of its quickest tenth. Some
// displays (the window without a GPU) call back when the last picture has
// gone out, at no fixed period and often twice a refresh; their intervals
// say nothing about what a frame cost, and its quickest tenth would take a
// few milliseconds for the period and every interval for a slow frame.
const QUICK_INDEX = 6;
const MEDIAN_INDEX = 30;
const STEADY = 1.1;
/** A stall longer than this says nothing more about the frame before it. */
const MAX_LATE_MS = 100;
const STILL_FRAMES = 120;
const PLAYBACK_STILL_FRAMES = 12;
const SLICE_MS = 10;

export function createLoop(host: LoopHost, deps: LoopDeps) {
  const { store, views, tables, log } = deps;
  const S = store.S;
  const warn = log.warn;
  const viewOf = (mode: string): View | undefined => views[mode];
  const L = {
    pending: false,
    lastTs: null as number | null,
    simT: 0,
    onScreen: true,
    overlayDirty: true,
    settleLeft: 0,
    scratch: null as Surface2D | null,
    intervals: new Float32Array(RING),
    sortedIntervals: new Float32Array(RING),
    ii: 0,
    /** The display's period in ms, learnt from the intervals; unknown at first. */
    period: Infinity,
    /** Where the last animated frame's cost went, while the next interval may still add to it. */
    prev: null as { slot: number; gen: number } | null,
    /** The frame before it and the interval after that frame, judged once the next interval is known. */
    late: null as { at: { slot: number; gen: number }; gap: number } | null,
    /** The view whose frames are being measured. */
    view: null as string | null,
    measured: false,
    /** Counts animated frames, so a late fence can tell it is late. */
    frameNo: 0,
    /** The last frame whose callback also wrote the page (readouts, overlay). */
    sharedFrame: 0,
    /** The page's work count at the last fence. */
    workSeen: undefined as number | undefined,
    /** Fences that counted and fences left out for the page's own work, for diagnostics. */
    fenced: 0,
    shared: 0,
    /** The callback's own work after the last frame, ms. */
    afterMs: 0,
    /** The weight of the last frame in the smoothed figures. */
    weight: 1,
    /** The view call alone, smoothed: the figure the loop used to go by. */
    callMs: 0,
    /** The whole frame, smoothed: the view call, its deferred drawing and a late next frame. */
    emaMs: 0,
    /** The whole-frame figure of the frames already complete, for the heads-up text. */
    shownMs: 0,
    /** The smoothed interval between frames, seconds. */
    frameGap: 1 / 60,
    fps: 60,
    lastOv: 0,
    lastRead: 0,
    lastCap: 0,
    lastHud: 0,
    lastStill: 0,
    symAt: 0,
    seenVer: -1,
    cssWidth: NaN,
  };

  const tiers = createTierControl();
  const now = () => host.clock() / 1000;
  const sounding = () => host.tonesSounding() || host.fileSounding();
  const ctxOf = (s: Surface2D | null) => (s ? (s.getContext('2d') as Ctx | null) : null);

  function fillBg(s: Surface2D | null): void {
    const ctx = ctxOf(s);
    if (!s || !ctx) return;
    ctx.setTransform(1, 0, 0, 1, 0, 0);
    ctx.globalAlpha = 1;
    ctx.globalCompositeOperation = 'source-over';
    ctx.fillStyle = tables.PAL.bg;
    ctx.fillRect(0, 0, s.width, s.height);
  }

  // One call of the view's frame; false when it threw. A failing view must
  // not keep a still burst alive, or the loop would never settle.
  function drawView(view: View, s: Surface2D, t: number, dt: number): boolean {
    try {
      view.frame!(ctxOf(s) as Ctx, s.width, s.height, t, dt);
      return true;
    } catch (err) {
      warn(err);
      L.settleLeft = 0;
      return false;
    }
  }

  function guard(plate: Surface2D, t: number): void {
    if (deps.guard) log.guard(() => deps.guard!.after(plate, t, L.cssWidth));
  }

  function wantLoop(): boolean {
    if (!host.pageVisible()) return false;
    if (sounding()) return true;
    return L.onScreen && (!S.reducedMotion || L.settleLeft > 0);
  }

  function kick(): void {
    if (L.pending || !wantLoop()) return;
    L.lastTs = null;
    L.pending = true;
    host.request(loop);
  }

  function requestStill(): void {
    if (!S.reducedMotion) return;
    L.settleLeft = STILL_FRAMES;
    kick();
  }

  function drawOverlay(t: number): void {
    L.overlayDirty = false;
    L.lastOv = t;
    const o = host.overlay;
    const ctx = ctxOf(o);
    if (o && ctx) deps.overlays().overlay(ctx, o.width, o.height);
  }

  function markOverlay(): void {
    L.overlayDirty = true;
    if (!L.pending) drawOverlay(now());
  }

  function setTier(t: number): void {
    if (S.tier !== t) store.update('tier', (s) => { s.tier = t; });
    tiers.set(t);
  }

  // A frame's cost grew once more of it was seen; the smoothed figure follows.
  function amend(at: { slot: number; gen: number }, ms: number): void {
    L.emaMs += L.weight * tiers.amend(at, ms);
  }

  // The interval since the last callback: it learns the display's period, and
  // what a frame ran over that period is its cost too (drawing that finished
  // somewhere the fence does not see, or a page kept waiting). A frame is
  // judged on its interval and the next one together: a late callback
  // followed by an early one is the display catching up, not a slow frame.
  function interval(gapMs: number): void {
    L.intervals[L.ii] = gapMs;
    L.ii = (L.ii + 1) % RING;
    if (L.ii === 0) {
      L.sortedIntervals.set(L.intervals);
      L.sortedIntervals.sort();
      const median = L.sortedIntervals[MEDIAN_INDEX];
      if (median <= STEADY * L.sortedIntervals[QUICK_INDEX]) L.period = Math.min(L.period, median);
    }
    if (L.late && Number.isFinite(L.period)) {
      const gap = Math.min(L.late.gap, (L.late.gap + gapMs) / 2);
      amend(L.late.at, Math.min(MAX_LATE_MS, gap - L.period));
    }
    L.late = L.prev ? { at: L.prev, gap: gapMs } : null;
  }

  function hudText(): string {
    const tier = tables.TIERS[S.tier];
    let s = tier ? tier.name : '';
    if (S.mode === 'chladni' && tier) s += ` · ${grouped(tier.particles)} grains`;
    const ms = Number.isFinite(L.shownMs) ? (roundHalfUp(L.shownMs * 10) / 10).toFixed(1) : '–';
    const fps = Number.isFinite(L.fps) ? String(roundHalfUp(L.fps)) : '–';
    return `${s} · ${ms} ms/frame · ${fps} fps`;
  }

  // Each view keeps its own tier, so one that cannot hold a tier lowers only
  // itself; a view comes back at the tier it last held.
  function enterView(): void {
    if (S.mode === L.view) return;
    L.view = S.mode;
    L.measured = false;
    const own = tiers.enter(S.mode);
    if (own !== S.tier) store.update('tier', (s) => { s.tier = own; });
  }

  function frame(t: number, real: number): void {
    const dt = Math.min(real, 0.05);
    const plate = host.plate;
    if (!plate) return;
    enterView();
    const view = viewOf(S.mode);
    const t0 = host.clock();
    if (view && typeof view.frame === 'function') {
      if (!drawView(view, plate, L.simT, dt)) return;
    } else {
      fillBg(plate);
    }
    const ms = host.clock() - t0;
    guard(plate, t);
    L.simT += dt;
    L.callMs = L.measured ? L.callMs + 0.1 * (ms - L.callMs) : ms;
    // The heads-up figure stays one frame behind, where the cost is whole.
    L.shownMs = L.measured ? L.emaMs : ms;
    L.weight = L.measured ? 0.1 : 1;
    L.emaMs += L.weight * (ms - L.emaMs);
    L.measured = true;
    // The rate is frames over time: smoothing the intervals, not their
    // inverses, which would read 40 fps for frames alternating 60 and 20.
    L.frameGap += 0.1 * (real - L.frameGap);
    L.fps = 1 / L.frameGap;
    const at = tiers.record(ms);
    L.prev = at;
    // Much of the drawing happens after the call returns (the canvas draws
    // what it recorded, the guard reads it back); the first task after the
    // frame sees all of it. What the callback did after the frame (symmetry,
    // overlay, readouts) is the same at every tier and is left out. A fence
    // that comes only after the next frame began would count that frame
    // too; that frame's interval has told already. Nor does a fence tell
    // when the page's own work ran before it: a task of the page's, the
    // layout and painting of what the page changed since the last fence, or
    // of what the readouts and the overlay drew in the same callback (eight
    // to ten times a second, the same at every tier). Those frames keep
    // their call and interval; the frames around them still show what the
    // view leaves behind.
    const n = ++L.frameNo;
    L.afterMs = 0;
    host.settled?.(() => {
      const work = host.pageWork?.();
      const alone = work === L.workSeen && L.sharedFrame !== n;
      L.workSeen = work;
      if (n !== L.frameNo) return;
      if (!alone) {
        L.shared++;
        return;
      }
      L.fenced++;
      amend(at, host.clock() - t0 - L.afterMs);
    });

    const next = tiers.decide(real, S.tier);
    if (next !== S.tier) setTier(next);

    if (t - L.lastHud >= 0.25) {
      L.lastHud = t;
      host.hud(hudText());
    }
  }

  function still(t: number): void {
    if (sounding() && L.settleLeft === 0 && t - L.lastStill >= 0.5) L.settleLeft = PLAYBACK_STILL_FRAMES;
    if (L.settleLeft === 0) return;
    const plate = host.plate;
    if (!plate) {
      L.settleLeft = 0; // nothing to present: let the loop go idle
      return;
    }
    enterView();
    const view = viewOf(S.mode);
    if (view && typeof view.frame === 'function') {
      if (!L.scratch || L.scratch.width !== plate.width || L.scratch.height !== plate.height) {
        L.scratch = host.makeSurface(plate.width, plate.height);
      }
      const t0 = host.clock();
      while (L.settleLeft > 1 && host.clock() - t0 < SLICE_MS) {
        if (!drawView(view, L.scratch, L.simT, 1 / 60)) return;
        L.simT += 1 / 60;
        L.settleLeft--;
      }
      if (L.settleLeft > 1) return;
      if (!drawView(view, plate, L.simT, 1 / 60)) return;
      L.simT += 1 / 60;
    } else {
      fillBg(plate);
    }
    guard(plate, t);
    L.settleLeft = 0;
    L.lastStill = t;
    L.overlayDirty = true;
    L.symAt = t;
    host.hud('Reduced motion: still frame');
  }

  function checkSymmetry(): void {
    const view = viewOf(S.mode);
    if (!view || view.symmetryApplicable === false || typeof view.symmetryGrid !== 'function') return;
    const grid = log.guard(() => view.symmetryGrid!());
    if (!grid) return;
    const result = deps.overlays().classify(grid);
    if (!result || typeof result !== 'object') return;
    const changed = result.label !== S.symmetry.label;
    store.update(changed ? 'symmetry' : 'symmetryScore', (s) => { s.symmetry = result; });
    if (S.overlay === 'auto') L.overlayDirty = true;
  }

  function loop(ts: number): void {
    L.pending = false;
    if (!wantLoop()) {
      L.prev = null;
      L.late = null;
      return;
    }
    // Ask for the next callback first, so nothing below can stop the loop.
    L.pending = true;
    host.request(loop);
    if (L.lastTs !== null) interval(ts - L.lastTs);
    L.prev = null;
    L.frameNo++;
    const real = L.lastTs === null ? 1 / 60 : Math.min(0.1, Math.max(0.001, (ts - L.lastTs) / 1000));
    const t = now();
    L.lastTs = ts;
    let framed = NaN;
    try {
      const file = host.fileSounding();
      if (file) host.fileTick(t);
      else if (host.tonesSounding()) host.toneTick(t);

      if (L.onScreen) {
        if (S.reducedMotion) still(t);
        else frame(t, real);
        framed = host.clock();
        if (S.version !== L.seenVer) {
          L.seenVer = S.version;
          L.symAt = Math.min(L.symAt, t + 0.15);
        }
        if (t >= L.symAt && L.settleLeft === 0) {
          L.symAt = t + 0.6;
          checkSymmetry();
        }
        const gap = file ? (S.reducedMotion ? 0.5 : 0.1) : 0;
        if ((L.overlayDirty || (file && S.overlay !== 'none')) && t - L.lastOv >= gap) {
          drawOverlay(t);
          L.sharedFrame = L.frameNo;
        }
      }

      if (sounding() && t - L.lastRead >= 0.125) {
        L.lastRead = t;
        const caption = t - L.lastCap >= 1;
        if (caption) L.lastCap = t;
        host.refresh(caption);
        L.sharedFrame = L.frameNo;
      }
    } catch (err) {
      warn(err);
      L.settleLeft = 0;
    }
    // Whatever this frame changed reaches the subscribers once, now.
    store.flush();
    if (Number.isFinite(framed)) L.afterMs = host.clock() - framed;
  }

  /** Fits both surfaces to a pattern area `width` layout pixels wide. */
  function size(width: number): void {
    const ratio = host.pixelRatio();
    const dpr = Number.isFinite(ratio) && ratio > 0 ? ratio : 1;
    const px = Math.min(900, roundHalfUp(width * Math.min(dpr, 2)));
    if (!(px > 0)) return;
    L.cssWidth = width;
    const { plate, overlay } = host;
    const fits = (s: Surface2D | null) => !s || (s.width === px && s.height === px);
    if (fits(plate) && fits(overlay)) return;
    for (const s of [plate, overlay]) {
      if (s) {
        s.width = px;
        s.height = px;
      }
    }
    markOverlay();
    requestStill();
  }

  function setReducedMotion(on: boolean): void {
    store.update('motion', (s) => { s.reducedMotion = !!on; });
    tiers.restart();
    if (S.reducedMotion) {
      requestStill();
    } else {
      // A half-done still would otherwise block symmetry checks for good.
      L.settleLeft = 0;
      kick();
    }
  }

  function setOnScreen(on: boolean): void {
    L.onScreen = !!on;
    kick();
  }

  /** Brings the next symmetry check forward to at most 0.15 s from now. */
  function symmetrySoon(): void {
    L.symAt = Math.min(L.symAt, now() + 0.15);
  }

  /** A copy of the loop's private state, for diagnostics. */
  function snapshot() {
    const { intervals, sortedIntervals, scratch, prev, late, ...rest } = L;
    return { ...rest, ...tiers.snapshot(), hasScratch: !!scratch, flash: deps.guard?.stats?.() ?? null };
  }

  return {
    wantLoop, kick, requestStill, markOverlay, setTier, loop, frame, still, checkSymmetry, size,
    setReducedMotion, setOnScreen, symmetrySoon, snapshot,
    get simT() { return L.simT; },
    get pending() { return L.pending; },
  };
}

export type Loop = ReturnType<typeof createLoop>;
