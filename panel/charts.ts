// The track panel's charts: the timeline and the spectrogram of a finished
// result on one time axis, the playhead that follows playback, a hover
// cursor with tooltips, seeking by click, drag or keyboard (the timeline is
// a slider), and the redraw policy. Charts are redrawn only when their size,
// the theme, the fonts or the result change; playback moves overlay lines.

import { axisChoiceMarkup, bindAxisChoice } from '../base/axis_labels';
import { axisLabelsOf } from '../base/state';
import { clamp, roundHalfUp } from '../base/text';
import type { TrackResult } from '../binding/track';
import { throttledAnnouncer } from './announcer';
import { RAMP_DARK, readColours, type ChartColours } from './chart_colours';
import { HEIGHTS, LX, pageTarget, sectionAt, tAt, xOf } from './chart_geometry';
import { buildSpec, buildTimeline, type ChartDom } from './chart_markup';
import { wordsOf, type ChartScene, type WordedResult } from './chart_scene';
import { sliderText, tipLine, tipSpec, tipTimeline, type Tip } from './chart_tips';
import { showing, withTime } from './chart_zoom';
import type { ChartsPart, PanelHost, PanelInfo, TrackText } from './contract';
import { createSpecNavigation, type AxisDrag } from './spec_navigation';
import { createSpecImage, drawSpectrogram, windowOf, type Pitch } from './spectrogram';
import { taskScheduler } from '../scan/tasks';
import { drawTimeline } from './timeline';

/** The slider's value follows playback at most this often (ms), so screen readers are not flooded. */
const SPOKEN_MS = 1000;
/** Largest backing-store scale: beyond it the memory buys nothing visible. */
const MAX_RATIO = 3;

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
  const say = throttledAnnouncer(owner, tl.live);

  const ready = (): boolean => R !== null && host.state() === 'ready';
  const position = (): number => {
    const p = host.position();
    return Number.isFinite(p) ? p : 0;
  };
  const specHeight = (): number => (sp.figure.closest('#expandedAnalysis') ? HEIGHTS.specExpanded : HEIGHTS.spec);
  // The spectrogram's zoom, pan, keyboard cursor and readout; the timeline shows its span of time.
  const nav = createSpecNavigation({
    owner, sp, text, result: () => R, ready, width: () => drawn.sp, height: specHeight, position, cursorAt,
    seekPlay, playing: () => host.playing(), pause: () => host.pause(), resume: () => host.resume(), unhover,
    moved() {
      hideTip(tl);
      hideTip(sp);
      later();
    },
  });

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
    draw(g, { r: R, words: wordsOf(R), text, colours: colours!, W, H: height, view: nav.view(), zoomed: nav.zoomed() });
    return W;
  }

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
    nav.drawn();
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

  // The playhead moves every displayed frame, mostly by a fraction of a
  // pixel: it is written only when it lands on another device pixel, so the
  // page restyles and repaints the line a few times a second, not sixty.
  const placed = new WeakMap<HTMLElement, string>();
  function line(e: HTMLElement, W: number, t: number | null): void {
    const view = nav.view();
    if (!R || t === null || W <= 0 || t < view.t0 - 1e-9 || t > view.t1 + 1e-9) {
      if (!e.hidden) e.hidden = true;
      return;
    }
    if (e.hidden) e.hidden = false;
    const ratio = window.devicePixelRatio || 1;
    const x = Math.round(xOf(t, R.duration, W, view.t0, view.t1) * ratio) / ratio;
    const transform = `translateX(${x}px)`;
    if (placed.get(e) === transform) return;
    placed.set(e, transform);
    e.style.transform = transform;
  }

  function placeHead(): void {
    if (!R) return;
    const t = position();
    // A zoomed view turns the page when playback runs off its right edge.
    const v = nav.view();
    if (looping && nav.zoomed() && t > v.t1 && t < R.duration && t - v.t1 < (v.t1 - v.t0) / 2) {
      nav.setView(withTime(v, nav.extent(), t, t + (v.t1 - v.t0)));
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
    const v = nav.view();
    showTip(tl, tip, xOf(t, R.duration, drawn.tl, v.t0, v.t1));
    return tipLine(tip);
  }

  function specTip(t: number, y: number): void {
    const v = nav.view();
    const tip = R && drawn.sp > 0 ? tipSpec(R, text, pitch, names, t, y, specHeight(), v.f0, v.f1) : null;
    if (!tip) {
      hideTip(sp);
      nav.pointer(t, null);
      return;
    }
    showTip(sp, tip, xOf(t, R!.duration, drawn.sp, v.t0, v.t1));
    nav.pointer(t, y);
  }

  // The slider -----------------------------------------------------------------

  function setSlider(t: number): void {
    if (!R) return;
    const s = tl.surface;
    // The second the spoken text names (0:16 is second 16 until 0:17).
    s.setAttribute('aria-valuenow', String(Math.floor(t)));
    s.setAttribute('aria-valuetext', sliderText(R, text, t));
  }

  function showKey(announce = true): void {
    if (!R || keyT === null) return;
    cursorAt(keyT);
    hideTip(sp);
    setSlider(keyT);
    const said = timelineTip(keyT);
    if (!announce) return;
    say(said);
  }

  function unhover(): void {
    hideTip(sp);
    nav.left();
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
    nav.setView(showing(nav.view(), nav.extent(), keyT));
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
    host.seek(t);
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
    const v = nav.view();
    return tAt(e.clientX - box.left, R!.duration, box.width, v.t0, v.t1);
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
      axes?.cancel();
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
  }, nav.axes);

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
    nav.show();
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
    drag = false;
    nav.reset();
    looping = false;
    curSec = -1;
    cursorAt(null);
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
