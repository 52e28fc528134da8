// The shared state record `S` and the constant tables beside it.
//
// `S` is created once at start-up and handed down in the application
// context. Views, overlays, charts, cards and the track panel read it and
// cache what they derive on its three counters; only the application wiring
// writes it, through the store (`base/store.ts`).
//
// Writers replace `peaks`, `pcs`, `ratio`, `integrity`, `symmetry`, `file`
// and `audioFeatures` with new values and never change the current ones in
// place, so readers may detect a change by identity.

import type { AxisLabels, Core, Dish, Integrity, Interval, Palette, Peak, Plate, Ratio, Scale, Tier } from '../binding/core';
import type { AudioFeatures } from '../binding/vibe';

export type { AudioFeatures };
export interface Symmetry { n: number; dihedral: boolean; label: string; corr: number }
export interface PitchClass { pc: number; w: number }
export type Source = 'tones' | 'file' | 'live';
/** A scale the Interval Lab plays in: a shipped one or a file's, by name. */
export interface LabScale extends Scale { readonly name: string; readonly fromFile: boolean }

/** The Interval Lab's settings: what the controls choose (change "settings"). */
export interface Settings {
  rootMidi: number;
  intervalId: string;
  /** "tet", "just", or "scale": the degrees of `scale`. */
  tuning: string;
  /** The scale chosen under "From a file…", kept when another tuning is chosen. */
  scale: LabScale | null;
  /** The scale's degree above the root, 0 (the root) to its number of notes (the period). */
  degree: number;
  a4: number;
  timbre: string;
}

/**
 * The sound being measured and what the analysis says of it (changes
 * "source", "playing", "analysis", "forgotten", "features", "clock",
 * "integrity", "live").
 */
export interface Sound {
  source: Source;
  playing: boolean;
  audioTime: number;
  audioFeatures: AudioFeatures | null;
  audioRevision: number;
  audioSession: number;
  peaks: readonly Peak[];
  f1: number;
  f2: number;
  ratio: Ratio | null;
  beatHz: number;
  R: number;
  harmony: number;
  her: number;
  thw: number;
  integrity: Integrity;
  pcs: readonly PitchClass[];
  version: number;
}

/** The file source as the page shows it (change "file"). */
export interface FilePart {
  /** The file session's load number the file row shows. */
  load: number;
  /** A recording is decoded and ready to play. */
  loaded: boolean;
  /** It is playing now. */
  sounding: boolean;
  /** Where Resume would start, seconds (0: from the start). */
  resumeAt: number;
}

/**
 * How the page shows it all (changes "mode", "overlay", "symmetry",
 * "symmetryScore", "tier", "motion", "flashing", "axis").
 */
export interface Interface {
  mode: string;
  overlay: string;
  symmetry: Symmetry;
  tier: number;
  reducedMotion: boolean;
  /** "Limit flashing": the stage's flash guard limits, not only counts. */
  limitFlashing: boolean;
  /** "Hz" or "Notes" on the frequency axes; null until chosen, when each chart keeps its own. */
  axisLabels: AxisLabels | null;
}

/** The shared state: its parts side by side, each written under the changes named with it. */
export interface State extends Settings, Sound, Interface {
  file: FilePart;
}

/** The labels of a chart whose own choice is `own`, under the page's "Hz"/"Notes" setting. */
export const axisLabelsOf = (S: Readonly<State>, own: AxisLabels): AxisLabels => S.axisLabels ?? own;

export function resetSymmetry(): Symmetry {
  return { n: 1, dihedral: false, label: 'C1', corr: 0 };
}

function prefersReducedMotion(): boolean {
  try {
    return typeof matchMedia === 'function' && matchMedia('(prefers-reduced-motion: reduce)').matches;
  } catch {
    return false;
  }
}

/** A record with the initial values; the page has exactly one. */
export function createState(): State {
  return {
    mode: 'resonance',
    overlay: 'none',
    source: 'tones',
    rootMidi: 60,
    intervalId: 'P5',
    tuning: 'tet',
    scale: null,
    degree: 0,
    a4: 440,
    timbre: 'harm',
    playing: false,
    audioTime: 0,
    audioFeatures: null,
    audioRevision: 0,
    audioSession: 0,
    peaks: [],
    f1: 261.63,
    f2: 392.0,
    ratio: null,
    beatHz: 0,
    R: 0,
    harmony: 0,
    her: 1,
    thw: 0,
    integrity: { level: 'Clean', flags: [] },
    pcs: [],
    symmetry: resetSymmetry(),
    version: 0,
    tier: 2,
    reducedMotion: prefersReducedMotion(),
    limitFlashing: true,
    axisLabels: null,
    file: { load: 0, loaded: false, sounding: false, resumeAt: 0 },
  };
}

/**
 * The constant tables. They come from the numeric core, so the page and the
 * native tests read one definition.
 */
export interface Tables {
  readonly TIERS: readonly Tier[];
  readonly PLATE: Plate;
  readonly DISH: Dish;
  readonly PAL: Palette;
  readonly INTERVALS: readonly Interval[];
  readonly NOTE: readonly string[];
}

export function tablesOf(core: Core): Tables {
  const { TIERS, PLATE, DISH, PAL, INTERVALS, NOTE } = core;
  return Object.freeze({ TIERS, PLATE, DISH, PAL, INTERVALS, NOTE });
}

/** The degree of the current scale: its cents and, when the scale gave one, its ratio; null outside a scale. */
export function scaleDegreeOf(S: Readonly<State>): { degree: number; cents: number; ratio: readonly [number, number] | null } | null {
  const sc = S.scale;
  if (S.tuning !== 'scale' || !sc || sc.pitches.length === 0) return null;
  const k = Math.min(sc.pitches.length, Math.max(0, Math.floor(Number.isFinite(S.degree) ? S.degree : 0)));
  if (k === 0) return { degree: 0, cents: 0, ratio: [1, 1] };
  const p = sc.pitches[k - 1];
  return { degree: k, cents: p.cents, ratio: p.ratio };
}

/** The interval of an id, or the perfect fifth for an id the table lacks. */
export function intervalOf(tables: Tables, id: string): Interval | undefined {
  return tables.INTERVALS.find((i) => i.id === id) ?? tables.INTERVALS.find((i) => i.id === 'P5');
}
