// The audio engine: one context created lazily inside a user gesture, one
// analyser in front of the speakers, and the Interval Lab's tone pair.
//
//   osc 1 (S.f1) ─► gain 0.12 ─┐
//                              ├─► master (0 → 1 in 30 ms) ─┐
//   osc 2 (S.f2) ─► gain 0.12 ─┘                            ├─► analyser ─► speakers
//   file buffer source ─────────────────────────────────────┘
//
// What is heard is what is measured. Gains and frequencies change only
// through scheduled ramps, so a settings change never rebuilds the graph.

import { entry, warn } from './log';
import { S, type AudioFeatures } from './state';
import type { Peak } from '../binding/core';

export const FFT_SIZE = 8192;
const SMOOTHING = 0.6;
const VOICE_GAIN = 0.12;
const ATTACK_S = 0.03;
const RELEASE_S = 0.08;
const STOP_AFTER_S = 0.1;
const GLIDE_TAU_S = 0.015;
const HARMONICS = 6;
const CAPTURE_GAP_S = 1 / 15;

export type VfSpectrum = (db: Float32Array, binHz: number, wave: Float32Array | null, previous: AudioFeatures | null) => AudioFeatures;
export type VfFromPeaks = (peaks: readonly Peak[], gain?: number) => AudioFeatures;

interface TonePair { oscs: [OscillatorNode, OscillatorNode]; master: GainNode; timbre: string }

let ctx: AudioContext | null = null;
let wave: PeriodicWave | null = null;
let tone: TonePair | null = null;
let toneT0 = 0;
let analyser: AnalyserNode | null = null;
let db = new Float32Array(FFT_SIZE / 2);
let waveData = new Float32Array(FFT_SIZE);
let previousFeatures: AudioFeatures | null = null;
let lastFeatureAt = -Infinity;
let missingNoted = false;

type ContextCtor = new () => AudioContext;

function contextClass(): ContextCtor | null {
  const g = globalThis as unknown as { AudioContext?: ContextCtor; webkitAudioContext?: ContextCtor };
  return g.AudioContext ?? g.webkitAudioContext ?? null;
}

/**
 * The audio context, created on first use; a suspended one is resumed. None
 * when the platform has no audio engine or creation fails. Call it
 * synchronously inside the click that wants sound, or the platform may
 * refuse playback.
 */
export function audio(): AudioContext | null {
  if (ctx) {
    if (ctx.state === 'suspended') ctx.resume().catch(warn);
    return ctx;
  }
  const C = contextClass();
  if (!C) {
    if (!missingNoted) warn(new Error('this platform has no audio engine'));
    missingNoted = true;
    return null;
  }
  try {
    ctx = new C();
  } catch (err) {
    warn(err);
    return null;
  }
  return ctx;
}

export const ensureAudio = audio;

/** The context if it was created, without creating it. */
export function audioContext(): AudioContext | null {
  return ctx;
}

/** The analyser, created once and connected to the output for good. */
export function ensureAnalyser(): AnalyserNode | null {
  if (analyser) return analyser;
  const c = ctx;
  if (!c) return null;
  const a = c.createAnalyser();
  a.fftSize = FFT_SIZE;
  a.smoothingTimeConstant = SMOOTHING;
  a.connect(c.destination);
  analyser = a;
  db = new Float32Array(a.frequencyBinCount);
  waveData = new Float32Array(a.fftSize);
  return a;
}

/** The decibel spectrum as of the last `readSpectrum` (4096 bins). */
export function spectrum(): Float32Array {
  return db;
}

/** Reads the analyser's current decibel spectrum into `spectrum()`; false without an analyser. */
export function readSpectrum(): boolean {
  if (!analyser) return false;
  analyser.getFloatFrequencyData(db as Float32Array<ArrayBuffer>);
  return true;
}

/** Width of one analyser bin in Hz (0 before the context exists). */
export function binHz(): number {
  return ctx ? ctx.sampleRate / FFT_SIZE : 0;
}

/** The next capture happens at once and its spectral change starts from zero. */
export function resetCapture(): void {
  previousFeatures = null;
  lastFeatureAt = -Infinity;
}

/**
 * Measured feature capture on the spectrum already read, at most 15 times a
 * second; true when it captured.
 */
export function captureFeatures(now: number): boolean {
  const vfSpectrum = entry<VfSpectrum>('vfSpectrum');
  if (!vfSpectrum || !analyser || !ctx || now - lastFeatureAt < CAPTURE_GAP_S) return false;
  let w: Float32Array | null = null;
  if (typeof analyser.getFloatTimeDomainData === 'function') {
    analyser.getFloatTimeDomainData(waveData as Float32Array<ArrayBuffer>);
    w = waveData;
  }
  const rec = vfSpectrum(db, ctx.sampleRate / FFT_SIZE, w, previousFeatures);
  S.audioFeatures = rec;
  previousFeatures = rec;
  lastFeatureAt = now;
  S.audioRevision += 1;
  return true;
}

