// The spectrogram chart: the scan's log-frequency image (rasterised once per
// result and theme, then only scaled; a zoomed window is coloured again from
// the scan's cells), the detected pitches of every second, section hairlines
// with their notes, the frequency labels (notes or hertz) and the time axis.

import type { AxisLabels, AxisMark } from '../binding/core';
import type { TrackResult } from '../binding/track';
import { drawAxis } from './chart_axis';
import { rampTable } from './chart_colours';
import { AX, LX, xOf, xRaw, yF } from './chart_geometry';
import { font, type ChartScene } from './chart_scene';
import type { ChartView } from './chart_zoom';

/** Note maths of the core: frequency of a MIDI note at a reference, a note's name, and an axis's marks. */
export interface Pitch {
  midiHz(m: number, a4: number): number;
  noteName(m: number): string;
  axisMarks(flo: number, fhi: number, length: number, a4: number, gap: number, labels: AxisLabels): AxisMark[];
}

/** Least distance between two labels of the frequency axis, px. */
const LABEL_GAP = 16;

/**
 * The scan's cells an image holds: columns c0..c1 (exclusive) and rows
 * r0..r1 (exclusive, row 0 at fmax), merged into `width` image columns.
 */
export interface SpecWindow { c0: number; c1: number; r0: number; r1: number; width: number }

/** An image and the cells it shows. */
export interface Placed { image: Surface; win: SpecWindow }

type Surface = HTMLCanvasElement | OffscreenCanvas;

/** Page-thread time one step of colouring the image may take, ms. */
const RASTER_STEP_MS = 6;
/**
 * Widest image kept: wider than any chart's backing store, so nothing
 * visible is lost, while a ten-minute track's seven thousand columns would
 * make every redraw scale three times the pixels. Columns merged into one
 * keep their loudest cell, so short events stay visible.
 */
const MAX_IMAGE_COLS = 2048;

/**
 * Colours the spectrogram's cells into an image, a few rows per step: a
 * ten-minute track has millions of cells, and colouring them in one task
 * would hold the page thread for longer than a frame. `step()` returns the
 * finished surface, or null while rows remain (and after a failure).
 */
export function rasterise(r: TrackResult, stops: readonly string[], now: () => number = () => performance.now(),
  win: SpecWindow = wholeWindow(r)) {
  const { cols, u8, hiU8 } = r.spec;
  const rows = win.r1 - win.r0;
  const n = win.c1 - win.c0;
  const width = Math.max(1, Math.min(n, win.width));
  // First source column of each image column, and one past the last.
  const first = new Uint32Array(width + 1);
  for (let j = 0; j <= width; j++) first[j] = win.c0 + Math.floor((j * n) / width);
  let surface: Surface | null = null;
  let g: CanvasRenderingContext2D | null = null;
  let img: ImageData | null = null;
  let words: Uint32Array | null = null;
  let table: Uint32Array | null = null;
  let row = 0;
  let failed = !(cols > 0 && rows > 0 && n > 0) || u8.length < cols * win.r1;
  return {
    /** No image can come of this result (no cells, or no drawing surface). */
    failed: () => failed,
    step(): Surface | null {
      if (failed) return null;
      if (!surface) {
        surface = typeof OffscreenCanvas === 'function'
          ? new OffscreenCanvas(width, rows)
          : Object.assign(document.createElement('canvas'), { width, height: rows });
        g = surface.getContext('2d') as CanvasRenderingContext2D | null;
        if (!g) {
          failed = true;
          return null;
        }
        img = g.createImageData(width, rows);
        table = rampTable(stops, hiU8);
        // u8 is laid out row by row (index = row * cols + col), as the image is.
        words = new Uint32Array(img.data.buffer, img.data.byteOffset, width * rows);
      }
      const t0 = now();
      const from = row;
      while (row < rows) {
        const src = (win.r0 + row) * cols;
        const dst = row * width;
        for (let j = 0; j < width; j++) {
          let v = 0;
          for (let i = src + first[j]; i < src + first[j + 1]; i++) if (u8[i] > v) v = u8[i];
          words![dst + j] = table![v];
        }
        row++;
        if (now() - t0 >= RASTER_STEP_MS) break;
      }
      g!.putImageData(img!, 0, 0, 0, from, width, row - from);
      return row >= rows ? surface : null;
    },
  };
}

