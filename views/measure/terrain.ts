// Spectral Terrain ("terrain"): the band spectra observed while the view is
// open, at most 120 rows over at most eight seconds of audio time, drawn as
// ridges receding in depth with the newest in front. Rows are recorded only
// at new audio positions, so a pause holds the landscape still; a seek, a
// source change or a jump in time starts a fresh history (the core's
// history decides all of that). The module's painter composes the grid and
// the ridges, and the canvas takes the picture in one copy before the labels.

import { axisLabelsOf } from '../../base/state';
import { bindInk, hexRgb } from '../../binding/ink';
import { bindSpectrum } from '../../binding/spectrum';
import type { View, ViewContext, ViewModule } from '../contract';
import { logAxis, hzLabel, liveBandsOf, bandRgb, HIGH_HZ, LOW_HZ } from './bands';

const MONO = "'IBM Plex Mono', monospace";
const FREQ_LINES = [20, 100, 1000, 10000, 20000];
const GRID_RGB = [134, 164, 189] as const;
const GLOW_RGB = [46, 93, 111] as const;
const FOOT_RGB = [11, 15, 23] as const;

function createTerrain(ctx: ViewContext): View {
  const { S } = ctx;
  const k = bindSpectrum(ctx.wasm);
  const liveBands = liveBandsOf(ctx, k);
  const history = k.bandHistory();
  const picture = bindInk(ctx.wasm).picture();
  const bg = hexRgb(ctx.tables.PAL.bg);
  const ramp = [bandRgb(0), bandRgb(0.5), bandRgb(1)];
  let ridgePts = new Float32Array(0);
  let gridPts = new Float32Array(0);

  return {
    symmetryApplicable: false,
    geometryApplicable: false,

    onEnter(): void {
      // The terrain records only while it is open.
      history.reset();
    },

    caption(): string {
      const s = liveBands();
      const rows = history.state().size;
      if (!s.available) {
        return rows > 0
          ? 'Awaiting a new spectral snapshot. Previously observed spectra remain in the history.'
          : 'No spectral history yet. Play audio to start recording observed spectra while this view is open.';
      }
      if (s.silent) {
        return rows > 1
          ? 'The current spectral ridge is flat: this frame is silent. Earlier observed spectra remain in the recent history; pause holds them still.'
          : 'No spectral energy. Play audio to record spectral history; this view records only while open.';
      }
      return 'Frequency increases left to right. The front ridge is newest; older measured spectra recede up to eight audio seconds. Pause holds the landscape; seeking starts a fresh history.';
    },

    frame(c: CanvasRenderingContext2D, W: number, H: number): void {
      if (!(W > 0 && H > 0)) return;
      ctx.kit.beginFrame(c, W, H);
      const snap = liveBands();
      const time = Number.isFinite(S.audioTime) ? Math.max(0, S.audioTime) : 0;
      const session = Number.isFinite(S.audioSession) ? S.audioSession : 0;
      // One row per new feature capture, never two for the same record.
      history.push(snap, time, `${S.source}:${session}`, S.audioRevision);

      const D = Math.min(W, H);
      const left = 0.085 * W, front = 0.79 * H, width = 0.72 * W, skew = 0.115 * W, rise = 0.41 * H;
      const height = 0.235 * D;
      const size = Math.max(9, 0.023 * D);
      const notes = axisLabelsOf(S, 'hz') === 'notes';
      // In notes: the Cs (and naturals where there is room) from the current A4.
      const lines: [number, string][] = notes
        ? ctx.core.axisMarks(LOW_HZ, HIGH_HZ, width, S.a4, 2.5 * size, 'notes')
          .filter((m) => m.kind !== 'cent').map((m) => [m.f, m.text])
        : FREQ_LINES.map((f) => [f, hzLabel(f)]);
      const px = (x: number, z: number) => left + x * width + z * skew;
      const py = (z: number, y: number) => front - z * rise - y * height;

      // The grid as one stroke (a gap between its lines), so crossings are inked once.
      const gridLines = 6 + lines.length;
      if (gridPts.length < gridLines * 6) gridPts = new Float32Array(gridLines * 6);
      let g = 0;
      const gridLine = (x0: number, y0: number, x1: number, y1: number) => {
        gridPts[g++] = x0; gridPts[g++] = y0; gridPts[g++] = x1; gridPts[g++] = y1; gridPts[g++] = NaN; gridPts[g++] = NaN;
      };
      for (const z of [0, 0.2, 0.4, 0.6, 0.8, 1]) gridLine(px(0, z), py(z, 0), px(1, z), py(z, 0));
      for (const [f] of lines) {
        const x = logAxis(f);
        gridLine(px(x, 0), py(0, 0), px(x, 1), py(1, 0));
      }
      picture.begin(W, H, bg);
      picture.stroke(gridPts, { width: Math.max(0.65, D / 950), rgb: GRID_RGB, alpha: 0.1, to: g / 2 - 2 });

      const rows = history.rows();
      const n = rows.count;
      const seconds = history.state().seconds;
      const ridge = Math.max(0.75, D / 750);
      if (ridgePts.length < 2 * n) ridgePts = new Float32Array(2 * n);
      for (let r = 0; r < rows.size; r++) {
        const z = Math.min(1, Math.max(0, (time - rows.times[r]) / seconds));
        const fade = 0.28 + 0.72 * (1 - z);
        const bright = (0.32 + 0.68 * rows.levels[r]) * fade;
        const base = r * n;
        for (let j = 0; j < n; j++) {
          ridgePts[2 * j] = px(j / (n - 1), z);
          ridgePts[2 * j + 1] = py(z, rows.heights[base + j]);
        }
        const pts = ridgePts.subarray(0, 2 * n);
        picture.fillUnder(pts, py(z, 0), [py(z, 1), GLOW_RGB, 0.36 * bright], [py(z, 0), FOOT_RGB, 0.94]);
        const width = r === rows.size - 1 ? 1.5 * ridge : ridge;
        for (let s = 0; s < 3; s++) {
          const j0 = Math.floor((s * (n - 1)) / 3), j1 = Math.floor(((s + 1) * (n - 1)) / 3);
          picture.stroke(pts, { width, rgb: ramp[s], alpha: 0.9 * bright, from: j0, to: j1 });
        }
      }
      picture.put(c);

      c.fillStyle = '#aeb8c2';
      c.font = `${size}px ${MONO}`;
      c.textAlign = 'center';
      c.textBaseline = 'top';
      for (const [f, label] of lines) c.fillText(label, px(logAxis(f), 0), front + 0.032 * D);

      c.textBaseline = 'middle';
      c.textAlign = 'left';
      c.fillStyle = '#c5b08b';
      c.font = `${Math.max(9, 0.024 * D)}px ${MONO}`;
      c.fillText(notes ? `NOTES · A4 = ${hzLabel(S.a4)} Hz` : 'FREQUENCY · Hz', left, 0.93 * H);
      c.textAlign = 'right';
      c.fillStyle = '#9baeba';
      const span = rows.size >= 2 ? rows.times[rows.size - 1] - rows.times[0] : 0;
      c.fillText(`${span.toFixed(1)} s window`, 0.91 * W, 0.93 * H);
      c.textAlign = 'left';
      c.fillStyle = '#8b9eaf';
      c.font = `${Math.max(8, 0.021 * D)}px ${MONO}`;
      c.fillText(!snap.available ? 'AWAITING SPECTRAL DATA' : snap.source === 'analytic' ? 'IDEAL TONE SPECTRA' : 'RECENT SPECTRAL HISTORY', left + skew, 0.22 * H);
    },
  };
}

export const terrainModule: ViewModule = {
  id: 'terrain',
  group: 'Sound measurements',
  rank: 1,
  label: 'Spectral Terrain',
  badge: 'Spectral power · recent history',
  purpose:
    'Watch frequency ridges form across the last eight seconds you have heard.',
  ownTexts: true,
  mapping: {
    title: 'Spectral Terrain · frequency through time',
    description:
      'The front ridge is newest; older observed spectra recede into the back. Frequency increases left to right on the same 72 logarithmic bands as Spectrum Bloom. Ridge height shows relative band power, while brightness follows level. This view keeps up to 120 snapshots covering at most eight seconds and records only while open. It freezes on pause, leaves unobserved spans unfilled, and resets on seeks or source changes. The terrain projection is an illustrative data plot, not a physical surface.',
    formula: 'x = log(f / 20) / log(1000); depth = (audioTime − sampleTime) / 8; height ∝ log(1 + 512 Pⱼ)',
    limits:
      '',
  },
  create: createTerrain,
};
