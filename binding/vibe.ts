// Typed facade over the vibe subsystem in core.wasm: audio features from the
// live analyser or from ideal partials, their interpretation as energy and
// possible feelings, and the whole-track accumulator. Records are plain
// objects; the ones that cross (binding/records.hpp) are read by field name.

import { WasmCore } from './loader';
import type { Peak } from './core';

export interface Calibration {
  readonly silenceDb: number; readonly bassHz: number; readonly quietDb: number; readonly loudDb: number;
  readonly darkHz: number; readonly brightHz: number; readonly levelWeight: number;
  readonly brightnessWeight: number; readonly fluxWeight: number; readonly lowThreshold: number;
  readonly highThreshold: number;
}

/** The audio feature record; test keys, the analytic form lacks power, binHz and silenceBasis. */
export interface AudioFeatures {
  rms: number | null;
  rmsDb: number | null;
  centroidHz: number;
  bassPercent: number;
  flux: number;
  silent: boolean;
  available: boolean;
  levelMeasured: boolean;
  silenceBasis?: 'waveform' | 'spectral-floor';
  source: 'measured' | 'analytic';
  power?: Float64Array;
  binHz?: number;
}

export type HarmonyArg = number | { score?: number; roughness?: number; coverage?: number } | null | undefined;

export interface Interpretation {
  score: number;
  label: string;
  emotions: string[];
  reason: string;
  calibration: string;
  available: boolean;
  silent: boolean;
  level: number;
  brightness: number;
  change: number;
}

export interface TrackAccumulator {
  analyzedSeconds: number;
  soundingSeconds: number;
  unavailableSeconds: number;
  level: number;
  brightness: number;
  change: number;
  square: number;
  centroid: number;
  bass: number;
  flux: number;
  bands: { low: number; balanced: number; high: number; silent: number };
}

import type { TrackSummary } from './track';

interface VibeAbi {
  vf_number(v: number): number;
  vf_clamp(v: number, low: number, high: number): number;
  vf_calibration_json(): number;
  vf_spectrum(db: number, n: number, binHz: number, wave: number, waveN: number, prevHead: number, prevPower: number,
    outHead: number, outPower: number): void;
  vf_from_peaks(peaks: number, n: number, gain: number, hasGain: number, outHead: number): void;
  vf_interpret(head: number, hasHarmony: number, score: number, roughness: number): number;
  vf_track_accumulate(acc: number, head: number, seconds: number): void;
  vf_track_summary(acc: number, hasHarmony: number, score: number, roughness: number, coverage: number,
    hasDuration: number, duration: number, hasRmsDb: number, rmsDb: number): number;
}

const revive = (_k: string, v: unknown): unknown =>
  v === 'NaN' ? NaN : v === 'Infinity' ? Infinity : v === '-Infinity' ? -Infinity : v;

const isNum = (v: unknown): v is number => typeof v === 'number';

