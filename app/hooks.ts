// The optional collaborators of the application: parts of the page that are
// built and installed on their own (the file transport, the live input, the
// overlays and charts, the energy card). Each is a typed slot whose default
// does nothing and returns a neutral value, so an absent collaborator is
// skipped and the type checker sees every call. An installed collaborator is
// guarded: what it throws is logged and the slot's default answer is used.

import type { Integrity } from '../binding/core';
import type { SymGrid } from '../views/contract';
import type { AudioFeatures, Symmetry } from '../base/state';
import type { Logger } from '../base/log';
import type { VibeContext } from '../vibe/card';

/** The file source: loading, playback and the live analysis of a playing file. */
export interface Transport {
  fileLoaded(): boolean;
  /** Something of the current file has been heard since it was loaded or the source switched. */
  fileHeard(): boolean;
  fileSounding(): boolean;
  /** The integrity record of the loaded file, or null while unknown. */
  fileIntegrity(): Integrity | null;
  /** The integrity check of the loaded file is still running. */
  fileIntegPending(): boolean;
  /** Where Resume would start, seconds (0: from the start). */
  fileResumeAt(): number;
  /** The playback position in seconds; NaN without a file. */
  filePosition(): number;
  /** Forgets that the file was heard (on switching to the file source). */
  fileNotHeard(): void;
  startFile(): void;
  stopFile(): void;
  seek(t: number): void;
  /** The loop's per-frame live analysis of the playing file. */
  analyseFile(now: number): void;
  /** The transport row's texts and buttons. */
  transportReadout(): void;
}

/** The live input source (app/input.ts). */
export interface Input {
  /** Asks for the input stream; call it inside the user's choice. */
  open(): void;
  /** Releases the input at once. */
  close(): void;
  /** Clears a message left by an earlier failure. */
  clearNote(): void;
  listening(): boolean;
  /** Something has been heard since the input opened. */
  heard(): boolean;
  /** Seconds since the input opened. */
  time(): number;
  /** The loop's per-frame live analysis of the input. */
  analyse(now: number): void;
}

/** The geometry overlays and the symmetry classifier. */
export interface Overlays {
  overlay(ctx: CanvasRenderingContext2D, W: number, H: number): void;
  /** The symmetry of a grid; null when it cannot be classified. */
  classify(grid: SymGrid): Symmetry | null;
  /** The analogue note for a symmetry record (empty: none). */
  analogues(sym: Symmetry): string;
}

/** The dissonance chart and the pitch clock. */
export interface Charts {
  chart(): void;
  marker(): void;
  clock(): void;
}

/** The "Energy & feeling" card. */
export interface VibeCard {
  vibeUpdate(features: AudioFeatures | null, context: VibeContext): void;
}

export interface Collaborators {
  transport: Transport;
  input: Input;
  overlays: Overlays;
  charts: Charts;
  vibeCard: VibeCard;
}

const nothing = (): void => {};
const no = (): boolean => false;

function defaults(): Collaborators {
  return {
    transport: {
      fileLoaded: no, fileHeard: no, fileSounding: no, fileIntegrity: () => null, fileIntegPending: no,
      fileResumeAt: () => 0, filePosition: () => NaN, fileNotHeard: nothing, startFile: nothing, stopFile: nothing,
      seek: nothing, analyseFile: nothing, transportReadout: nothing,
    },
    input: { open: nothing, close: nothing, clearNote: nothing, listening: no, heard: no, time: () => 0, analyse: nothing },
    overlays: { overlay: nothing, classify: () => null, analogues: () => '' },
    charts: { chart: nothing, marker: nothing, clock: nothing },
    vibeCard: { vibeUpdate: nothing },
  };
}

export interface Hooks {
  /** The current collaborators; call through these, never keep a member. */
  readonly use: Readonly<Collaborators>;
  /** Installs a collaborator (or part of one) in place of the defaults. */
  install<K extends keyof Collaborators>(slot: K, impl: Partial<Collaborators[K]>): void;
  /** Whether `slot.member` (or any member of `slot`) has been installed. */
  provided(name: string): boolean;
}

export function createHooks(log: Logger): Hooks {
  const fallback = defaults();
  const use = defaults();
  const installed = new Set<string>();
  return {
    use,
    install(slot, impl) {
      const target = use[slot] as unknown as Record<string, unknown>;
      const neutral = fallback[slot] as unknown as Record<string, (...a: unknown[]) => unknown>;
      for (const [name, fn] of Object.entries(impl as Record<string, unknown>)) {
        if (typeof fn !== 'function' || !(name in neutral)) continue;
        target[name] = (...args: unknown[]) => {
          try {
            return fn(...args);
          } catch (err) {
            log.warn(err);
            return neutral[name]();
          }
        };
        installed.add(`${slot}.${name}`);
        installed.add(slot);
        installed.add(name);
      }
    },
    provided: (name) => installed.has(name),
  };
}
