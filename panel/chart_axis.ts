// The time axis under both charts: a base line, a tick at every multiple of
// the step, and m:ss labels kept inside the plot.

import { AX, LX, axisStep, xOf } from './chart_geometry';
import { font, type ChartScene } from './chart_scene';

export function drawAxis(g: CanvasRenderingContext2D, s: ChartScene): void {
  const { W, H, colours: c, r, view: v } = s;
  const d = r.duration;
  const y = H - AX + 0.5;
  g.fillStyle = c.line;
  g.fillRect(LX, H - AX, W - LX, 1);
  g.font = font(c, 500);
  g.textBaseline = 'alphabetic';
  g.textAlign = 'left';
  const step = axisStep(v.t1 - v.t0, W, s.zoomed);
  // Whole multiples of the step, counted so that tenths do not drift.
  const first = Math.ceil(v.t0 / step - 1e-9), last = Math.floor(v.t1 / step + 1e-9);
  for (let k = first; k <= last; k++) {
    const u = k * step;
    const x = Math.round(xOf(u, d, W, v.t0, v.t1)) + 0.5;
    g.fillStyle = c.line;
    g.fillRect(x - 0.5, y, 1, 4);
    const label = step < 1 ? s.text.tenths(u) : s.text.mmss(u, 'round');
    const w = g.measureText(label).width;
    const lx = Math.min(Math.max(x - w / 2, LX), W - w);
    g.fillStyle = c.muted;
    g.fillText(label, lx, H - 4);
  }
}
