// The example track: 20 seconds synthesised offline (faster than real time)
// so that a user without a file of their own sees every part of the
// analysis, clipping included: a fifth, a major triad, a three-note cluster,
// and the fifth again, driven into hard clipping.
//
//   per row: oscillators (6 harmonics, 1/k) ─► gain envelope ─┐
//                                                             ├─► destination
//   (rows overlap by 30 ms, crossfading linearly) ────────────┘
//   then: first 15 s scaled to peak 0.5; the rest ×4, clipped at ±0.5, ×(0.989/0.5)

/** Section start and end (s) and its MIDI notes, at A4 = 440 Hz. */
export const DEMO: readonly { start: number; end: number; notes: readonly number[] }[] = [
  { start: 0, end: 5, notes: [60, 67] },
  { start: 5, end: 10, notes: [60, 64, 67] },
  { start: 10, end: 15, notes: [60, 61, 62] },
  { start: 15, end: 20, notes: [60, 67] },
];

const LENGTH_S = 20;
/** Crossfade half-width, s. */
const X = 0.015;
const GAIN = 0.2;
const HARMONICS = 6;
const PEAK = 0.5;
const DRIVE = 4;
const CLIP = 0.5;
/** The flat tops of the last section, the file's peak. */
const TOP = 0.989;
const CLIP_FROM_S = 15;

/** An offline context of `length` samples, one channel, at `rate`. */
export type OfflineMaker = (length: number, rate: number) => OfflineAudioContext;

const defaultMaker: OfflineMaker = (length, rate) => new OfflineAudioContext(1, length, rate);

/**
 * The post-processing in place: the first 15 s are scaled to peak exactly
 * 0.5; every later sample is driven four times harder, clipped flat at ±0.5
 * and scaled so those flat tops, at ±0.989, are the file's peak. So the
 * integrity check finds flat-topped runs only after 15 s.
 */
export function shapeDemo(x: Float32Array, rate: number): void {
  const c15 = Math.min(x.length, Math.round(CLIP_FROM_S * rate));
  let pk = 0;
  for (let i = 0; i < c15; i++) pk = Math.max(pk, Math.abs(x[i]));
  const k = pk > 0 ? PEAK / pk : 1;
  for (let i = 0; i < c15; i++) x[i] *= k;
  const drive = DRIVE * k;
  const scale = TOP / CLIP;
  for (let i = c15; i < x.length; i++) x[i] = Math.min(CLIP, Math.max(-CLIP, drive * x[i])) * scale;
}

/** The example track, one channel at `rate`. */
export async function demoBuffer(rate: number, make: OfflineMaker = defaultMaker): Promise<AudioBuffer> {
  const ctx = make(Math.round(LENGTH_S * rate), rate);
  // Sine partials k = 1..6 with amplitude 1/k, all starting at phase 0.
  const real = new Float32Array(HARMONICS + 1);
  const imag = new Float32Array(HARMONICS + 1);
  for (let k = 1; k <= HARMONICS; k++) imag[k] = 1 / k;
  const wave = ctx.createPeriodicWave(real, imag, { disableNormalization: true });
  DEMO.forEach((row, i) => {
    const first = i === 0;
    const last = i === DEMO.length - 1;
    const u0 = first ? 0 : row.start - X;
    const u1 = first ? 2 * X : row.start + X;
    const d0 = last ? LENGTH_S - 2 * X : row.end - X;
    const d1 = last ? LENGTH_S : row.end + X;
    const g = ctx.createGain();
    g.gain.setValueAtTime(0, 0);
    g.gain.setValueAtTime(0, u0);
    g.gain.linearRampToValueAtTime(GAIN, u1);
    g.gain.setValueAtTime(GAIN, d0);
    g.gain.linearRampToValueAtTime(0, d1);
    g.connect(ctx.destination);
    for (const m of row.notes) {
      const osc = ctx.createOscillator();
      osc.setPeriodicWave(wave);
      osc.frequency.value = 440 * 2 ** ((m - 69) / 12);
      osc.connect(g);
      osc.start(u0);
      osc.stop(d1);
    }
  });
  const out = await ctx.startRendering();
  shapeDemo(out.getChannelData(0), rate);
  return out;
}
