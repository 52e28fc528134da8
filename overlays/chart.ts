// The dissonance chart: the roughness curve of two tones of the current
// timbre from unison to octave (from the core), its dips labelled, a marker
// on the current interval, a crosshair and tooltip that read values by
// pointer or arrow keys, and the table of the named intervals. The curve is
// rebuilt only when its key (lower note, timbre, tuning, interval, source,
// ratio) changes; during playback only the marker moves.

import type { ChartCurve } from '../binding/overlays';
import type { Ratio } from '../binding/core';
import type { State, Tables } from '../base/state';
import type { Owner } from '../base/owner';

const SVG = 'http://www.w3.org/2000/svg';
const W = 340;
const H = 172;
const X0 = 30;
const X1 = 324;
const Y0 = 20;
const Y1 = 148;
const COLOURS = { accent: '#c6b38c', surface: '#1d1d21', line: '#333338', ink: '#f5f0e8', muted: '#c4beb4' };
const DIPS: readonly [number, number][] = [[6, 5], [5, 4], [4, 3], [3, 2], [5, 3], [2, 1], [5, 2], [3, 1]];
const SINE_NOTE =
  'With pure sine tones there are no dips: roughness depends only on how far apart the two tones are, peaking when they are close and fading smoothly as they separate, so no simple ratio stands out. Choose 6 harmonics to see the dips.';
const WIDE_NOTE = 'Roughness from unison to the scale’s period. Dips sit on simple ratios; the dot marks your interval.';
const NAME =
  'Dissonance curve: roughness from unison (0 cents) to octave (1200 cents). Left and right arrow keys read values.';

export interface ChartDeps {
  S: Readonly<State>;
  tables: Tables;
  curve(f1: number, timbre: string): ChartCurve;
  rough(f1: number, c: number, timbre: string): number;
  simplestRatio(r: number): Ratio | null;
  simplestRatioWide(r: number): Ratio | null;
  el(id: string): HTMLElement | null;
  owner: Owner;
}

const one = (v: number) => v.toFixed(1);
const centsOf = (r: number) => 1200 * Math.log2(r);

/** Linear interpolation of the polyline (cents ascending) at c. */
export function roughnessAt(cents: ArrayLike<number>, rough: ArrayLike<number>, c: number): number {
  const n = cents.length;
  if (n === 0) return 0;
  if (n === 1 || c <= cents[0]) return rough[0];
  if (c >= cents[n - 1]) return rough[n - 1];
  let lo = 0;
  let hi = n - 1;
  while (hi - lo > 1) {
    const mid = (lo + hi) >> 1;
    if (cents[mid] <= c) lo = mid;
    else hi = mid;
  }
  const t = (c - cents[lo]) / (cents[hi] - cents[lo]);
  return rough[lo] + t * (rough[hi] - rough[lo]);
}

