// The timeline chart: harmony per second with its wash, the waveform
// outline, clip ticks and clipped samples per second, section letters and
// the time axis, over one shared x(t).

import { drawAxis } from './chart_axis';
import { AX, LX, TL, clipBar, outlineBins, sectionAt, xOf, xRaw, yH } from './chart_geometry';
import { font, type ChartScene } from './chart_scene';

/** Middle and half-height of the waveform lane: full scale ±1 spans the lane. */
const WC = (TL.w0 + TL.w1) / 2;
const WA = (TL.w1 - TL.w0) / 2;

/** The note in an empty clip lane: why no bar may mean no clipping or an unreliable check. */
export function clipNote(why: string | undefined): string {
  if (!why) return 'No clipping found';
  return why === 'resampled' ? 'Resampled: clip check unreliable' : 'Lossy file: clip check unreliable';
}

/** Maximal runs [first, last] of consecutive seconds whose harmony is a number. */
export function harmonyRuns(h: ArrayLike<number>): [number, number][] {
  const runs: [number, number][] = [];
  let a = -1;
  for (let k = 0; k <= h.length; k++) {
    const ok = k < h.length && Number.isFinite(h[k]);
    if (ok && a < 0) a = k;
    if (!ok && a >= 0) {
      runs.push([a, k - 1]);
      a = -1;
    }
  }
  return runs;
}

