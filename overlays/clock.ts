// The pitch clock: the 12 pitch classes on the circle of fifths (C at the
// top, clockwise), the sounding ones lit and joined by a shaded polygon,
// and a sentence on how far apart they lie. The reading (weights, order,
// sentence, name) comes from the core; this draws it into the `clock` SVG.

import type { ClockReading } from '../binding/overlays';
import { put } from '../base/text';

const SVG = 'http://www.w3.org/2000/svg';
const C = 56;
const R_DOT = 38;
const R_LABEL = 49.5;
const COLOURS = { line: '#333338', accent: '#c6b38c', surface: '#1d1d21', ink: '#f5f0e8', muted: '#c4beb4' };

const slotOf = (pc: number) => (7 * pc) % 12;
const at = (slot: number, r: number): [number, number] => {
  const a = ((-90 + 30 * slot) * Math.PI) / 180;
  return [C + r * Math.cos(a), C + r * Math.sin(a)];
};
const two = (v: number) => (Math.round(v * 100) / 100).toString();

export interface ClockDeps {
  reading(pcs: readonly { pc: number; w: number }[]): ClockReading;
  names: readonly string[];
  el(id: string): Element | null;
}

export function createPitchClock(deps: ClockDeps) {
  let parts: { dots: SVGCircleElement[]; labels: SVGTextElement[]; polygon: SVGPolygonElement } | null = null;

  function skeleton(svg: Element) {
    const make = <K extends keyof SVGElementTagNameMap>(tag: K, attrs: Record<string, string>) => {
      const e = document.createElementNS(SVG, tag);
      for (const [k, v] of Object.entries(attrs)) e.setAttribute(k, v);
      return e;
    };
    const ring = make('circle', { cx: String(C), cy: String(C), r: String(R_DOT), fill: 'none', stroke: COLOURS.line, 'stroke-width': '1' });
    const polygon = make('polygon', {
      fill: COLOURS.accent, 'fill-opacity': '0.12', stroke: COLOURS.accent, 'stroke-width': '1.5', 'stroke-linejoin': 'round', points: '',
    });
    const dots: SVGCircleElement[] = [];
    const labels: SVGTextElement[] = [];
    for (let pc = 0; pc < 12; pc++) {
      const [x, y] = at(slotOf(pc), R_DOT);
      dots.push(make('circle', { cx: two(x), cy: two(y), r: '3', 'stroke-width': '1.5' }));
      const [lx, ly] = at(slotOf(pc), R_LABEL);
      const label = make('text', { x: two(lx), y: two(ly + 0.35 * 7), 'text-anchor': 'middle', 'font-size': '7' });
      label.textContent = deps.names[pc] ?? '';
      labels.push(label);
    }
    svg.replaceChildren(ring, polygon, ...dots, ...labels);
    return { dots, labels, polygon };
  }

  /** Updates the dial, the note and the dial's accessible name from the sounding pitch classes. */
  function render(pcs: readonly { pc: number; w: number }[]): void {
    const svg = deps.el('clock');
    if (!svg) return;
    parts ??= skeleton(svg);
    const r = deps.reading(pcs);
    for (let pc = 0; pc < 12; pc++) {
      const w = r.weights[pc] ?? 0;
      const dot = parts.dots[pc];
      const label = parts.labels[pc];
      const on = w > 0;
      dot.setAttribute('r', on ? two(3.5 + 1.5 * w) : '3');
      dot.setAttribute('fill', on ? COLOURS.accent : COLOURS.muted);
      dot.setAttribute('fill-opacity', on ? '1' : '0.4');
      dot.setAttribute('stroke', on ? COLOURS.surface : 'none');
      label.setAttribute('fill', on ? COLOURS.ink : COLOURS.muted);
      label.setAttribute('font-weight', on ? '600' : '400');
    }
    const points = r.sounding.length < 2 ? '' : [...r.sounding]
      .sort((a, b) => slotOf(a) - slotOf(b))
      .map((pc) => at(slotOf(pc), R_DOT).map(two).join(','))
      .join(' ');
    if (parts.polygon.getAttribute('points') !== points) parts.polygon.setAttribute('points', points);
    put(deps.el('clockNote'), r.note);
    if (svg.getAttribute('aria-label') !== r.label) svg.setAttribute('aria-label', r.label);
  }

  return { render };
}
