// The comparison's chart: A's and B's harmony and loudness per second
// overlaid on A's time axis (A a solid line, B a dashed one, each in its own
// colour), the harmony difference B − A as a strip of bars above or below
// its middle line, and each one's clipped passages. It is a slider: the
// arrow keys move a cursor a second at a time and the readout under the
// chart, which the live region repeats, gives both values at the cursor.

import { clamp, fx, put } from '../base/text';
import type { Owner } from '../base/owner';
import type { ComparisonRecord } from '../binding/compare';
import type { TrackText } from '../binding/track_text';

export const CHART_LABEL = 'Aligned timelines of A and B';
export const CHART_CAPTION =
  'A solid, B dashed, on A’s time axis. Click to play from there · ← → move 1 s · Shift + arrows 10 s · '
  + 'Home / End · Enter plays · Space pauses.';

/** What the chart asks of the comparison's listening. */
export interface ChartPlayback {
  /** Plays the chosen recording from t seconds on A's axis. */
  playAt(t: number): void;
  toggle(): void;
}

const SVG = 'http://www.w3.org/2000/svg';
const H = 264;
const LEFT = 46;
const RIGHT = 10;
// Lanes, top to bottom: harmony, loudness, the difference strip, clips.
const LANE = { h0: 8, h1: 108, l0: 126, l1: 186, d0: 196, d1: 230, c0: 236, c1: 248 };
const DB_FLOOR = -60;

function node<K extends keyof SVGElementTagNameMap>(tag: K, attrs: Record<string, string | number>): SVGElementTagNameMap[K] {
  const e = document.createElementNS(SVG, tag);
  for (const [k, v] of Object.entries(attrs)) e.setAttribute(k, String(v));
  return e;
}

/** The value of series v in second i, NaN outside. */
function at(v: ArrayLike<number>, i: number): number {
  return i >= 0 && i < v.length ? Number(v[i]) : NaN;
}

/** A's second at A's time t, and B's second that meets it (the core's rule: the nearest whole second). */
const secondOfA = (t: number): number => Math.floor(t + 1e-9);
const secondOfB = (s: number, offset: number): number => Math.round(s + offset);

/** A polyline path of a per-second series shifted by `shift` seconds, broken where it has no value. */
function pathOf(v: ArrayLike<number>, shift: number, x: (t: number) => number, y: (v: number) => number): string {
  let d = '';
  let open = false;
  for (let i = 0; i < v.length; i++) {
    const val = Number(v[i]);
    if (!Number.isFinite(val)) { open = false; continue; }
    const px = x(i + 0.5 - shift).toFixed(1), py = y(val).toFixed(1);
    d += `${open ? 'L' : 'M'}${px} ${py}`;
    open = true;
  }
  return d;
}