/**
 * Keeps the image of the last result and theme. A new one is coloured in
 * steps of their own tasks (`later`); `ready` is called once it is whole, so
 * the chart can be drawn again with it. Until then there is no image.
 */
export function createSpecImage(later: (cb: () => void) => void, ready: () => void) {
  let key: { r: TrackResult; dark: boolean; surface: string; win: SpecWindow } | null = null;
  let image: Placed | null = null;
  let job = 0;
  return (s: ChartScene, win: SpecWindow = wholeWindow(s.r)): Placed | null => {
    const { r, colours: c } = s;
    if (!key || key.r !== r || key.dark !== c.dark || key.surface !== c.surface || !sameWindow(key.win, win)) {
      key = { r, dark: c.dark, surface: c.surface, win };
      image = null;
      const mine = ++job;
      const raster = rasterise(r, c.ramp, undefined, win);
      const step = (): void => {
        if (mine !== job || raster.failed()) return;
        const done = raster.step();
        if (done) {
          image = { image: done, win };
          ready();
        } else if (!raster.failed()) {
          later(step);
        }
      };
      later(step);
    }
    return image;
  };
}

/** The whole scan, at most MAX_IMAGE_COLS columns wide. */
export function wholeWindow(r: TrackResult): SpecWindow {
  const { cols, rows } = r.spec;
  return { c0: 0, c1: cols, r0: 0, r1: rows, width: Math.min(cols, MAX_IMAGE_COLS) };
}

const sameWindow = (a: SpecWindow, b: SpecWindow): boolean =>
  a.c0 === b.c0 && a.c1 === b.c1 && a.r0 === b.r0 && a.r1 === b.r1 && a.width === b.width;

/** Row boundary of frequency f on the scan's axis (0 at fmax, rows at fmin), unrounded. */
const rowOf = (r: TrackResult, f: number): number =>
  (Math.log(r.spec.fmax / f) / Math.log(r.spec.fmax / r.spec.fmin)) * r.spec.rows;

/**
 * The cells under a zoomed view, widened to whole cells, merged into at
 * most `pixels` columns (the plot's width in device pixels).
 */
export function windowOf(r: TrackResult, v: ChartView, pixels: number): SpecWindow {
  const { cols, rows, span } = r.spec;
  const c0 = Math.max(0, Math.min(cols - 1, Math.floor((v.t0 / span) * cols)));
  const c1 = Math.max(c0 + 1, Math.min(cols, Math.ceil((v.t1 / span) * cols)));
  const r0 = Math.max(0, Math.min(rows - 1, Math.floor(rowOf(r, v.f1) + 1e-9)));
  const r1 = Math.max(r0 + 1, Math.min(rows, Math.ceil(rowOf(r, v.f0) - 1e-9)));
  return { c0, c1, r0, r1, width: Math.max(1, Math.min(c1 - c0, Math.floor(pixels))) };
}

