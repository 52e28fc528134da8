// The track panel's charts: the timeline and the spectrogram of a finished
// result on one time axis, the playhead that follows playback, a hover
// cursor with tooltips, seeking by click, drag or keyboard (the timeline is
// a slider), and the redraw policy. Charts are redrawn only when their size,
// the theme, the fonts or the result change; playback moves overlay lines.

import { axisChoiceMarkup, bindAxisChoice } from '../../app/axis_labels';
import { axisLabelsOf } from '../../app/state';
import { clamp, roundHalfUp } from '../../app/text';
import type { TrackResult } from '../../binding/track';
import { RAMP_DARK, readColours, type ChartColours } from './chart_colours';
import { AX, HEIGHTS, LX, fAt, pageTarget, sectionAt, tAt, xOf, yF } from './chart_geometry';
import { READOUT_IDLE, buildSpec, buildTimeline, type ChartDom } from './chart_markup';
import { wordsOf, type ChartScene, type WordedResult } from './chart_scene';
import { cellAt, downOf, sliderText, tipLine, tipSpec, tipTimeline, type Tip } from './chart_tips';
import {
  fullView, isZoomed, panFreq, panTime, sameView, showing, withFreq, withTime, zoomFreq, zoomTime,
  type ChartView, type Extent,
} from './chart_zoom';
import type { ChartsPart, PanelHost, PanelInfo, TrackText } from './contract';
import { createSpecImage, drawSpectrogram, windowOf, type Pitch } from './spectrogram';
import { taskScheduler } from '../tasks';
import { drawTimeline } from './timeline';

/** Keyboard announcements come at most this often (ms). */
const ANNOUNCE_MS = 700;
/** The slider's value follows playback at most this often (ms), so screen readers are not flooded. */
const SPOKEN_MS = 1000;
/** Largest backing-store scale: beyond it the memory buys nothing visible. */
const MAX_RATIO = 3;
/** One button press or key zooms by this factor. */
const ZOOM_STEP = 2;
/** A press that moves less than this along an axis is a click, not a range (px). */
const DRAG_MIN = 4;