export function createCompareChart(figure: HTMLElement, owner: Owner, text: TrackText, playback: ChartPlayback) {
  figure.replaceChildren();
  const legend = document.createElement('div');
  legend.className = 'cmp-legend';
  legend.setAttribute('aria-hidden', 'true');
  legend.innerHTML =
    '<span class="cmp-key"><svg width="28" height="8"><line x1="0" y1="4" x2="28" y2="4" class="cmp-a"/></svg>A</span>'
    + '<span class="cmp-key"><svg width="28" height="8"><line x1="0" y1="4" x2="28" y2="4" class="cmp-b"/></svg>B</span>'
    + '<span class="cmp-key"><svg width="12" height="10"><rect x="2" y="0" width="8" height="5" class="cmp-up"/>'
    + '<rect x="2" y="5" width="8" height="5" class="cmp-down"/></svg>Harmony B − A (above: B higher)</span>';
  const surface = document.createElement('div');
  surface.className = 'cmp-surface';
  surface.tabIndex = 0;
  surface.setAttribute('role', 'slider');
  surface.setAttribute('aria-label', CHART_LABEL);
  surface.setAttribute('aria-valuemin', '0');
  surface.setAttribute('aria-valuemax', '0');
  surface.setAttribute('aria-valuenow', '0');
  surface.setAttribute('aria-valuetext', 'No comparison');
  const svg = node('svg', { class: 'cmp-svg', height: H, 'aria-hidden': 'true', focusable: 'false' });
  surface.append(svg);
  const readout = document.createElement('p');
  readout.className = 'cmp-readout';
  const live = document.createElement('div');
  live.className = 'sr-only';
  live.setAttribute('aria-live', 'polite');
  const caption = document.createElement('figcaption');
  caption.className = 'note';
  caption.textContent = CHART_CAPTION;
  figure.append(legend, surface, readout, live, caption);

  let rec: ComparisonRecord | null = null;
  let t0 = 0, t1 = 1;
  let cursor = 0;
  let width = 0;
  let cursorLine: SVGLineElement | null = null;

  const offset = (): number => rec?.offset.used ?? 0;
  const x = (t: number): number => LEFT + ((t - t0) / Math.max(1e-9, t1 - t0)) * (width - LEFT - RIGHT);
  const tOf = (px: number): number => t0 + ((px - LEFT) / Math.max(1, width - LEFT - RIGHT)) * (t1 - t0);

  /** Both values at A's time t, in words. */
  function words(t: number): string {
    if (!rec) return '';
    const o = offset();
    const a = rec.a.seconds, b = rec.b.seconds;
    const sa = secondOfA(t), sb = secondOfB(sa, o);
    const ha = at(a.harmony, sa), hb = at(b.harmony, sb);
    const la = at(a.rmsDb, sa), lb = at(b.rmsDb, sb);
    const when = t < 0 ? `−${text.mmss(-t)}` : text.mmss(t);
    const harm = (v: number) => (Number.isFinite(v) ? fx(v, 0) : 'none');
    const loud = (v: number) => (Number.isFinite(v) && v > -120 ? `${fx(v, 1).replace('-', '−')} dBFS` : 'silent');
    const diff = Number.isFinite(ha) && Number.isFinite(hb) ? ` (B ${hb - ha >= 0 ? '+' : '−'}${fx(Math.abs(hb - ha), 0)})` : '';
    return `${when} · Harmony A ${harm(ha)}, B ${harm(hb)}${diff} · Loudness A ${loud(la)}, B ${loud(lb)}`;
  }

  function showCursor(announce: boolean): void {
    if (!rec) return;
    cursor = clamp(cursor, t0, t1);
    if (cursorLine) {
      const px = x(cursor).toFixed(1);
      cursorLine.setAttribute('x1', px);
      cursorLine.setAttribute('x2', px);
      cursorLine.style.display = '';
    }
    const w = words(cursor);
    put(readout, w);
    surface.setAttribute('aria-valuenow', String(Math.round(cursor)));
    surface.setAttribute('aria-valuetext', w);
    if (announce) put(live, w);
  }

  function draw(): void {
    width = Math.max(320, Math.floor(surface.clientWidth || 900));
    svg.setAttribute('width', String(width));
    svg.setAttribute('viewBox', `0 0 ${width} ${H}`);
    svg.replaceChildren();
    if (!rec) return;
    const o = offset();
    const a = rec.a.seconds, b = rec.b.seconds;
    const yH = (v: number) => LANE.h1 - (clamp(v, 0, 100) / 100) * (LANE.h1 - LANE.h0);
    const yL = (v: number) => LANE.l1 - ((clamp(v, DB_FLOOR, 0) - DB_FLOOR) / -DB_FLOOR) * (LANE.l1 - LANE.l0);
    const grid = node('g', { class: 'cmp-grid' });
    for (const v of [0, 50, 100]) grid.append(node('line', { x1: LEFT, x2: width - RIGHT, y1: yH(v), y2: yH(v) }));
    for (const v of [-60, -30, 0]) grid.append(node('line', { x1: LEFT, x2: width - RIGHT, y1: yL(v), y2: yL(v) }));
    const mid = (LANE.d0 + LANE.d1) / 2;
    grid.append(node('line', { x1: LEFT, x2: width - RIGHT, y1: mid, y2: mid }));
    svg.append(grid);
    const labels = node('g', { class: 'cmp-label' });
    const label = (s: string, y: number) => {
      const e = node('text', { x: LEFT - 6, y, 'text-anchor': 'end', 'dominant-baseline': 'middle' });
      e.textContent = s;
      labels.append(e);
    };
    label('100', yH(100)); label('0', yH(0)); label('Harm.', (LANE.h0 + LANE.h1) / 2);
    label('0 dB', yL(0)); label('−60', yL(-60)); label('Diff.', mid); label('Clips', (LANE.c0 + LANE.c1) / 2);
    // Time ticks, about every 100 px.
    const span = t1 - t0;
    const stepT = [1, 2, 5, 10, 15, 30, 60, 120, 300].find((s) => (s / span) * (width - LEFT - RIGHT) >= 90) ?? 600;
    for (let t = Math.ceil(t0 / stepT) * stepT; t <= t1; t += stepT) {
      const e = node('text', { x: x(t), y: H - 1, 'text-anchor': 'middle' });
      e.textContent = t < 0 ? `−${text.mmss(-t)}` : text.mmss(t);
      labels.append(e);
    }
    svg.append(labels);

    // The difference strip: B − A per second of A, ±30 points fill the half-lane.
    const strip = node('g', {});
    const half = (LANE.d1 - LANE.d0) / 2;
    const barW = Math.max(1, x(1) - x(0) - 0.5);
    for (let s = 0; s < a.harmony.length; s++) {
      const d = at(b.harmony, secondOfB(s, o)) - Number(a.harmony[s]);
      if (!Number.isFinite(d) || Math.abs(d) < 0.5) continue;
      const hgt = Math.min(half, (Math.abs(d) / 30) * half);
      strip.append(node('rect', { x: x(s), width: barW, y: d > 0 ? mid - hgt : mid, height: hgt, class: d > 0 ? 'cmp-up' : 'cmp-down' }));
    }
    svg.append(strip);

    // Clipped passages: A's on the upper half of the lane, B's (moved onto A's axis) on the lower.
    const clips = node('g', {});
    const cm = (LANE.c0 + LANE.c1) / 2;
    for (const r of rec.differences.clipping.a.ranges) {
      clips.append(node('rect', { x: x(r.start), width: Math.max(2, x(r.end) - x(r.start)), y: LANE.c0, height: cm - LANE.c0, class: 'cmp-clip-a' }));
    }
    for (const r of rec.differences.clipping.b.ranges) {
      clips.append(node('rect', { x: x(r.startOnA), width: Math.max(2, x(r.endOnA) - x(r.startOnA)), y: cm, height: LANE.c1 - cm, class: 'cmp-clip-b' }));
    }
    svg.append(clips);

    for (const [series, shift, y, cls] of [
      [a.rmsDb, 0, yL, 'cmp-a thin'], [b.rmsDb, o, yL, 'cmp-b thin'],
      [a.harmony, 0, yH, 'cmp-a'], [b.harmony, o, yH, 'cmp-b'],
    ] as const) {
      svg.append(node('path', { d: pathOf(series, shift, x, y), class: cls, fill: 'none' }));
    }
    cursorLine = node('line', { x1: 0, x2: 0, y1: LANE.h0, y2: LANE.c1, class: 'cmp-cursor' });
    cursorLine.style.display = 'none';
    svg.append(cursorLine);
    showCursor(false);
  }

  function move(t: number): void {
    cursor = clamp(t, t0, t1);
    showCursor(true);
  }

  owner.listen(surface, 'keydown', (e: KeyboardEvent) => {
    if (!rec) return;
    const step = e.shiftKey ? 10 : 1;
    switch (e.key) {
      case 'ArrowLeft': case 'ArrowDown': move(cursor - step); break;
      case 'ArrowRight': case 'ArrowUp': move(cursor + step); break;
      case 'Home': move(t0); break;
      case 'End': move(t1); break;
      case 'Enter': playback.playAt(cursor); break;
      case ' ': case 'Spacebar': playback.toggle(); break;
      default: return;
    }
    e.preventDefault();
  });
  owner.listen(surface, 'pointerdown', (e: PointerEvent) => {
    if (!rec || e.button !== 0) return;
    const box = surface.getBoundingClientRect();
    move(tOf(e.clientX - box.left));
    playback.playAt(cursor);
  });
  try {
    owner.observe(new ResizeObserver(() => { if (rec && Math.floor(surface.clientWidth) !== width) draw(); })).observe(surface);
  } catch {
    // Without a ResizeObserver the chart keeps the width it was drawn at.
  }

  return {
    /** Draws a comparison (again, after the offset changed). */
    show(r: ComparisonRecord): void {
      rec = r;
      const o = r.offset.used;
      t0 = Math.min(0, -o);
      t1 = Math.max(r.a.duration, r.b.duration - o, t0 + 1);
      surface.setAttribute('aria-valuemin', String(Math.floor(t0)));
      surface.setAttribute('aria-valuemax', String(Math.ceil(t1)));
      draw();
    },
    /** The place being listened to, on A's axis. */
    playhead(t: number): void {
      if (!rec || document.activeElement === surface) return;
      cursor = t;
      showCursor(false);
    },
    cursor: (): number => cursor,
    reset(): void {
      rec = null;
      svg.replaceChildren();
      put(readout, '');
      put(live, '');
      surface.setAttribute('aria-valuetext', 'No comparison');
    },
  };
}

export type CompareChart = ReturnType<typeof createCompareChart>;