function harmonicWave(c: AudioContext): PeriodicWave {
  if (wave) return wave;
  // Sine coefficients 1/n match the partials of the analysis; the engine
  // normalises the waveform to unit peak.
  const real = new Float32Array(HARMONICS + 1);
  const imag = new Float32Array(HARMONICS + 1);
  for (let n = 1; n <= HARMONICS; n++) imag[n] = 1 / n;
  wave = c.createPeriodicWave(real, imag);
  return wave;
}

/** Gives an oscillator the waveform of `S.timbre`. */
export function setWave(osc: OscillatorNode): void {
  if (S.timbre === 'harm') osc.setPeriodicWave(harmonicWave(osc.context as AudioContext));
  else osc.type = 'sine';
}

const peakCache = new Map<string, number>();

/**
 * Peak of the waveform the tone generator plays for a timbre before the
 * engine's normalisation: 1 for a sine, max |Σ sin(2πkj/4096)/k| over one
 * period for six harmonics (about 1.62).
 */
export function wavePeak(timbre: string): number {
  if (timbre !== 'harm') return 1;
  let p = peakCache.get(timbre);
  if (p === undefined) {
    p = 0;
    for (let j = 0; j < 4096; j++) {
      let s = 0;
      for (let k = 1; k <= HARMONICS; k++) s += Math.sin((2 * Math.PI * k * j) / 4096) / k;
      p = Math.max(p, Math.abs(s));
    }
    peakCache.set(timbre, p);
  }
  return p;
}

export function tonesSounding(): boolean {
  return tone !== null;
}

/** Tone clock: context time since the tone origin; held while silent. */
export function toneTime(): number {
  return ctx && tone ? Math.max(0, ctx.currentTime - toneT0) : S.audioTime;
}

/** The sounding pair, for diagnostics. */
export function tonePair(): Readonly<TonePair> | null {
  return tone;
}

/** Starts the Interval Lab pair; false when there is no audio engine or starting fails. */
export function startTones(): boolean {
  const c = audio();
  if (!c) return false;
  try {
    const t = c.currentTime;
    const a = ensureAnalyser();
    const master = c.createGain();
    master.gain.setValueAtTime(0, t);
    master.gain.linearRampToValueAtTime(1, t + ATTACK_S);
    if (a) master.connect(a);
    const oscs = [S.f1, S.f2].map((f) => {
      const o = c.createOscillator();
      o.frequency.setValueAtTime(f, t);
      setWave(o);
      const g = c.createGain();
      g.gain.value = VOICE_GAIN;
      o.connect(g);
      g.connect(master);
      o.start(t);
      return o;
    }) as [OscillatorNode, OscillatorNode];
    tone = { oscs, master, timbre: S.timbre };
    // The tone clock continues from the held time instead of restarting at 0.
    toneT0 = t - S.audioTime;
    resetCapture();
    return true;
  } catch (err) {
    warn(err);
    return false;
  }
}

/** Releases the pair with a short fade; the tone clock is held from here. */
export function stopTones(): void {
  if (!tone || !ctx) return;
  const c = ctx;
  S.audioTime = Math.max(0, c.currentTime - toneT0);
  const { oscs, master } = tone;
  tone = null;
  try {
    const now = c.currentTime;
    master.gain.cancelScheduledValues(now);
    master.gain.setValueAtTime(master.gain.value, now);
    master.gain.linearRampToValueAtTime(0, now + RELEASE_S);
    for (const o of oscs) o.stop(now + STOP_AFTER_S);
    oscs[0].onended = () => {
      try {
        master.disconnect();
      } catch (err) {
        warn(err);
      }
    };
  } catch (err) {
    warn(err);
  }
}

/** Glides a sounding pair to the current `S.f1`, `S.f2`, and swaps its waveform in place when the timbre changed. */
export function retune(): void {
  if (!tone || !ctx) return;
  try {
    const now = ctx.currentTime;
    tone.oscs[0].frequency.setTargetAtTime(S.f1, now, GLIDE_TAU_S);
    tone.oscs[1].frequency.setTargetAtTime(S.f2, now, GLIDE_TAU_S);
    if (tone.timbre !== S.timbre) {
      for (const o of tone.oscs) setWave(o);
      tone.timbre = S.timbre;
    }
  } catch (err) {
    warn(err);
  }
}

/** The loop's per-frame work while the tones sound. */
export function toneTick(now: number): void {
  S.audioTime = toneTime();
  if (readSpectrum()) captureFeatures(now);
}
