// The audio engine: one context created lazily inside a user gesture, one
// analyser in front of the speakers, and the Interval Lab's tone pair.
//
//   osc 1 (S.f1) ─► gain 0.12 ─┐
//                              ├─► master (0 → 1 in 30 ms) ─┐
//   osc 2 (S.f2) ─► gain 0.12 ─┘                            ├─► analyser ─► output gain ─► speakers
//   file buffer source ─────────────────────────────────────┤
//   live input (app/input.ts) ──────────────────────────────┘   (speakers muted)
//
// What is heard is what is measured; a live input is measured only, so the
// speakers never feed the microphone back. Gains and frequencies change only
// through scheduled ramps, so a settings change never rebuilds the graph.

import type { Store } from '../base/store';
import type { Logger } from '../base/log';
import type { AudioFeatures } from '../base/state';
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
/** How long after a start a silent capture is taken for the output's start-up gap. */
const START_GAP_S = 0.25;

export type MeasureFeatures = (db: Float32Array, binHz: number, wave: Float32Array | null, previous: AudioFeatures | null) => AudioFeatures;
export type FeaturesFromPeaks = (peaks: readonly Peak[], gain?: number) => AudioFeatures;

interface TonePair { oscs: [OscillatorNode, OscillatorNode]; master: GainNode; timbre: string }

type ContextCtor = new () => AudioContext;

function contextClass(): ContextCtor | null {
  const g = globalThis as unknown as { AudioContext?: ContextCtor; webkitAudioContext?: ContextCtor };
  return g.AudioContext ?? g.webkitAudioContext ?? null;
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

/** The audio engine over one store; the measured features come from `measuredFeatures`. */
export function createAudio(store: Store, log: Logger, measuredFeatures: MeasureFeatures) {
  const S = store.S;
  const warn = log.warn;
  let ctx: AudioContext | null = null;
  let wave: PeriodicWave | null = null;
  let tone: TonePair | null = null;
  let toneT0 = 0;
  let analyser: AnalyserNode | null = null;
  let output: GainNode | null = null;
  let db = new Float32Array(FFT_SIZE / 2);
  let waveData = new Float32Array(FFT_SIZE);
  let previousFeatures: AudioFeatures | null = null;
  let lastFeatureAt = -Infinity;
  // Context time of the last start: the analyser hears a new sound only
  // after the output's first blocks, and a capture of that gap would
  // describe silence while the sound plays.
  let startedAt = -Infinity;
  let missingNoted = false;

  /**
   * The audio context, created on first use; a suspended one is resumed. None
   * when the platform has no audio engine or creation fails. Call it
   * synchronously inside the click that wants sound, or the platform may
   * refuse playback.
   */
  function audio(): AudioContext | null {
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

  /** The analyser, created once and connected to the output for good. */
  function ensureAnalyser(): AnalyserNode | null {
    if (analyser) return analyser;
    const c = ctx;
    if (!c) return null;
    const a = c.createAnalyser();
    a.fftSize = FFT_SIZE;
    a.smoothingTimeConstant = SMOOTHING;
    const out = c.createGain();
    a.connect(out);
    out.connect(c.destination);
    analyser = a;
    output = out;
    db = new Float32Array(a.frequencyBinCount);
    waveData = new Float32Array(a.fftSize);
    return a;
  }

  /** Silences the speakers (the analyser still measures); for the live input. */
  function muteOutput(on: boolean): void {
    if (output) output.gain.value = on ? 0 : 1;
  }

  /** Reads the analyser's current decibel spectrum into `spectrum()`; false without an analyser. */
  function readSpectrum(): boolean {
    if (!analyser) return false;
    analyser.getFloatFrequencyData(db as Float32Array<ArrayBuffer>);
    return true;
  }

  /**
   * Drops what the analyser remembers of earlier sound: its smoothing would
   * otherwise blend the last source's spectrum into the next reading. Its
   * sample window must already hold only the new sound.
   */
  function clearSmoothing(): void {
    if (!analyser) return;
    analyser.smoothingTimeConstant = 0;
    analyser.getFloatFrequencyData(db as Float32Array<ArrayBuffer>);
    analyser.smoothingTimeConstant = SMOOTHING;
  }

  /** The next capture happens at once and its spectral change starts from zero. */
  function resetCapture(): void {
    previousFeatures = null;
    lastFeatureAt = -Infinity;
    startedAt = ctx ? ctx.currentTime : -Infinity;
  }

  /**
   * Measured feature capture on the spectrum already read, at most 15 times a
   * second; true when it captured.
   */
  function captureFeatures(now: number): boolean {
    if (!analyser || !ctx || now - lastFeatureAt < CAPTURE_GAP_S) return false;
    let w: Float32Array | null = null;
    if (typeof analyser.getFloatTimeDomainData === 'function') {
      analyser.getFloatTimeDomainData(waveData as Float32Array<ArrayBuffer>);
      w = waveData;
    }
    const rec = measuredFeatures(db, ctx.sampleRate / FFT_SIZE, w, previousFeatures);
    if ((rec.silent || rec.rms === 0) && ctx.currentTime - startedAt < START_GAP_S) return false;
    store.update('features', (s) => {
      s.audioFeatures = rec;
      s.audioRevision += 1;
    });
    previousFeatures = rec;
    lastFeatureAt = now;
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
  function setWave(osc: OscillatorNode): void {
    if (S.timbre === 'harm') osc.setPeriodicWave(harmonicWave(osc.context as AudioContext));
    else osc.type = 'sine';
  }

  function tonesSounding(): boolean {
    return tone !== null;
  }

  /** Tone clock: context time since the tone origin; held while silent. */
  function toneTime(): number {
    return ctx && tone ? Math.max(0, ctx.currentTime - toneT0) : S.audioTime;
  }

  /** The sounding pair, for diagnostics. */
  function tonePair(): Readonly<TonePair> | null {
    return tone;
  }

  /** Starts the Interval Lab pair; false when there is no audio engine or starting fails. */
  function startTones(): boolean {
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
  function stopTones(): void {
    if (!tone || !ctx) return;
    const c = ctx;
    const held = Math.max(0, c.currentTime - toneT0);
    store.update('clock', (st) => { st.audioTime = held; });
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
  function retune(): void {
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
  function toneTick(now: number): void {
    const t = toneTime();
    store.update('clock', (st) => { st.audioTime = t; });
    if (readSpectrum()) captureFeatures(now);
  }

  return {
    audio,
    ensureAudio: audio,
    /** The context if it was created, without creating it. */
    context: (): AudioContext | null => ctx,
    ensureAnalyser,
    muteOutput,
    /** The speakers' gain after the analyser; null before the analyser exists. */
    outputGain: (): number | null => (output ? output.gain.value : null),
    /** The decibel spectrum as of the last `readSpectrum` (4096 bins). */
    spectrum: (): Float32Array => db,
    readSpectrum,
    clearSmoothing,
    /**
     * Seconds after a switch of source until the analyser's window holds only
     * the new one: the tones' release, then one whole window.
     */
    settleSeconds: (): number => (ctx ? STOP_AFTER_S + FFT_SIZE / ctx.sampleRate : 0),
    /** Width of one analyser bin in Hz (0 before the context exists). */
    binHz: (): number => (ctx ? ctx.sampleRate / FFT_SIZE : 0),
    resetCapture,
    captureFeatures,
    setWave,
    tonesSounding,
    toneTime,
    tonePair,
    startTones,
    stopTones,
    retune,
    toneTick,
  };
}

export type Audio = ReturnType<typeof createAudio>;