export function drawSpectrogram(g: CanvasRenderingContext2D, s: ChartScene, image: Placed | null, pitch: Pitch,
  labels: AxisLabels = 'notes'): void {
  const { W, H, r, colours: c, view: v } = s;
  const d = r.duration;
  const bot = H - AX;
  const { fmin, fmax, span } = r.spec;
  const x = (t: number) => xOf(t, d, W, v.t0, v.t1);
  const y = (f: number) => yF(f, v.f0, v.f1, bot);

  g.save();
  g.beginPath();
  g.rect(LX, 0, W - LX, bot);
  g.clip();
  if (image && d > 0) {
    g.imageSmoothingEnabled = true;
    if (s.zoomed) {
      drawPlaced(g, s, image, bot);
    } else {
      g.drawImage(image.image as CanvasImageSource, LX, 0, ((W - LX) * span) / d, bot);
    }
  }

  // Detected pitches: an accent dash per second and pitch class, outlined in the surface colour.
  const { pc, pf } = r.sec;
  const k0 = Math.max(0, Math.floor(v.t0)), k1 = Math.min(r.T, Math.ceil(v.t1) + 1);
  g.beginPath();
  for (let k = k0; k < k1; k++) {
    const x0 = x(k);
    const w = Math.max(1, x(Math.min(k + 1, d)) - x0);
    for (let j = 0; j < 4; j++) {
      if (pc[4 * k + j] < 0) break;
      const f = pf[4 * k + j];
      if (f > fmin && f < fmax && f >= v.f0 && f <= v.f1) g.rect(x0, y(f) - 1, w, 2);
    }
  }
  g.lineWidth = 2;
  g.strokeStyle = c.surface;
  g.stroke();
  g.fillStyle = c.accent;
  g.fill();

  // Sections: hairlines always; notes where they fit without touching the label before.
  g.globalAlpha = 0.35;
  g.fillStyle = c.ink;
  r.sections.forEach((sc, i) => {
    if (i > 0 && sc.start >= v.t0 && sc.start <= v.t1) g.fillRect(Math.floor(x(sc.start)), 0, 1, bot);
  });
  g.globalAlpha = 1;
  g.font = font(c, 500);
  g.textBaseline = 'middle';
  g.textAlign = 'left';
  let lastRight = -Infinity;
  r.sections.forEach((sc, i) => {
    const label = s.words.sections[i]?.notes ?? '';
    if (!label) return;
    if (sc.start > v.t1 || sc.end < v.t0) return;
    const w = g.measureText(label).width + 8;
    // A section that began left of a zoomed plot keeps its label at the edge.
    const lx = Math.min(x(sc.start) + 3, W - w);
    if (lx < lastRight + 4 || lx < LX) return;
    lastRight = lx + w;
    g.globalAlpha = 0.85;
    g.fillStyle = c.surface;
    g.beginPath();
    g.roundRect(lx, 4, w, 15, 4);
    g.fill();
    g.globalAlpha = 1;
    g.fillStyle = c.ink;
    g.fillText(label, lx + 4, 11.5);
  });
  g.restore();

  // Frequency labels: the Cs (C2…C8 on the whole axis) and, where there is
  // room, more notes and cent ticks, at the result's reference pitch; or hertz.
  g.font = font(c, 500);
  g.textBaseline = 'middle';
  g.textAlign = 'right';
  for (const m of pitch.axisMarks(v.f0, v.f1, bot, r.a4, LABEL_GAP, labels)) {
    const ym = y(m.f);
    if (!(ym >= 4 && ym <= bot - 4)) continue;
    const cent = m.kind === 'cent';
    g.fillStyle = c.line;
    g.fillRect(LX - (cent ? 3 : 6), Math.floor(ym), cent ? 3 : 6, 1);
    g.fillStyle = c.muted;
    g.globalAlpha = cent ? 0.75 : 1;
    g.fillText(m.kind === 'hz' ? `${m.text} Hz` : m.text, LX - 10, ym);
    g.globalAlpha = 1;
  }

  drawAxis(g, s);
}

/**
 * Draws an image at the place of its cells under the view: the part of it
 * that falls inside the plot, so a whole-track image under a deep zoom is
 * not scaled to a hundred times the chart first.
 */
function drawPlaced(g: CanvasRenderingContext2D, s: ChartScene, p: Placed, bot: number): void {
  const { r, W, view: v } = s;
  const { cols, rows, span, fmin, fmax } = r.spec;
  const { c0, c1, r0, r1 } = p.win;
  const tc = (col: number) => (col * span) / cols;
  const fr = (row: number) => fmax * Math.pow(fmin / fmax, row / rows);
  const x0 = xRaw(tc(c0), W, v.t0, v.t1), x1 = xRaw(tc(c1), W, v.t0, v.t1);
  const y0 = yF(fr(r0), v.f0, v.f1, bot), y1 = yF(fr(r1), v.f0, v.f1, bot);
  if (!(x1 > x0 && y1 > y0)) return;
  const iw = p.image.width, ih = p.image.height;
  // The visible part, in the image's pixels.
  const ax = Math.max(LX, x0), bx = Math.min(W, x1), ay = Math.max(0, y0), by = Math.min(bot, y1);
  if (!(bx > ax && by > ay)) return;
  const sx = ((ax - x0) / (x1 - x0)) * iw, sw = ((bx - ax) / (x1 - x0)) * iw;
  const sy = ((ay - y0) / (y1 - y0)) * ih, sh = ((by - ay) / (y1 - y0)) * ih;
  g.drawImage(p.image as CanvasImageSource, sx, sy, sw, sh, ax, ay, bx - ax, by - ay);
}
