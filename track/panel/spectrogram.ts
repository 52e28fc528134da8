// The spectrogram chart: the scan's log-frequency image (rasterised once per
// result and theme, then only scaled), the detected pitches of every second,
// section hairlines with their notes, octave labels and the time axis.

import type { TrackResult } from '../../binding/track';
import { drawAxis } from './chart_axis';
import { rampTable } from './chart_colours';
import { AX, LX, xOf, yF } from './chart_geometry';
import { font, type ChartScene } from './chart_scene';

/** Note maths of the core: frequency of a MIDI note at a reference, and a note's name. */
export interface Pitch {
  midiHz(m: number, a4: number): number;
  noteName(m: number): string;
}

type Surface = HTMLCanvasElement | OffscreenCanvas;

/** One pixel per cell of the spectrogram (row 0 = fmax at the top), coloured through the ramp. */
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
export function rasterise(r: TrackResult, stops: readonly string[], now: () => number = () => performance.now()) {
  const { cols, rows, u8, hiU8 } = r.spec;
  const width = Math.min(cols, MAX_IMAGE_COLS);
  // First source column of each image column, and one past the last.
  const first = new Uint32Array(width + 1);
  for (let j = 0; j <= width; j++) first[j] = Math.floor((j * cols) / width);
  let surface: Surface | null = null;
  let g: CanvasRenderingContext2D | null = null;
  let img: ImageData | null = null;
  let words: Uint32Array | null = null;
  let table: Uint32Array | null = null;
  let row = 0;
  let failed = !(cols > 0 && rows > 0) || u8.length < cols * rows;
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
        const src = row * cols;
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
  let key: { r: TrackResult; dark: boolean; surface: string } | null = null;
  let image: Surface | null = null;
  let job = 0;
  return (s: ChartScene): Surface | null => {
    const { r, colours: c } = s;
    if (!key || key.r !== r || key.dark !== c.dark || key.surface !== c.surface) {
      key = { r, dark: c.dark, surface: c.surface };
      image = null;
      const mine = ++job;
      const raster = rasterise(r, c.ramp);
      const step = (): void => {
        if (mine !== job || raster.failed()) return;
        const done = raster.step();
        if (done) {
          image = done;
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

export function drawSpectrogram(g: CanvasRenderingContext2D, s: ChartScene, image: Surface | null, pitch: Pitch): void {
  const { W, H, r, colours: c } = s;
  const d = r.duration;
  const bot = H - AX;
  const { fmin, fmax, span } = r.spec;
  const x = (t: number) => xOf(t, d, W);
  const y = (f: number) => yF(f, fmin, fmax, bot);

  g.save();
  g.beginPath();
  g.rect(LX, 0, W - LX, bot);
  g.clip();
  if (image && d > 0) {
    g.imageSmoothingEnabled = true;
    g.drawImage(image as CanvasImageSource, LX, 0, ((W - LX) * span) / d, bot);
  }

  // Detected pitches: an accent dash per second and pitch class, outlined in the surface colour.
  const { pc, pf } = r.sec;
  g.beginPath();
  for (let k = 0; k < r.T; k++) {
    const x0 = x(k);
    const w = Math.max(1, x(Math.min(k + 1, d)) - x0);
    for (let j = 0; j < 4; j++) {
      if (pc[4 * k + j] < 0) break;
      const f = pf[4 * k + j];
      if (f > fmin && f < fmax) g.rect(x0, y(f) - 1, w, 2);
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
    if (i > 0) g.fillRect(Math.floor(x(sc.start)), 0, 1, bot);
  });
  g.globalAlpha = 1;
  g.font = font(c, 500);
  g.textBaseline = 'middle';
  g.textAlign = 'left';
  let lastRight = -Infinity;
  r.sections.forEach((sc, i) => {
    const label = s.words.sections[i]?.notes ?? '';
    if (!label) return;
    const w = g.measureText(label).width + 8;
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

  // Octave labels C2…C8 at the result's reference pitch.
  g.font = font(c, 500);
  g.textBaseline = 'middle';
  g.textAlign = 'right';
  for (let o = 2; o <= 8; o++) {
    const m = 12 * (o + 1);
    const yo = y(pitch.midiHz(m, r.a4));
    if (!(yo >= 4 && yo <= bot - 4)) continue;
    g.fillStyle = c.line;
    g.fillRect(LX - 6, Math.floor(yo), 6, 1);
    g.fillStyle = c.muted;
    g.fillText(pitch.noteName(m), LX - 10, yo);
  }

  drawAxis(g, s);
}
