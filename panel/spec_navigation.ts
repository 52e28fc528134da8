// Finding one's way around the spectrogram: the part of the track and of
// the frequency axis shown (which the timeline shares), zoom and pan by
// buttons, wheel, ranges dragged along the axes and keys, the keyboard
// cursor, and the readout line under the chart with its polite announcement.

import type { Owner } from '../base/owner';
import { clamp } from '../base/text';
import { AX, LX, fAt, tAt, yF } from './chart_geometry';
import { READOUT_IDLE, type SpecDom } from './chart_markup';
import type { WordedResult } from './chart_scene';
import { throttledAnnouncer } from './announcer';
import { cellAt, downOf } from './chart_tips';
import {
  MIN_RATIO, MIN_SECONDS, fullView, isZoomed, panFreq, panTime, sameView, showing, withFreq, withTime,
  zoomFreq, zoomTime, type ChartView, type Extent,
} from './chart_zoom';
import type { TrackText } from './contract';

/** One button press or key zooms by this factor. */
const ZOOM_STEP = 2;
/** A press that moves less than this along an axis is a click, not a range (px). */
const DRAG_MIN = 4;

/** What the navigation needs of the charts. */
export interface NavigationHost {
  owner: Owner;
  sp: SpecDom;
  text: TrackText;
  /** The result shown, and whether it takes clicks and keys ("ready"). */
  result(): WordedResult | null;
  ready(): boolean;
  /** The spectrogram's width as last drawn (0: not drawn) and its height. */
  width(): number;
  height(): number;
  position(): number;
  cursorAt(t: number | null): void;
  seekPlay(t: number): void;
  playing(): boolean;
  pause(): void;
  resume(): void;
  /** The view moved: what pointed into the old drawing goes, and both charts are drawn anew. */
  moved(): void;
  unhover(): void;
}

/** What a chart's axes do with a press: start a range (down), follow it (move), end it (up: true when it zoomed). */
export interface AxisDrag {
  down(e: PointerEvent): void;
  move(e: PointerEvent): void;
  up(e: PointerEvent): boolean;
  cancel(): void;
}

