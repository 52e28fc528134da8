// Inside Chromium for track_charts.test.mjs: scans a synthesised signal with
// the real scan, mounts the charts on it with a fake panel host, and lets the
// test drive pointer and keyboard. The words and text builders are the
// core's: the result's words record and the text facade.
import { createAppContext } from '../../app/context';
import { loadCore } from '../../binding/core';
import { bindTrack, type TrackResult } from '../../binding/track';
import { bindTrackText } from '../../binding/track_text';
import { createCharts } from '../../panel/charts';
import type { ChartsPart, PanelHost, PanelState } from '../../panel/contract';

const RATE = 22050;

/** Sum of harmonic tones (1/n amplitudes, six partials) at the given frequencies. */
function chord(out: Float32Array, from: number, to: number, freqs: number[], amp: number): void {
  for (let i = Math.floor(from * RATE); i < Math.min(out.length, to * RATE); i++) {
    const t = i / RATE;
    let v = 0;
    for (const f of freqs) for (let n = 1; n <= 6; n++) v += Math.sin(2 * Math.PI * f * n * t) / n;
    out[i] += (amp * v) / freqs.length;
  }
}

const hz = (m: number) => 440 * Math.pow(2, (m - 69) / 12);

/** Four five-second sections: a fifth, a tritone, a semitone cluster, a loud major triad clipped at ±1. */
function fourSections(): Float32Array {
  const x = new Float32Array(20 * RATE);
  chord(x, 0, 5, [hz(60), hz(67)], 0.4);
  chord(x, 5, 10, [hz(60), hz(66)], 0.4);
  chord(x, 10, 15, [hz(60), hz(61), hz(62)], 0.4);
  chord(x, 15, 20, [hz(60), hz(64), hz(67)], 1.6);
  for (let i = 0; i < x.length; i++) x[i] = Math.max(-1, Math.min(1, x[i]));
  return x;
}

/** Three minutes of chords every 6 s with a plucked melody, a few drum hits and four silent seconds at 1:28. */
function music(): Float32Array {
  const x = new Float32Array(180 * RATE);
  const prog = [[48, 55, 64, 67], [45, 52, 60, 64], [41, 48, 57, 60], [43, 50, 59, 62], [40, 47, 55, 64], [41, 53, 57, 63]];
  for (let k = 0; k < 30; k++) {
    const at = k * 6;
    if (at >= 88 && at < 92) continue;
    const c = prog[(k + (k >= 15 ? 2 : 0)) % prog.length];
    chord(x, at, Math.min(at + 6, at >= 84 && at < 88 ? 88 : 180), c.map(hz), 0.25);
  }
  let seed = 7;
  const rnd = () => ((seed = (seed * 1103515245 + 12345) & 0x7fffffff) / 0x7fffffff);
  for (let b = 0; b < 360; b++) {
    const at = b * 0.5;
    if (at >= 88 && at < 92) continue;
    const note = hz(72 + [0, 2, 4, 7, 9, 12][Math.floor(rnd() * 6)]);
    for (let i = 0; i < 0.45 * RATE; i++) {
      const t = i / RATE;
      x[Math.floor(at * RATE) + i] += 0.15 * Math.exp(-6 * t) * Math.sin(2 * Math.PI * note * t);
    }
    if (b % 4 === 0) for (let i = 0; i < 0.08 * RATE; i++) x[Math.floor(at * RATE) + i] += 0.2 * (rnd() * 2 - 1) * Math.exp(-50 * i / RATE);
  }
  for (let i = 88 * RATE; i < 92 * RATE; i++) x[i] = 0;
  return x;
}

/**
 * Ten minutes at 48 kHz, for the zoom benchmark: a chord of multiples of
 * 10 Hz (so one 4800-sample cycle repeats exactly) whose level and upper
 * note step every 20 s.
 */
function tenMinutes(): Float32Array {
  const rate = 48000, period = 4800;
  const x = new Float32Array(600 * rate);
  const cycles = [330, 440, 390].map((top) => {
    const c = new Float32Array(period);
    for (let i = 0; i < period; i++) {
      const t = i / rate;
      c[i] = 0.2 * Math.sin(2 * Math.PI * 220 * t) + 0.1 * Math.sin(2 * Math.PI * top * t);
    }
    return c;
  });
  for (let k = 0; k < 30; k++) {
    const c = cycles[k % 3], g = 0.5 + 0.5 * (k % 2);
    for (let i = 0, at = k * 20 * rate; i < 20 * rate; i++) x[at + i] = g * c[i % period];
  }
  return x;
}

let charts: ChartsPart | null = null;
const record = { seeks: [] as number[], marks: [] as number[], pauses: 0, resumes: 0 };
let pos = 0;
let playing = false;
let state: PanelState = 'ready';
let result: TrackResult | null = null;

async function mount(wasmBytes: Uint8Array, signal: 'sections' | 'music' | 'ten', why = '') {
  const wasm = await loadCore(wasmBytes);
  const ctx = createAppContext(wasm);
  const text = bindTrackText(wasm);
  const host: PanelHost = {
    ctx, state: () => state, result: () => result, info: () => null,
    seekPlay: (t) => charts!.seekPlay(t), markSection: (i) => record.marks.push(i),
    seek: (t) => { record.seeks.push(t); pos = t; }, position: () => pos, playing: () => playing,
    pause: () => { record.pauses++; playing = false; }, resume: () => { record.resumes++; playing = true; },
    warn: () => {},
  };
  charts = createCharts(host, text);
  const { scanSteps } = bindTrack(wasm);
  const x = signal === 'sections' ? fourSections() : signal === 'ten' ? tenMinutes() : music();
  const rate = signal === 'ten' ? 48000 : RATE;
  let r: TrackResult | null = null;
  const label = signal === 'sections' ? 'four sections.wav' : signal === 'ten' ? 'ten minutes.wav' : 'music.wav';
  for (const step of scanSteps({ rate, lossless: true, chans: [x], label })) {
    if ('message' in step && step.message.type === 'done') r = step.message.r;
    if ('message' in step && step.message.type === 'error') throw new Error(step.message.message);
  }
  result = Object.assign(r!, { why });
  charts.show(result, { label, nativeRate: rate, lossless: true });
  return {
    duration: r!.duration, T: r!.T, starts: r!.sections.map((s) => s.start),
    clips: r!.clips.ranges.length, ms: r!.ms,
    silent: [...r!.sec.harmony].flatMap((h, k) => (Number.isFinite(h) ? [] : [k])),
  };
}

/** How many distinct colours a chart's backing store holds: a blank chart has one or two. */
function colours(id: string): number {
  const c = document.querySelector(`#${id} canvas`) as HTMLCanvasElement;
  if (!c.width) return 0;
  const d = c.getContext('2d')!.getImageData(0, 0, c.width, c.height).data;
  const seen = new Set<number>();
  for (let i = 0; i < d.length; i += 4 * 7) seen.add((d[i] << 24) | (d[i + 1] << 16) | (d[i + 2] << 8) | d[i + 3]);
  return seen.size;
}

const api = {
  mount, colours, record,
  set(o: { pos?: number; playing?: boolean; state?: PanelState }) {
    if (o.pos !== undefined) pos = o.pos;
    if (o.playing !== undefined) playing = o.playing;
    if (o.state !== undefined) state = o.state;
  },
  playstate: (on: boolean) => charts!.playstate(on),
};
(window as unknown as { charts: typeof api }).charts = api;