export function drawTimeline(g: CanvasRenderingContext2D, s: ChartScene): void {
  const { W, H, r, colours: c, view: v } = s;
  const d = r.duration;
  const x = (t: number) => xOf(t, d, W, v.t0, v.t1);
  const shown = (t: number) => t >= v.t0 - 1e-9 && t <= v.t1 + 1e-9;
  g.font = font(c, 500);
  g.textBaseline = 'middle';

  // Grid and lane labels.
  g.fillStyle = c.line;
  for (const h of [0, 40, 70, 100]) g.fillRect(LX, Math.floor(yH(h)), W - LX, 1);
  g.fillStyle = c.muted;
  g.textAlign = 'right';
  for (const h of [0, 40, 70, 100]) g.fillText(String(h), LX - 8, yH(h));
  g.fillText('Wave', LX - 8, WC);
  g.fillText('Clips', LX - 8, (TL.c0 + TL.c1) / 2);

  // Waveform outline: per pixel column, the extremes of the bins under it.
  const pw = Math.max(1, Math.floor(W - LX));
  const { lo, hi } = r.env;
  const EB = Math.min(lo.length, hi.length);
  if (EB > 0) {
    g.globalAlpha = 0.55;
    g.fillStyle = c.muted;
    // Zoomed, the columns spread the bins of the shown span.
    const b0 = d > 0 ? (v.t0 / d) * EB : 0, b1 = d > 0 ? (v.t1 / d) * EB : EB;
    for (let i = 0; i < pw; i++) {
      const [a, b] = s.zoomed ? outlineBins(i, pw, EB, b0, b1) : outlineBins(i, pw, EB);
      let mn = 1, mx = -1;
      for (let j = a; j <= Math.min(b, EB - 1); j++) {
        if (lo[j] < mn) mn = lo[j];
        if (hi[j] > mx) mx = hi[j];
      }
      if (mx < mn) continue;
      const y0 = WC - WA * Math.min(1, mx);
      const y1 = WC - WA * Math.max(-1, mn);
      g.fillRect(LX + i, y0, 1, Math.max(0.75, y1 - y0));
    }
    g.globalAlpha = 1;
  }

  // Clip ticks on the lane's edges, where the signal hit the ceiling.
  const at = r.clips.at;
  if (at.length > 0) {
    const marked = new Uint8Array(pw + 1);
    for (let i = 0; i < at.length; i++) {
      if (shown(at[i])) marked[Math.min(pw, Math.max(0, Math.floor(x(at[i]) - LX)))] = 1;
    }
    g.fillStyle = c.bad;
    for (let i = 0; i <= pw; i++) {
      if (!marked[i]) continue;
      g.fillRect(LX + i, TL.w0 - 2, 1, 5);
      g.fillRect(LX + i, TL.w1 - 3, 1, 5);
    }
  }

  // What follows may begin or end outside a zoomed span: keep it to the plot.
  g.save();
  if (s.zoomed) {
    g.beginPath();
    g.rect(LX, 0, W - LX, H);
    g.clip();
  }

  // Clipped samples per second, on a log scale so one short run still shows.
  const clip = r.sec.clip;
  let cmax = 0;
  for (let k = 0; k < clip.length; k++) cmax = Math.max(cmax, clip[k]);
  if (cmax > 0) {
    g.fillStyle = c.bad;
    for (let k = 0; k < clip.length; k++) {
      if (!clip[k] || k + 1 < v.t0 || k > v.t1) continue;
      const h = clipBar(clip[k], cmax);
      const x0 = x(k);
      g.fillRect(x0, TL.c1 - h, Math.max(1.5, x(Math.min(k + 1, d)) - x0), h);
    }
  } else {
    g.fillStyle = c.muted;
    g.textAlign = 'left';
    g.fillText(clipNote(r.why), LX + 4, (TL.c0 + TL.c1) / 2);
  }

  // Harmony: one path per run of scored seconds (silence breaks the line), each with its wash.
  const harmony = r.sec.harmony;
  g.lineWidth = 2;
  g.lineJoin = 'round';
  g.lineCap = 'round';
  // Zoomed, points beyond the span keep their places off the plot, so the line leaves it at the right slope.
  const xh = s.zoomed ? (t: number) => xRaw(t, W, v.t0, v.t1) : x;
  for (const [a0, b0] of harmonyRuns(harmony)) {
    const a = s.zoomed ? Math.max(a0, Math.floor(v.t0) - 1) : a0;
    const b = s.zoomed ? Math.min(b0, Math.ceil(v.t1) + 1) : b0;
    if (a > b) continue;
    const pts: [number, number][] = [];
    if (a0 === b0) {
      pts.push([xh(a), yH(harmony[a])], [xh(Math.min(a + 1, d)), yH(harmony[a])]);
    } else {
      for (let j = a; j <= b; j++) pts.push([xh(Math.min(j + 0.5, d)), yH(harmony[j])]);
    }
    g.beginPath();
    g.moveTo(pts[0][0], yH(0));
    for (const [px, py] of pts) g.lineTo(px, py);
    g.lineTo(pts[pts.length - 1][0], yH(0));
    g.closePath();
    g.globalAlpha = 0.1;
    g.fillStyle = c.accent;
    g.fill();
    g.globalAlpha = 1;
    g.beginPath();
    pts.forEach(([px, py], i) => (i ? g.lineTo(px, py) : g.moveTo(px, py)));
    g.strokeStyle = c.accent;
    g.stroke();
  }

  g.restore();

  // Band names, outlined in the surface colour so they read over the line.
  if (W - LX >= 180) {
    g.textAlign = 'right';
    g.lineWidth = 3;
    g.strokeStyle = c.surface;
    g.fillStyle = c.muted;
    for (const [name, h] of [['Harmonious', 85], ['Balanced', 55], ['Tense', 20]] as const) {
      g.strokeText(name, W - 4, yH(h));
      g.fillText(name, W - 4, yH(h));
    }
  }

  // Sections: hairlines between them, a letter at the top of each.
  g.font = font(c, 600);
  g.fillStyle = c.muted;
  g.globalAlpha = 0.6;
  r.sections.forEach((sc, i) => {
    if (i > 0 && shown(sc.start)) g.fillRect(Math.floor(x(sc.start)), 13, 1, H - AX - 13);
  });
  g.globalAlpha = 1;
  g.fillStyle = c.ink;
  // The section under the left edge (the first, unless zoomed) puts its letter at the edge.
  const lead = sectionAt(r.sections.map((sc) => sc.start), v.t0);
  r.sections.forEach((sc, i) => {
    const letter = s.words.sections[i]?.letter ?? '';
    if (i < lead || (i > lead && !shown(sc.start))) return;
    g.textAlign = i === lead ? 'left' : 'center';
    g.fillText(letter, i === lead ? x(sc.start) + 1 : Math.floor(x(sc.start)) + 0.5, 7);
  });

  drawAxis(g, s);
}
