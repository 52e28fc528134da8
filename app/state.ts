// The shared state record `S` and the constant tables beside it. The
// application wiring is the only writer; views, overlays, charts, cards and
// the track panel read it and cache what they derive on its three counters.
//
// Writers replace `peaks`, `pcs`, `ratio`, `integrity`, `symmetry` and
// `audioFeatures` with new values and never change the current ones in
// place, so readers may detect a change by identity.

import type { Core, Dish, Integrity, Interval, Palette, Peak, Plate, Ratio, Tier } from '../binding/core';

export interface Symmetry { n: number; dihedral: boolean; label: string; corr: number }
export interface PitchClass { pc: number; w: number }
// The audio feature record; its shape belongs to the vibe subsystem.
import type { AudioFeatures } from '../binding/vibe';
export type { AudioFeatures };
export type Source = 'tones' | 'file';

export interface State {
  mode: string;
  overlay: string;
  source: Source;
  rootMidi: number;
  intervalId: string;
  tuning: string;
  a4: number;
  timbre: string;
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
  symmetry: Symmetry;
  version: number;
  tier: number;
  reducedMotion: boolean;
}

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

/** A record with the initial values; the page has exactly one, `S`. */
export function createState(): State {
  return {
    mode: 'resonance',
    overlay: 'none',
    source: 'tones',
    rootMidi: 60,
    intervalId: 'P5',
    tuning: 'tet',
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
  };
}

export const S: State = createState();

// The constant tables come from the numeric core, so the page and the
// native tests read one definition. They are empty until the core is
// installed at start-up, before anything reads them.
export let TIERS: readonly Tier[] = [];
export let PLATE: Plate = {} as Plate;
export let DISH: Dish = {} as Dish;
export let PAL: Palette = { bg: '#0b0f17' } as Palette;
export let INTERVALS: readonly Interval[] = [];
export let NOTE: readonly string[] = [];

export function installTables(core: Core): void {
  TIERS = core.TIERS;
  PLATE = core.PLATE;
  DISH = core.DISH;
  PAL = core.PAL;
  INTERVALS = core.INTERVALS;
  NOTE = core.NOTE;
}