export function createSpecNavigation(h: NavigationHost) {
  const { owner, sp, text } = h;
  /** What both charts show of the track, and the spectrogram of its frequency axis. */
  let view: ChartView = { t0: 0, t1: 0, f0: 1, f1: 2 };
  /** The keyboard cursor (time and frequency); null when unset. */
  let key: { t: number; f: number } | null = null;
  let focused = false;
  const say = throttledAnnouncer(owner, sp.live);
  /** A range being dragged along one of the axes, in px from the chart's corner. */
  let range: { axis: 'time' | 'freq'; from: number; to: number } | null = null;

  const R = () => h.result();
  const extent = (): Extent => ({ duration: R()!.duration, fmin: R()!.spec.fmin, fmax: R()!.spec.fmax });
  const zoomed = (): boolean => R() !== null && isZoomed(view, extent());
  const bot = (): number => h.height() - AX;

  /** Shows another part of the track or of the frequency axis. */
  function setView(next: ChartView): void {
    if (!R() || sameView(next, view)) return;
    view = next;
    showRange();
    h.moved();
  }

  // The readout ------------------------------------------------------------------

  function readoutAt(t: number, f: number): string {
    const r = R()!;
    return text.readout(t, f, r.a4, cellAt(r, t, downOf(r, f)));
  }

  /** The line under the chart: a point's readout, or (null) the keyboard cursor's, or the hint. */
  function showReadout(said: string | null): void {
    const e = sp.readout;
    if (said === null && focused && key && R()) said = readoutAt(key.t, key.f);
    e.dataset.idle = String(said === null);
    e.textContent = said ?? READOUT_IDLE;
  }

  /** The readout of the point at height y (px) and time t under the pointer. */
  const pointAt = (t: number, y: number): void => showReadout(readoutAt(t, fAt(y, view.f0, view.f1, bot())));

  // The shown range ----------------------------------------------------------------

  /** The shown range in words, the buttons that can act, and the range for tests and assistive technology. */
  function showRange(): void {
    const r = R();
    if (!r) return;
    const e = extent();
    const notes = `${text.noteOf(view.f0, r.a4)}–${text.noteOf(view.f1, r.a4)}`;
    sp.range.textContent = `Showing ${text.tenths(view.t0)}–${text.tenths(view.t1)} · `
      + `${view.f0.toFixed(1)}–${view.f1.toFixed(1)} Hz (${notes})`;
    const fig = sp.figure.dataset;
    fig.t0 = String(view.t0);
    fig.t1 = String(view.t1);
    fig.f0 = String(view.f0);
    fig.f1 = String(view.f1);
    const z = sp.zoom;
    z.timeIn.disabled = view.t1 - view.t0 <= Math.min(e.duration, MIN_SECONDS) + 1e-9;
    z.timeOut.disabled = view.t0 <= 1e-9 && view.t1 >= e.duration - 1e-9;
    z.pitchIn.disabled = view.f1 / view.f0 <= MIN_RATIO * (1 + 1e-9);
    z.pitchOut.disabled = view.f0 <= e.fmin * (1 + 1e-9) && view.f1 >= e.fmax * (1 - 1e-9);
    z.reset.disabled = !zoomed();
  }

  // Zoom by buttons and wheel --------------------------------------------------------

  /** Where zooms hold still: the keyboard cursor, else the middle of the view. */
  const anchorT = (): number => key?.t ?? (view.t0 + view.t1) / 2;
  const anchorF = (): number => key?.f ?? Math.sqrt(view.f0 * view.f1);

  const zoomT = (factor: number, at = anchorT()) => { if (R()) setView(zoomTime(view, extent(), factor, at)); };
  const zoomF = (factor: number, at = anchorF()) => { if (R()) setView(zoomFreq(view, extent(), factor, at)); };
  const resetView = () => { if (R()) setView(fullView(extent())); };

  const press = (b: HTMLButtonElement, fn: () => void) => owner.listen(b, 'click', () => { if (h.ready()) fn(); });
  press(sp.zoom.timeIn, () => zoomT(ZOOM_STEP));
  press(sp.zoom.timeOut, () => zoomT(1 / ZOOM_STEP));
  press(sp.zoom.pitchIn, () => zoomF(ZOOM_STEP));
  press(sp.zoom.pitchOut, () => zoomF(1 / ZOOM_STEP));
  press(sp.zoom.reset, resetView);

  function point(e: { clientX: number; clientY: number }): { px: number; py: number } {
    const box = sp.surface.getBoundingClientRect();
    return { px: e.clientX - box.left, py: e.clientY - box.top };
  }

  // The wheel zooms time about the pointer (with Shift, pitch); a sideways
  // swipe pans. At the widest view a wheel out is left to scroll the page.
  owner.listen(sp.surface, 'wheel', (e: WheelEvent) => {
    const W = h.width();
    if (!h.ready() || W <= 0) return;
    const unit = e.deltaMode === 1 ? 16 : e.deltaMode === 2 ? 400 : 1;
    const dy = (e.deltaY || (e.shiftKey ? e.deltaX : 0)) * unit;
    const dx = e.shiftKey ? 0 : e.deltaX * unit;
    const { px, py } = point(e);
    let next = view;
    if (Math.abs(dx) > Math.abs(dy)) {
      next = panTime(view, extent(), (dx / Math.max(1, W - LX)) * (view.t1 - view.t0));
    } else if (dy !== 0) {
      const factor = Math.exp(-dy * 0.002);
      next = e.shiftKey
        ? zoomFreq(view, extent(), factor, fAt(clamp(py, 0, bot()), view.f0, view.f1, bot()))
        : zoomTime(view, extent(), factor, tAt(px, R()!.duration, W, view.t0, view.t1));
    }
    if (sameView(next, view)) return;
    e.preventDefault();
    setView(next);
  }, { passive: false });

  // Ranges dragged along the axes ------------------------------------------------------

  function showBand(): void {
    const b = sp.band;
    const W = h.width();
    if (!range || W <= 0) {
      b.hidden = true;
      return;
    }
    const a = Math.min(range.from, range.to), z = Math.max(range.from, range.to);
    b.hidden = false;
    if (range.axis === 'time') {
      const l = clamp(a, LX, W), r = clamp(z, LX, W);
      Object.assign(b.style, { left: `${l}px`, width: `${r - l}px`, top: '0px', height: `${bot()}px` });
    } else {
      const t = clamp(a, 0, bot()), u = clamp(z, 0, bot());
      Object.assign(b.style, { left: `${LX}px`, width: `${W - LX}px`, top: `${t}px`, height: `${u - t}px` });
    }
  }

  function endRange(): void {
    range = null;
    sp.band.hidden = true;
  }

  const axes: AxisDrag = {
    down(e) {
      const { px, py } = point(e);
      // Along the time axis under the plot, or the labels beside it.
      if (py > bot()) range = { axis: 'time', from: px, to: px };
      else if (px < LX) range = { axis: 'freq', from: py, to: py };
    },
    move(e) {
      if (!range) return;
      const { px, py } = point(e);
      range.to = range.axis === 'time' ? px : py;
      showBand();
    },
    up() {
      if (!range) return false;
      const { axis, from, to } = range;
      endRange();
      const r = R();
      if (Math.abs(to - from) < DRAG_MIN || !r) return false;
      const W = h.width(), b = bot();
      if (axis === 'time') {
        const t = (x: number) => tAt(x, r.duration, W, view.t0, view.t1);
        setView(withTime(view, extent(), t(from), t(to)));
      } else {
        const f = (y: number) => fAt(clamp(y, 0, b), view.f0, view.f1, b);
        setView(withFreq(view, extent(), f(from), f(to)));
      }
      return true;
    },
    cancel: endRange,
  };

  // The keyboard cursor ------------------------------------------------------------

  /** Shows the cursor's lines and readout; `announce` queues it for the live region (once per 0.7 s). */
  function showKey(announce = true): void {
    const line = sp.hcursor;
    if (!R() || !focused || !key || h.width() <= 0) {
      line.hidden = true;
      return;
    }
    const k = key;
    h.cursorAt(k.t);
    const y = yF(k.f, view.f0, view.f1, bot());
    line.hidden = !(y >= 0 && y <= bot());
    line.style.transform = `translateY(${y}px)`;
    const said = readoutAt(k.t, k.f);
    showReadout(said);
    if (!announce) return;
    say(said);
  }

  function moveKey(t: number, f: number): void {
    const e = extent();
    key = { t: clamp(t, 0, e.duration), f: clamp(f, e.fmin, e.fmax) };
    setView(showing(view, e, key.t, key.f));
    showKey();
  }

  const startKey = () => ({ t: clamp(h.position(), view.t0, view.t1), f: anchorF() });

  function onKey(e: KeyboardEvent): void {
    if (!h.ready()) return;
    const k = key ?? startKey();
    const span = view.t1 - view.t0;
    // A fortieth of the shown span in time; in pitch as much, at most a semitone.
    const cents = Math.min(100, Math.max(1, (1200 * Math.log2(view.f1 / view.f0)) / 40));
    const ex = extent();
    switch (e.key) {
      case 'ArrowLeft': case 'ArrowRight': {
        const dir = e.key === 'ArrowLeft' ? -1 : 1;
        if (e.shiftKey) {
          // Pan a quarter of the view; the cursor goes along.
          const next = panTime(view, ex, (dir * span) / 4);
          moveKey(k.t + (next.t0 - view.t0), k.f);
          setView(next);
        } else {
          moveKey(k.t + (dir * span) / 40, k.f);
        }
        break;
      }
      case 'ArrowUp': case 'ArrowDown': {
        const dir = e.key === 'ArrowDown' ? -1 : 1;
        if (e.shiftKey) {
          const next = panFreq(view, ex, (view.f1 / view.f0) ** (dir / 4));
          moveKey(k.t, k.f * (next.f0 / view.f0));
          setView(next);
        } else {
          moveKey(k.t, k.f * 2 ** ((dir * cents) / 1200));
        }
        break;
      }
      case '+': case '=': zoomT(ZOOM_STEP, k.t); break;
      case '-': case '_': case '\u2212': zoomT(1 / ZOOM_STEP, k.t); break;
      case 'PageUp': zoomF(ZOOM_STEP, k.f); break;
      case 'PageDown': zoomF(1 / ZOOM_STEP, k.f); break;
      case 'Home': resetView(); break;
      case 'Enter': h.seekPlay(k.t); break;
      case ' ': case 'Spacebar':
        if (h.playing()) h.pause();
        else h.resume();
        break;
      default: return;
    }
    if (!key) {
      key = k;
      showKey();
    }
    e.preventDefault();
  }

  owner.listen(sp.surface, 'keydown', onKey);
  owner.listen(sp.surface, 'focus', () => {
    focused = true;
    if (!h.ready()) return;
    if (!key) key = startKey();
    showKey();
  });
  owner.listen(sp.surface, 'blur', () => {
    focused = false;
    key = null;
    sp.hcursor.hidden = true;
    showReadout(null);
    h.unhover();
  });

  return {
    view: (): ChartView => view,
    zoomed,
    extent,
    setView,
    axes,
    /** The pointer at time t and height y of the plot; null: off the plot. */
    pointer(t: number, y: number | null): void {
      if (y === null) showReadout(null);
      else pointAt(t, y);
    },
    /** The pointer left: the keyboard cursor's lines and readout come back, or the hint. */
    left(): void {
      showReadout(null);
      if (focused && key) showKey(false);
    },
    /** After the chart is drawn: the cursor's lines at their new places, the range in words. */
    drawn(): void {
      showKey(false);
      showRange();
    },
    /** A new result: all of it shown, the keyboard cursor (if focused) at its start. */
    show(): void {
      view = fullView(extent());
      key = focused ? { t: 0, f: anchorF() } : null;
      endRange();
    },
    /** A new load began: nothing points into the old result. */
    reset(): void {
      key = null;
      endRange();
      sp.hcursor.hidden = true;
      showReadout(null);
    },
  };
}

export type SpecNavigation = ReturnType<typeof createSpecNavigation>;