export function createChart(deps: ChartDeps) {
  const { S } = deps;
  let key = '';
  let curve: ChartCurve = { cents: new Float64Array(0), rough: new Float64Array(0), top: 1.05 };
  let hover: number | null = null;
  // A scale whose period is wider than an octave widens the chart to it.
  let span = 1200;
  let scaleSeen: State['scale'] = null;
  let scaleCount = 0;
  // What a change of degree alone leaves as it was: the curve and the
  // table's roughness per degree (a scale may have 1,200).
  let curveKey = '';
  let degreeRough: { key: string; values: number[] } = { key: '', values: [] };
  let firstNote: string | null = null;
  let parts: {
    svg: SVGSVGElement; tip: HTMLElement; tipValue: HTMLElement; tipText: HTMLElement; live: HTMLElement;
    cross: SVGLineElement; dot: SVGCircleElement; marker: SVGCircleElement; host: HTMLElement;
  } | null = null;

  const x = (c: number) => X0 + ((X1 - X0) * c) / span;
  const y = (v: number) => Y1 - ((Y1 - Y0) * v) / curve.top;
  const at = (c: number) => roughnessAt(curve.cents, curve.rough, c);
  const f1 = () => (S.f1 > 0 && Number.isFinite(S.f1) ? S.f1 : 261.63);
  const timbre = () => (S.timbre === 'sine' ? 'sine' : 'harm');

  function make<K extends keyof SVGElementTagNameMap>(tag: K, attrs: Record<string, string | number>) {
    const e = document.createElementNS(SVG, tag);
    for (const [k, v] of Object.entries(attrs)) e.setAttribute(k, String(v));
    return e;
  }

  /** The current interval in cents, 0..span; the middle without a usable ratio. */
  function currentCents(): number {
    const r = S.f2 / S.f1;
    if (!(r > 0) || !Number.isFinite(r)) return span / 2;
    return Math.min(span, Math.max(0, centsOf(r)));
  }

  /** The scale's period in cents when it is the tuning and wider than an octave, else 1200. */
  function spanOf(): number {
    const sc = S.tuning === 'scale' ? S.scale : null;
    const period = sc && sc.pitches.length ? sc.pitches[sc.pitches.length - 1].cents : 0;
    return period > 1200 ? Math.ceil(period / 5) * 5 : 1200;
  }

  /** The core's curve to the octave, continued every 5 cents to the span. */
  function curveTo(f1v: number, t: string): ChartCurve {
    const base = deps.curve(f1v, t);
    if (span <= 1200) return base;
    const cents = Array.from(base.cents);
    const rough = Array.from(base.rough);
    let top = base.top / 1.05;
    for (let c = 1205; c <= span; c += 5) {
      cents.push(c);
      rough.push(deps.rough(f1v, c, t));
      top = Math.max(top, rough[rough.length - 1]);
    }
    return { cents: Float64Array.from(cents), rough: Float64Array.from(rough), top: Math.max(1, top) * 1.05 };
  }

  function build(host: HTMLElement) {
    const svg = make('svg', { viewBox: `0 0 ${W} ${H}`, role: 'img', 'aria-label': NAME, tabindex: 0, class: 'chart' });
    const tip = document.createElement('div');
    tip.className = 'chart-tip';
    tip.hidden = true;
    tip.setAttribute('aria-hidden', 'true');
    const tipValue = document.createElement('b');
    const tipText = document.createElement('span');
    tip.append(tipValue, ' ', tipText);
    const live = document.createElement('div');
    live.className = 'sr-only';
    live.setAttribute('aria-live', 'polite');
    host.replaceChildren(svg, tip, live);
    const cross = make('line', { stroke: COLOURS.muted, 'stroke-width': 1, visibility: 'hidden' });
    const dot = make('circle', { r: 4, fill: COLOURS.surface, stroke: COLOURS.accent, 'stroke-width': 2, visibility: 'hidden' });
    const marker = make('circle', { r: 5, fill: COLOURS.accent, stroke: COLOURS.surface, 'stroke-width': 2 });
    const p = { svg, tip, tipValue, tipText, live, cross, dot, marker, host };

    const { owner } = deps;
    const fromPointer = (e: PointerEvent) => {
      const box = svg.getBoundingClientRect();
      if (!(box.width > 0)) return;
      show((((e.clientX - box.left) / box.width) * W - X0) / (X1 - X0) * span, false);
    };
    owner.listen(svg, 'pointermove', (e) => fromPointer(e as PointerEvent));
    owner.listen(svg, 'pointerdown', (e) => fromPointer(e as PointerEvent));
    owner.listen(svg, 'pointerleave', () => { if (document.activeElement !== svg) show(null, false); });
    owner.listen(svg, 'focus', () => show(hover ?? currentCents(), true));
    owner.listen(svg, 'blur', () => show(null, false));
    owner.listen(svg, 'keydown', (e) => {
      const k = (e as KeyboardEvent).key;
      const from = hover ?? currentCents();
      if (k === 'ArrowLeft' || k === 'ArrowRight') {
        e.preventDefault();
        show(from + (k === 'ArrowLeft' ? -25 : 25), true);
      } else if (k === 'Home' || k === 'End') {
        e.preventDefault();
        show(k === 'Home' ? 0 : span, true);
      } else if (k === 'Escape') {
        show(null, false);
      }
    });
    return p;
  }

  /** Shows a position (cents) with crosshair, dot and tooltip; none hides them. */
  function show(c: number | null, keyboard: boolean): void {
    if (!parts) return;
    const { cross, dot, tip, tipValue, tipText, live, svg, host } = parts;
    if (c === null || Number.isNaN(c)) {
      cross.setAttribute('visibility', 'hidden');
      dot.setAttribute('visibility', 'hidden');
      tip.hidden = true;
      hover = null;
      return;
    }
    const snapped = Math.min(span, Math.max(0, Math.round(c / 5) * 5));
    hover = snapped;
    const v = at(snapped);
    const r = snapped > 1200 ? deps.simplestRatioWide(2 ** (snapped / 1200)) : deps.simplestRatio(2 ** (snapped / 1200));
    const near = r ? ` · near ${r.p}:${r.q}` : '';
    const X = x(snapped);
    const Y = y(v);
    for (const [k, val] of [['x1', X], ['x2', X], ['y1', Y0], ['y2', Y1]] as const) cross.setAttribute(k, one(val));
    cross.setAttribute('visibility', 'visible');
    dot.setAttribute('cx', one(X));
    dot.setAttribute('cy', one(Y));
    dot.setAttribute('visibility', 'visible');
    tipValue.textContent = v.toFixed(2);
    tipText.textContent = `${snapped}¢${near}`;
    tip.hidden = false;
    const box = svg.getBoundingClientRect();
    const hostBox = host.getBoundingClientRect();
    const left = box.left - hostBox.left + (X * box.width) / W;
    const half = tip.offsetWidth / 2;
    const px = Math.min(Math.max(left, half), Math.max(half, host.clientWidth - half));
    tip.style.left = `${px}px`;
    tip.style.top = `${box.top - hostBox.top + (Y * box.height) / H - 6}px`;
    if (keyboard) live.textContent = `${snapped} cents: roughness ${v.toFixed(2)}${near.replace(' ·', ',')}`;
  }

  /** Moves the marker to the current interval on the drawn curve. */
  function marker(): void {
    if (!parts) return;
    const c = currentCents();
    parts.marker.setAttribute('cx', one(x(c)));
    parts.marker.setAttribute('cy', one(y(at(c))));
  }

  function drawCurve(ratioLabel: string): void {
    const { svg, cross, dot, marker: m } = parts!;
    const kids: SVGElement[] = [make('rect', { x: 0, y: 0, width: W, height: H, fill: 'transparent' })];
    const text = (tx: number, ty: number, s: string, anchor: string, extra: Record<string, string | number> = {}) => {
      const t = make('text', { x: one(tx), y: one(ty), 'text-anchor': anchor, 'font-size': 9, fill: COLOURS.muted, ...extra });
      t.textContent = s;
      return t;
    };
    for (const v of [0, 0.5, 1]) {
      kids.push(make('line', { x1: X0, x2: X1, y1: one(y(v)), y2: one(y(v)), stroke: COLOURS.line, 'stroke-width': 1, 'vector-effect': 'non-scaling-stroke' }));
      kids.push(text(24, y(v) + 3, String(v), 'end'));
    }
    for (let c = 0; c <= span; c += 300) {
      kids.push(make('line', { x1: one(x(c)), x2: one(x(c)), y1: Y1, y2: Y1 + 3, stroke: COLOURS.line, 'stroke-width': 1, 'vector-effect': 'non-scaling-stroke' }));
      kids.push(text(x(c), 162, `${c}¢`, 'middle'));
    }
    kids.push(text(0, 10, 'roughness', 'start'));
    const pts = Array.from(curve.cents, (c, i) => `${one(x(c))},${one(y(curve.rough[i]))}`);
    kids.push(make('polygon', { points: `${one(x(curve.cents[0] ?? 0))},${Y1} ${pts.join(' ')} ${one(x(curve.cents[curve.cents.length - 1] ?? 1200))},${Y1}`, fill: COLOURS.accent, 'fill-opacity': 0.1 }));
    kids.push(make('polyline', { points: pts.join(' '), fill: 'none', stroke: COLOURS.accent, 'stroke-width': 2, 'stroke-linejoin': 'round', 'stroke-linecap': 'round', 'vector-effect': 'non-scaling-stroke' }));
    if (timbre() === 'harm') {
      let lastLabel = -Infinity;
      for (const [p, q] of DIPS) {
        const c = centsOf(p / q);
        if (c > span) continue;
        const yd = y(at(c));
        if (q > 1 && yd - 4 > 16) {
          kids.push(make('line', { x1: one(x(c)), x2: one(x(c)), y1: 14, y2: one(yd - 4), stroke: COLOURS.line, 'stroke-width': 1, 'vector-effect': 'non-scaling-stroke' }));
        }
        const label = `${p}:${q}`;
        const current = label === ratioLabel;
        // On a chart wider than an octave the labels of close dips would overlap.
        if (x(c) - lastLabel < 16 && !current) continue;
        lastLabel = x(c);
        kids.push(text(x(c), 10, label, 'middle', current
          ? { fill: COLOURS.ink, 'font-weight': 600, 'font-size': 9 }
          : { 'font-size': 8.5 }));
      }
    }
    svg.replaceChildren(...kids, cross, dot, m);
  }

  function drawTable(): void {
    const table = deps.el('tbl');
    if (!table) return;
    const harm = timbre() === 'harm';
    const just = S.tuning === 'just';
    const scale = S.tuning === 'scale' ? S.scale : null;
    const caption = document.createElement('caption');
    caption.textContent = `Lower note ${f1().toFixed(2)} Hz · ${scale ? scale.name : just ? 'just' : '12-TET'} · ${harm ? '6 harmonics' : 'sine'}`;
    const head = document.createElement('thead');
    const hr = head.insertRow();
    for (const h of ['Interval', 'Cents', 'Roughness']) {
      const th = document.createElement('th');
      th.scope = 'col';
      th.textContent = h;
      hr.append(th);
    }
    const body = document.createElement('tbody');
    const rows: { name: string; c: number; current: boolean }[] = [];
    if (scale) {
      const all = [0, ...scale.pitches.map((p) => p.cents)];
      const k = [f1().toFixed(2), timbre(), scaleCount].join('|');
      if (degreeRough.key !== k) degreeRough = { key: k, values: all.map((c) => deps.rough(f1(), c, timbre())) };
      all.forEach((c, k) => rows.push({ name: `Degree ${k}`, c, current: S.source === 'tones' && k === S.degree }));
    }
    rows.forEach(({ name, c, current }, i) => {
      const row = body.insertRow();
      if (current) row.className = 'current';
      row.insertCell().textContent = name;
      row.insertCell().textContent = Number.isInteger(c) ? String(c) : c.toFixed(1);
      row.insertCell().textContent = degreeRough.values[i].toFixed(2);
    });
    for (const iv of scale ? [] : deps.tables.INTERVALS) {
      if (!iv.just || iv.semis === null) continue;
      const c = just ? centsOf(iv.just[0] / iv.just[1]) : 100 * iv.semis;
      const row = body.insertRow();
      if (S.source === 'tones' && iv.id === S.intervalId) row.className = 'current';
      row.insertCell().textContent = iv.name;
      row.insertCell().textContent = Number.isInteger(c) ? String(c) : c.toFixed(1);
      row.insertCell().textContent = deps.rough(f1(), c, timbre()).toFixed(2);
    }
    table.replaceChildren(caption, head, body);
  }

  /** Rebuilds what depends on the key when it changed; always moves the marker. */
  function render(): void {
    const host = deps.el('chart');
    if (!host) return;
    parts ??= build(host);
    const ratioLabel = S.source === 'tones' && S.ratio ? `${S.ratio.p}:${S.ratio.q}` : '';
    if (S.scale !== scaleSeen) {
      scaleSeen = S.scale;
      scaleCount += 1;
    }
    const k = [f1().toFixed(2), timbre(), S.tuning, S.intervalId, S.source, ratioLabel, scaleCount, S.degree].join('|');
    if (k !== key) {
      key = k;
      span = spanOf();
      parts.svg.setAttribute('aria-label', span > 1200
        ? `Dissonance curve: roughness from unison (0 cents) to the scale’s period (${span} cents). Left and right arrow keys read values.`
        : NAME);
      const ck = [f1().toFixed(2), timbre(), span].join('|');
      if (ck !== curveKey) {
        curveKey = ck;
        curve = curveTo(f1(), timbre());
      }
      drawCurve(ratioLabel);
      const note = deps.el('chartNote');
      if (note) {
        firstNote ??= note.textContent ?? '';
        const want = timbre() !== 'harm' ? SINE_NOTE : span > 1200 ? WIDE_NOTE : firstNote;
        if (note.textContent !== want) note.textContent = want;
      }
      drawTable();
      if (hover !== null) show(hover, false);
    }
    marker();
  }

  return { render, marker };
}