/** Binds the vibe functions to one loaded module. */
export function bindVibe(w: WasmCore) {
  const abi = w.exports as unknown as VibeAbi;
  const json = (len: number): any => JSON.parse(w.textOut(len), revive);
  const HEAD = w.layout('Features', ['rms', 'hasRms', 'rmsDb', 'hasRmsDb', 'centroid', 'bass', 'flux', 'silent',
    'available', 'levelMeasured', 'silenceBasis', 'source', 'binHz', 'hasBinHz', 'hasPower', 'powerLength']);
  const ACC = w.layout('Accumulator', ['analyzedSeconds', 'soundingSeconds', 'unavailableSeconds', 'level',
    'brightness', 'change', 'square', 'centroid', 'bass', 'flux', 'low', 'balanced', 'high', 'silent']);
  const PEAK = w.layout('Peak', ['f', 'a']);
  const SILENCE = w.codes<'none' | NonNullable<AudioFeatures['silenceBasis']>>('SilenceBasis',
    { none: 'None', waveform: 'Waveform', 'spectral-floor': 'SpectralFloor' });
  const SOURCE = w.codes<AudioFeatures['source']>('FeatureSource', { measured: 'Measured', analytic: 'Analytic' });
  const H = HEAD.at;
  const A = ACC.at;
  const calib = json(abi.vf_calibration_json());
  const CALIBRATION: Calibration = Object.freeze(Object.fromEntries(
    Object.entries(calib).filter(([k]) => k !== 'note')) as unknown as Calibration);
  const CALIBRATION_NOTE: string = calib.note;

  const putHead = (f: AudioFeatures, name: string): number => {
    const ptr = w.scratch(name, HEAD.size * 8);
    const h = w.f64;
    const b = ptr >> 3;
    const rms = isNum(f.rms) ? f.rms : null;
    const rmsDb = isNum(f.rmsDb) ? f.rmsDb : null;
    h[b + H.rms] = rms ?? NaN;
    h[b + H.hasRms] = rms === null ? 0 : 1;
    h[b + H.rmsDb] = rmsDb ?? NaN;
    h[b + H.hasRmsDb] = rmsDb === null ? 0 : 1;
    h[b + H.centroid] = Number(f.centroidHz);
    h[b + H.bass] = Number(f.bassPercent);
    h[b + H.flux] = Number(f.flux);
    h[b + H.silent] = f.silent ? 1 : 0;
    h[b + H.available] = f.available ? 1 : 0;
    h[b + H.levelMeasured] = f.levelMeasured ? 1 : 0;
    h[b + H.silenceBasis] = SILENCE.code(f.silenceBasis, 'none');
    h[b + H.source] = SOURCE.code(f.source, 'measured');
    h[b + H.binHz] = isNum(f.binHz) ? f.binHz : NaN;
    h[b + H.hasBinHz] = isNum(f.binHz) ? 1 : 0;
    h[b + H.hasPower] = f.power ? 1 : 0;
    h[b + H.powerLength] = f.power ? f.power.length : 0;
    return ptr;
  };

  const getHead = (ptr: number, power: Float64Array | null): AudioFeatures => {
    const h = w.f64.slice(ptr >> 3, (ptr >> 3) + HEAD.size);
    const rec: AudioFeatures = {
      rms: h[H.hasRms] ? h[H.rms] : null,
      rmsDb: h[H.hasRmsDb] ? h[H.rmsDb] : null,
      centroidHz: h[H.centroid],
      bassPercent: h[H.bass],
      flux: h[H.flux],
      silent: h[H.silent] !== 0,
      available: h[H.available] !== 0,
      levelMeasured: h[H.levelMeasured] !== 0,
      source: SOURCE.name(h[H.source]) ?? 'measured',
    };
    const basis = SILENCE.name(h[H.silenceBasis]);
    if (basis && basis !== 'none') rec.silenceBasis = basis;
    if (power) rec.power = power;
    if (h[H.hasBinHz]) rec.binHz = h[H.binHz];
    return rec;
  };

  const harmonyArgs = (harmony: HarmonyArg): [number, number, number, number] => {
    if (harmony === null || harmony === undefined) return [0, NaN, NaN, NaN];
    if (typeof harmony === 'number') return [1, harmony, NaN, NaN];
    const n = (v: unknown) => (isNum(v) ? v : NaN);
    return [1, n(harmony.score), n(harmony.roughness), n(harmony.coverage)];
  };

  const putAcc = (acc: TrackAccumulator | null | undefined): number => {
    if (!acc) return 0;
    const ptr = w.scratch('vf-acc', ACC.size * 8);
    const f = w.f64;
    const b = ptr >> 3;
    f[b + A.analyzedSeconds] = Number(acc.analyzedSeconds);
    f[b + A.soundingSeconds] = Number(acc.soundingSeconds);
    f[b + A.unavailableSeconds] = Number(acc.unavailableSeconds);
    f[b + A.level] = Number(acc.level);
    f[b + A.brightness] = Number(acc.brightness);
    f[b + A.change] = Number(acc.change);
    f[b + A.square] = Number(acc.square);
    f[b + A.centroid] = Number(acc.centroid);
    f[b + A.bass] = Number(acc.bass);
    f[b + A.flux] = Number(acc.flux);
    f[b + A.low] = Number(acc.bands.low);
    f[b + A.balanced] = Number(acc.bands.balanced);
    f[b + A.high] = Number(acc.bands.high);
    f[b + A.silent] = Number(acc.bands.silent);
    return ptr;
  };

  return {
    CALIBRATION,
    CALIBRATION_NOTE,
    isNumber: (v: unknown): boolean => typeof v === 'number' && abi.vf_number(v) === 1,
    clampNumber: (v: unknown, low = 0, high = 1): number => (typeof v === 'number' ? abi.vf_clamp(v, low, high) : low),

    /** Measured features of one analyser block; `wave` null when the platform gives none. */
    measuredFeatures(db: Float32Array, binHz: number, wave: Float32Array | null, previous: AudioFeatures | null): AudioFeatures {
      const n = db.length;
      const dbPtr = w.scratch('vf-db', n * 4);
      w.put(dbPtr, db);
      let wavePtr = 0;
      if (wave) {
        wavePtr = w.scratch('vf-wave', wave.length * 4);
        w.put(wavePtr, wave);
      }
      let prevHead = 0;
      let prevPower = 0;
      if (previous) {
        prevHead = putHead(previous, 'vf-prev');
        if (previous.power) {
          prevPower = w.scratch('vf-prev-power', previous.power.length * 8);
          w.put(prevPower, previous.power);
        }
      }
      const outHead = w.scratch('vf-head', HEAD.size * 8);
      const outPower = w.scratch('vf-power', n * 8);
      abi.vf_spectrum(dbPtr, n, binHz, wavePtr, wave ? wave.length : -1, prevHead, prevPower, outHead, outPower);
      const power = w.f64.slice(outPower >> 3, (outPower >> 3) + n);
      return getHead(outHead, power);
    },

    /** Analytic estimate from ideal partials; `options.gain` defaults to 0.12. */
    analyticFeatures(peaks: ArrayLike<Peak>, options: { gain?: number } = {}): AudioFeatures {
      const n = peaks.length;
      const ptr = w.scratch('vf-peaks', n * PEAK.size * 8);
      const f64 = w.f64;
      for (let i = 0, o = ptr >> 3; i < n; i++, o += PEAK.size) {
        f64[o + PEAK.at.f] = Number(peaks[i].f);
        f64[o + PEAK.at.a] = Number(peaks[i].a);
      }
      const out = w.scratch('vf-head', HEAD.size * 8);
      const gain = options?.gain;
      abi.vf_from_peaks(ptr, n, isNum(gain) ? gain : NaN, isNum(gain) ? 1 : 0, out);
      return getHead(out, null);
    },

    interpret(features: AudioFeatures | null | undefined, harmony?: HarmonyArg): Interpretation {
      const head = features ? putHead(features, 'vf-in') : 0;
      const [has, score, roughness] = harmonyArgs(harmony);
      return json(abi.vf_interpret(head, has, score, roughness));
    },

    trackAccumulator(): TrackAccumulator {
      return {
        analyzedSeconds: 0, soundingSeconds: 0, unavailableSeconds: 0, level: 0, brightness: 0, change: 0,
        square: 0, centroid: 0, bass: 0, flux: 0, bands: { low: 0, balanced: 0, high: 0, silent: 0 },
      };
    },

    accumulateTrack(acc: TrackAccumulator | null, features: AudioFeatures | null, seconds: number) {
      if (!acc) return acc;
      const a = putAcc(acc);
      const head = features ? putHead(features, 'vf-in') : 0;
      abi.vf_track_accumulate(a, head, seconds);
      const v = w.f64.slice(a >> 3, (a >> 3) + ACC.size);
      acc.analyzedSeconds = v[A.analyzedSeconds];
      acc.soundingSeconds = v[A.soundingSeconds];
      acc.unavailableSeconds = v[A.unavailableSeconds];
      acc.level = v[A.level];
      acc.brightness = v[A.brightness];
      acc.change = v[A.change];
      acc.square = v[A.square];
      acc.centroid = v[A.centroid];
      acc.bass = v[A.bass];
      acc.flux = v[A.flux];
      acc.bands.low = v[A.low];
      acc.bands.balanced = v[A.balanced];
      acc.bands.high = v[A.high];
      acc.bands.silent = v[A.silent];
      return acc;
    },

    trackSummary(acc: TrackAccumulator | null, harmony?: HarmonyArg,
      options: { duration?: number; rmsDb?: number } = {}): TrackSummary {
      const a = putAcc(acc);
      const [has, score, roughness, coverage] = harmonyArgs(harmony);
      const d = options?.duration;
      const r = options?.rmsDb;
      return Object.freeze(json(abi.vf_track_summary(a, has, score, roughness, coverage, isNum(d) ? 1 : 0,
        isNum(d) ? d : NaN, isNum(r) ? 1 : 0, isNum(r) ? r : NaN)));
    },
  };
}