export function createCharts(host: PanelHost, text: TrackText): ChartsPart {
  const { ctx } = host;
  const owner = ctx.owner.child();
  const pitch: Pitch = {
    midiHz: (m, a4) => ctx.core.midiHz(m, a4),
    noteName: (m) => ctx.core.noteName(m),
    axisMarks: (flo, fhi, length, a4, gap, labels) => ctx.core.axisMarks(flo, fhi, length, a4, gap, labels),
  };
  const names = ctx.tables.NOTE;
  const tl = buildTimeline(document.getElementById('trTimeline') as HTMLElement);
  const sp = buildSpec(document.getElementById('trSpec') as HTMLElement);
  // later() is declared below; the image asks for a redraw once it is whole.
  const task = taskScheduler();
  const specImage = createSpecImage(task, () => later());
  // A zoomed window's image, coloured again from the scan's cells; until it
  // is whole the whole track's image stands in, scaled.
  const zoomImage = createSpecImage(task, () => later());
  sp.axis.replaceChildren(axisChoiceMarkup('specAxisLabels', 'specAxisLabel'));
  bindAxisChoice(ctx, owner, sp.axis, 'notes');
  owner.adopt(ctx.store.subscribe((c) => { if (c.has('axis')) later(); }));

  let R: WordedResult | null = null;
  let colours: ChartColours | null = null;
  /** The keyboard cursor, seconds; null when unset. */
  let keyT: number | null = null;
  let focused = false;
  let drag = false;
  let curSec = -1;
  /** Widths of the two charts as last drawn; 0 = not drawn. */
  const drawn = { tl: 0, sp: 0 };
  let pending = false;
  let looping = false;
  let spokenAt = -Infinity;
  let announcing = false;
  let announcement = '';
  /** What both charts show of the track, and the spectrogram of its frequency axis. */
  let view: ChartView = { t0: 0, t1: 0, f0: 1, f1: 2 };
  /** The spectrogram's keyboard cursor (time and frequency); null when unset. */
  let specKey: { t: number; f: number } | null = null;
  let specFocused = false;
  let specAnnouncing = false;
  let specAnnouncement = '';
  /** A range being dragged along one of the spectrogram's axes. */
  let range: { axis: 'time' | 'freq'; from: number; to: number } | null = null;

  const ready = (): boolean => R !== null && host.state() === 'ready';
  const extent = (): Extent => ({ duration: R!.duration, fmin: R!.spec.fmin, fmax: R!.spec.fmax });
  const zoomed = (): boolean => R !== null && isZoomed(view, extent());
  const position = (): number => {
    const p = host.position();
    return Number.isFinite(p) ? p : 0;
  };

  // Drawing ------------------------------------------------------------------

  function paint(dom: ChartDom, height: number, draw: (g: CanvasRenderingContext2D, s: ChartScene) => void): number {
    const W = Math.floor(dom.plot.clientWidth);
    const c = dom.surface;
    c.style.height = `${height}px`;
    const ratio = Math.min(MAX_RATIO, window.devicePixelRatio || 1);
    const g = c.getContext('2d');
    if (!R || W <= 0 || !g) {
      c.width = 0;
      c.height = 0;
      return 0;
    }
    c.width = Math.round(W * ratio);
    c.height = Math.round(height * ratio);
    g.setTransform(ratio, 0, 0, ratio, 0, 0);
    g.clearRect(0, 0, W, height);
    draw(g, { r: R, words: wordsOf(R), text, colours: colours!, W, H: height, view, zoomed: zoomed() });
    return W;
  }

  const specHeight = (): number => (sp.figure.closest('#expandedAnalysis') ? HEIGHTS.specExpanded : HEIGHTS.spec);

  function redraw(): void {
    pending = false;
    if (!colours) {
      colours = readColours();
      // The key shows the dark ramp whatever the theme, as the legend promises.
      sp.key.style.background = `linear-gradient(to right, ${[colours.surface, ...RAMP_DARK].join(', ')})`;
    }
    drawn.tl = paint(tl, HEIGHTS.timeline, drawTimeline);
    placeHead();
    if (focused && keyT !== null) showKey(false);
    // The spectrogram in a task of its own, so one task never holds both
    // charts' work.
    owner.frame(() => task(paintSpec));
  }

  function paintSpec(): void {
    if (!colours) return;
    drawn.sp = paint(sp, specHeight(), (g, s) => {
      const whole = specImage(s);
      const ratio = Math.min(MAX_RATIO, window.devicePixelRatio || 1);
      // At most one image column per device pixel of the plot.
      const part = s.zoomed ? zoomImage(s, windowOf(s.r, s.view, (s.W - LX) * ratio)) : null;
      drawSpectrogram(g, s, part ?? whole, pitch, axisLabelsOf(ctx.S, 'notes'));
    });
    placeHead();
    showSpecKey(false);
    showRange();
  }

  /** One redraw on the next display frame, however many ask before it. */
  function later(): void {
    if (pending) return;
    pending = true;
    // In a task of its own after the frame: a frame's callbacks share one
    // task with the lab's render loop.
    owner.frame(() => task(() => {
      try {
        redraw();
      } catch (err) {
        pending = false;
        host.warn(`the charts could not be drawn: ${err instanceof Error ? err.message : String(err)}`);
      }
    }));
  }

  function retheme(): void {
    colours = null;
    later();
  }

  // Overlays -----------------------------------------------------------------

  const charts = (): [ChartDom, number][] => [[tl, drawn.tl], [sp, drawn.sp]];

  function line(e: HTMLElement, W: number, t: number | null): void {
    if (!R || t === null || W <= 0 || t < view.t0 - 1e-9 || t > view.t1 + 1e-9) {
      e.hidden = true;
      return;
    }
    e.hidden = false;
    e.style.transform = `translateX(${xOf(t, R.duration, W, view.t0, view.t1)}px)`;
  }

  function placeHead(): void {
    if (!R) return;
    const t = position();
    // A zoomed view turns the page when playback runs off its right edge.
    if (looping && zoomed() && t > view.t1 && t < R.duration && t - view.t1 < (view.t1 - view.t0) / 2) {
      setView(withTime(view, extent(), t, t + (view.t1 - view.t0)));
    }
    for (const [dom, W] of charts()) line(dom.head, W, W > 0 ? t : null);
    markSection(t);
    const now = performance.now();
    if (!focused && now - spokenAt >= SPOKEN_MS) {
      spokenAt = now;
      setSlider(t);
    }
  }

  function cursorAt(t: number | null): void {
    for (const [dom, W] of charts()) line(dom.cursor, W, t);
  }

  function hideTip(dom: ChartDom): void {
    dom.tip.hidden = true;
  }

  /** Shows a tooltip above (x, y) of its chart, its centre kept half its width inside the figure. */
  function showTip(dom: ChartDom, tip: Tip, x: number): void {
    dom.tipLead.textContent = tip.lead;
    dom.tipRest.textContent = tip.rest;
    dom.tip.hidden = false;
    const w = dom.tip.offsetWidth;
    const fw = dom.plot.clientWidth;
    const cx = Math.max(w / 2, Math.min(fw - w / 2, x));
    dom.tip.style.left = `${cx}px`;
    dom.tip.style.top = `${tip.y}px`;
  }

  /** Shows the timeline tooltip for t and returns its text. */
  function timelineTip(t: number): string {
    if (!R || drawn.tl <= 0) return '';
    const tip = tipTimeline(R, text, t);
    showTip(tl, tip, xOf(t, R.duration, drawn.tl, view.t0, view.t1));
    return tipLine(tip);
  }

  function specTip(t: number, y: number): void {
    const tip = R && drawn.sp > 0 ? tipSpec(R, text, pitch, names, t, y, specHeight(), view.f0, view.f1) : null;
    if (!tip) {
      hideTip(sp);
      showReadout(null);
      return;
    }
    showTip(sp, tip, xOf(t, R!.duration, drawn.sp, view.t0, view.t1));
    showReadout(readoutAt(t, fAt(y, view.f0, view.f1, specHeight() - AX)));
  }

  // The readout ------------------------------------------------------------------

  function readoutAt(t: number, f: number): string {
    const r = R!;
    return text.readout(t, f, r.a4, cellAt(r, t, downOf(r, f)));
  }

  /** The line under the spectrogram: a point's readout, or (null) the keyboard cursor's or the hint. */
  function showReadout(said: string | null): void {
    const e = sp.readout;
    if (said === null && specFocused && specKey && R) said = readoutAt(specKey.t, specKey.f);
    e.dataset.idle = String(said === null);
    e.textContent = said ?? READOUT_IDLE;
  }

  // The slider -----------------------------------------------------------------

  function setSlider(t: number): void {
    if (!R) return;
    const s = tl.surface;
    s.setAttribute('aria-valuenow', String(roundHalfUp(t)));
    s.setAttribute('aria-valuetext', sliderText(R, text, t));
  }

  function showKey(announce = true): void {
    if (!R || keyT === null) return;
    cursorAt(keyT);
    hideTip(sp);
    setSlider(keyT);
    const said = timelineTip(keyT);
    if (!announce) return;
    announcement = said;
    if (announcing) return;
    announcing = true;
    owner.timeout(() => {
      announcing = false;
      tl.live.textContent = announcement;
    }, ANNOUNCE_MS);
  }

  function unhover(): void {
    hideTip(sp);
    showReadout(null);
    if (specFocused && specKey) showSpecKey(false);
    if (focused && keyT !== null) {
      showKey();
      return;
    }
    cursorAt(null);
    hideTip(tl);
  }

  function moveKey(t: number): void {
    keyT = clamp(t, 0, R!.duration);
    // A zoomed timeline follows its cursor.
    setView(showing(view, extent(), keyT));
    showKey();
  }

  function markSection(t: number): void {
    if (!R || R.sections.length === 0) return;
    const k = sectionAt(R.sections.map((s) => s.start), t);
    if (k === curSec) return;
    curSec = k;
    host.markSection(k);
  }

  function seekPlay(t: number): void {
    if (!ready()) return;
    ctx.hooks.use.transport.seek(t);
    if (focused) {
      keyT = clamp(t, 0, R!.duration);
      showKey();
    }
    placeHead();
  }

  function onKey(e: KeyboardEvent): void {
    if (!ready()) return;
    const r = R!;
    const c = keyT ?? position();
    const step = e.shiftKey ? 10 : 1;
    const starts = r.sections.map((s) => s.start);
    switch (e.key) {
      case 'ArrowLeft': case 'ArrowDown': moveKey(c - step); break;
      case 'ArrowRight': case 'ArrowUp': moveKey(c + step); break;
      case 'PageUp': moveKey(pageTarget(starts, c, r.duration, true)); break;
      case 'PageDown': moveKey(pageTarget(starts, c, r.duration, false)); break;
      case 'Home': moveKey(0); break;
      case 'End': moveKey(r.duration); break;
      case 'Enter': seekPlay(c); break;
      case ' ': case 'Spacebar':
        if (host.playing()) host.pause();
        else host.resume();
        break;
      case 'Escape': hideTip(tl); return;
      default: return;
    }
    e.preventDefault();
  }

  // Pointer --------------------------------------------------------------------

  function pointerT(dom: ChartDom, e: PointerEvent): number {
    const box = dom.surface.getBoundingClientRect();
    return tAt(e.clientX - box.left, R!.duration, box.width, view.t0, view.t1);
  }

  /** What a chart's axes do with a press: start a range (down), follow it (move), end it (up: true when it zoomed). */
  interface AxisDrag {
    down(e: PointerEvent): void;
    move(e: PointerEvent): void;
    up(e: PointerEvent): boolean;
  }

  function bindPointer(dom: ChartDom, onMove: (t: number, e: PointerEvent) => void, axes?: AxisDrag): void {
    const s = dom.surface;
    owner.listen(s, 'pointermove', (e: PointerEvent) => {
      if (!ready()) return;
      if (drag && axes) axes.move(e);
      const t = pointerT(dom, e);
      cursorAt(t);
      onMove(t, e);
    });
    owner.listen(s, 'pointerdown', (e: PointerEvent) => {
      if (!ready() || e.button !== 0) return;
      drag = true;
      axes?.down(e);
      s.setPointerCapture?.(e.pointerId);
    });
    owner.listen(s, 'pointerup', (e: PointerEvent) => {
      if (!drag) return;
      drag = false;
      if (axes?.up(e)) return;
      if (ready()) seekPlay(pointerT(dom, e));
    });
    owner.listen(s, 'pointercancel', () => {
      drag = false;
      if (range) endRange();
      unhover();
    });
    owner.listen(s, 'pointerleave', () => {
      if (!drag) unhover();
    });
  }

  bindPointer(tl, (t) => {
    hideTip(sp);
    timelineTip(t);
  });
  bindPointer(sp, (t, e) => {
    hideTip(tl);
    specTip(t, e.clientY - sp.surface.getBoundingClientRect().top);
  }, {
    down(e) {
      const { px, py, bot } = specPoint(e);
      // Along the time axis under the plot, or the labels beside it.
      if (py > bot) range = { axis: 'time', from: px, to: px };
      else if (px < LX) range = { axis: 'freq', from: py, to: py };
    },
    move(e) {
      if (!range) return;
      const { px, py } = specPoint(e);
      range.to = range.axis === 'time' ? px : py;
      showBand();
    },
    up() {
      if (!range) return false;
      const { axis, from, to } = range;
      endRange();
      if (Math.abs(to - from) < DRAG_MIN || !R) return false;
      const W = drawn.sp, bot = specHeight() - AX;
      if (axis === 'time') {
        setView(withTime(view, extent(), tAt(from, R.duration, W, view.t0, view.t1), tAt(to, R.duration, W, view.t0, view.t1)));
      } else {
        const y = (v: number) => clamp(v, 0, bot);
        setView(withFreq(view, extent(), fAt(y(from), view.f0, view.f1, bot), fAt(y(to), view.f0, view.f1, bot)));
      }
      return true;
    },
  });

  function specPoint(e: { clientX: number; clientY: number }): { px: number; py: number; bot: number } {
    const box = sp.surface.getBoundingClientRect();
    return { px: e.clientX - box.left, py: e.clientY - box.top, bot: specHeight() - AX };
  }

  function showBand(): void {
    const b = sp.band;
    if (!range || drawn.sp <= 0) {
      b.hidden = true;
      return;
    }
    const bot = specHeight() - AX;
    const a = Math.min(range.from, range.to), z = Math.max(range.from, range.to);
    b.hidden = false;
    if (range.axis === 'time') {
      const l = clamp(a, LX, drawn.sp), r = clamp(z, LX, drawn.sp);
      Object.assign(b.style, { left: `${l}px`, width: `${r - l}px`, top: '0px', height: `${bot}px` });
    } else {
      const t = clamp(a, 0, bot), u = clamp(z, 0, bot);
      Object.assign(b.style, { left: `${LX}px`, width: `${drawn.sp - LX}px`, top: `${t}px`, height: `${u - t}px` });
    }
  }

  function endRange(): void {
    range = null;
    sp.band.hidden = true;
  }

  // Zoom and pan -------------------------------------------------------------------

  /** Shows another part of the track or of the frequency axis: both charts follow, drawn anew. */
  function setView(next: ChartView): void {
    if (!R || sameView(next, view)) return;
    view = next;
    // What pointed into the old drawing goes; the keyboard cursors come back.
    hideTip(tl);
    hideTip(sp);
    showRange();
    later();
  }

  /** The shown range in words, the buttons that can act, and the range for tests and assistive technology. */
  function showRange(): void {
    if (!R) return;
    const e = extent();
    const f = (hz: number) => `${hz.toFixed(1)}`;
    const notes = `${text.noteOf(view.f0, R.a4)}–${text.noteOf(view.f1, R.a4)}`;
    sp.range.textContent = `Showing ${text.tenths(view.t0)}–${text.tenths(view.t1)} · `
      + `${f(view.f0)}–${f(view.f1)} Hz (${notes})`;
    const fig = sp.figure.dataset;
    fig.t0 = String(view.t0);
    fig.t1 = String(view.t1);
    fig.f0 = String(view.f0);
    fig.f1 = String(view.f1);
    const z = sp.zoom;
    z.timeIn.disabled = view.t1 - view.t0 <= Math.min(e.duration, 1) + 1e-9;
    z.timeOut.disabled = view.t0 <= 1e-9 && view.t1 >= e.duration - 1e-9;
    z.pitchIn.disabled = view.f1 / view.f0 <= 2 ** (3 / 12) * (1 + 1e-9);
    z.pitchOut.disabled = view.f0 <= e.fmin * (1 + 1e-9) && view.f1 >= e.fmax * (1 - 1e-9);
    z.reset.disabled = !zoomed();
  }

  /** The time and frequency zooms keep: the keyboard cursor, else the middle of the view. */
  const anchorT = (): number => specKey?.t ?? (view.t0 + view.t1) / 2;
  const anchorF = (): number => specKey?.f ?? Math.sqrt(view.f0 * view.f1);

  const zoomT = (factor: number, at = anchorT()) => { if (R) setView(zoomTime(view, extent(), factor, at)); };
  const zoomF = (factor: number, at = anchorF()) => { if (R) setView(zoomFreq(view, extent(), factor, at)); };
  const resetView = () => { if (R) setView(fullView(extent())); };

  const press = (b: HTMLButtonElement, fn: () => void) => owner.listen(b, 'click', () => { if (ready()) fn(); });
  press(sp.zoom.timeIn, () => zoomT(ZOOM_STEP));
  press(sp.zoom.timeOut, () => zoomT(1 / ZOOM_STEP));
  press(sp.zoom.pitchIn, () => zoomF(ZOOM_STEP));
  press(sp.zoom.pitchOut, () => zoomF(1 / ZOOM_STEP));
  press(sp.zoom.reset, resetView);

  // The wheel zooms time about the pointer (with Shift, pitch); a sideways
  // swipe pans. At the widest view a wheel out is left to scroll the page.
  owner.listen(sp.surface, 'wheel', (e: WheelEvent) => {
    if (!ready() || drawn.sp <= 0) return;
    const unit = e.deltaMode === 1 ? 16 : e.deltaMode === 2 ? 400 : 1;
    const dy = (e.deltaY || (e.shiftKey ? e.deltaX : 0)) * unit;
    const dx = e.shiftKey ? 0 : e.deltaX * unit;
    const { px, py, bot } = specPoint(e);
    const W = drawn.sp;
    let next = view;
    if (Math.abs(dx) > Math.abs(dy)) {
      next = panTime(view, extent(), (dx / Math.max(1, W - LX)) * (view.t1 - view.t0));
    } else if (dy !== 0) {
      const factor = Math.exp(-dy * 0.002);
      next = e.shiftKey
        ? zoomFreq(view, extent(), factor, fAt(clamp(py, 0, bot), view.f0, view.f1, bot))
        : zoomTime(view, extent(), factor, tAt(px, R!.duration, W, view.t0, view.t1));
    }
    if (sameView(next, view)) return;
    e.preventDefault();
    setView(next);
  }, { passive: false });

  // The spectrogram's keyboard cursor ------------------------------------------------

  /** Shows the keyboard cursor's lines and readout; `announce` queues it for the live region (once per 0.7 s). */
  function showSpecKey(announce = true): void {
    const h = sp.hcursor;
    if (!R || !specFocused || !specKey || drawn.sp <= 0) {
      h.hidden = true;
      return;
    }
    const k = specKey;
    cursorAt(k.t);
    const bot = specHeight() - AX;
    const y = yF(k.f, view.f0, view.f1, bot);
    h.hidden = !(y >= 0 && y <= bot);
    h.style.transform = `translateY(${y}px)`;
    const said = readoutAt(k.t, k.f);
    showReadout(said);
    if (!announce) return;
    specAnnouncement = said;
    if (specAnnouncing) return;
    specAnnouncing = true;
    owner.timeout(() => {
      specAnnouncing = false;
      sp.live.textContent = specAnnouncement;
    }, ANNOUNCE_MS);
  }

  function moveSpecKey(t: number, f: number): void {
    const e = extent();
    specKey = { t: clamp(t, 0, e.duration), f: clamp(f, e.fmin, e.fmax) };
    setView(showing(view, e, specKey.t, specKey.f));
    showSpecKey();
  }

  function onSpecKey(e: KeyboardEvent): void {
    if (!ready()) return;
    const k = specKey ?? { t: clamp(position(), view.t0, view.t1), f: anchorF() };
    const span = view.t1 - view.t0;
    // A fortieth of the shown span in time; in pitch as much, at most a semitone.
    const cents = Math.min(100, Math.max(1, (1200 * Math.log2(view.f1 / view.f0)) / 40));
    const up = 2 ** (cents / 1200);
    const ex = extent();
    switch (e.key) {
      case 'ArrowLeft': case 'ArrowRight': {
        const dir = e.key === 'ArrowLeft' ? -1 : 1;
        if (e.shiftKey) {
          const next = panTime(view, ex, (dir * span) / 4);
          moveSpecKey(k.t + (next.t0 - view.t0), k.f);
          setView(next);
        } else {
          moveSpecKey(k.t + (dir * span) / 40, k.f);
        }
        break;
      }
      case 'ArrowUp': case 'ArrowDown': {
        const dir = e.key === 'ArrowDown' ? -1 : 1;
        if (e.shiftKey) {
          const next = panFreq(view, ex, Math.sqrt(Math.sqrt(view.f1 / view.f0)) ** dir);
          moveSpecKey(k.t, k.f * (next.f0 / view.f0));
          setView(next);
        } else {
          moveSpecKey(k.t, k.f * up ** dir);
        }
        break;
      }
      case '+': case '=': zoomT(ZOOM_STEP, k.t); break;
      case '-': case '_': case '\u2212': zoomT(1 / ZOOM_STEP, k.t); break;
      case 'PageUp': zoomF(ZOOM_STEP, k.f); break;
      case 'PageDown': zoomF(1 / ZOOM_STEP, k.f); break;
      case 'Home': resetView(); break;
      case 'Enter': seekPlay(k.t); break;
      case ' ': case 'Spacebar':
        if (host.playing()) host.pause();
        else host.resume();
        break;
      default: return;
    }
    if (!specKey) {
      specKey = k;
      showSpecKey();
    }
    e.preventDefault();
  }

  owner.listen(sp.surface, 'keydown', onSpecKey);
  owner.listen(sp.surface, 'focus', () => {
    specFocused = true;
    if (!ready()) return;
    if (!specKey) specKey = { t: clamp(position(), view.t0, view.t1), f: anchorF() };
    showSpecKey();
  });
  owner.listen(sp.surface, 'blur', () => {
    specFocused = false;
    specKey = null;
    sp.hcursor.hidden = true;
    showReadout(null);
    unhover();
  });

  owner.listen(tl.surface, 'keydown', onKey);
  owner.listen(tl.surface, 'focus', () => {
    focused = true;
    if (!ready()) return;
    if (keyT === null) keyT = clamp(position(), 0, R!.duration);
    showKey();
  });
  owner.listen(tl.surface, 'blur', () => {
    focused = false;
    keyT = null;
    unhover();
  });

  // Redraw triggers --------------------------------------------------------------

  if (typeof ResizeObserver === 'function') {
    const ro = owner.observe(new ResizeObserver(later));
    ro.observe(tl.plot);
    ro.observe(sp.plot);
  }
  owner.listen(window, 'resize', later);
  if (typeof matchMedia === 'function') {
    const mq = matchMedia('(prefers-color-scheme: dark)');
    mq.addEventListener('change', retheme);
    owner.adopt(() => mq.removeEventListener('change', retheme));
  }
  owner.observe(new MutationObserver(retheme)).observe(document.documentElement, { attributes: true, attributeFilter: ['data-theme'] });
  if (document.fonts) {
    document.fonts.ready.then(later, () => {});
    owner.listen(document.fonts, 'loadingdone', later);
  }
  const report = document.getElementById('analysis');
  if (report) owner.listen(report, 'toggle', later);

  // The playhead follows playback frame by frame; the next frame is asked for
  // first, so one failing frame cannot stop the loop.
  function tick(): void {
    if (!looping) return;
    owner.frame(tick);
    placeHead();
  }

  function stopLoop(): void {
    looping = false;
    placeHead();
  }

  // The panel's part -----------------------------------------------------------

  function show(r: TrackResult, info: PanelInfo): void {
    R = r;
    curSec = -1;
    keyT = focused ? 0 : null;
    view = fullView(extent());
    specKey = specFocused ? { t: 0, f: anchorF() } : null;
    endRange();
    spokenAt = -Infinity;
    hideTip(tl);
    hideTip(sp);
    const s = tl.surface;
    s.setAttribute('aria-valuemax', String(roundHalfUp(r.duration)));
    sp.surface.setAttribute('aria-label', specLabel(r, info));
    // In a frame of its own: the result arrives in a task that already laid
    // out the report.
    later();
  }

  function specLabel(r: TrackResult, info: PanelInfo): string {
    const pcs: number[] = [];
    for (const sc of r.sections) for (const pc of sc.pcs) if (!pcs.includes(pc)) pcs.push(pc);
    const main = pcs.slice(0, 6).map((pc) => names[pc] ?? '').filter(Boolean);
    return `Spectrogram of ${info.label || 'the track'}: loudness by pitch from C2 to C8 over ${text.mmss(r.duration, 'round')}`
      + (main.length ? `. Main pitch classes: ${main.join(', ')}` : '') + '.';
  }

  function reset(): void {
    // The old result stays drawn (dimmed) until a new one replaces it; what
    // pointed into it goes.
    keyT = null;
    specKey = null;
    drag = false;
    endRange();
    looping = false;
    curSec = -1;
    cursorAt(null);
    sp.hcursor.hidden = true;
    showReadout(null);
    hideTip(tl);
    hideTip(sp);
  }

  return {
    show,
    reset,
    playstate(on: boolean): void {
      if (!on) {
        stopLoop();
        return;
      }
      if (looping) return;
      looping = true;
      tick();
    },
    ended: stopLoop,
    redraw: later,
    seekPlay,
  };
}
