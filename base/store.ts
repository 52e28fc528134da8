// The one way to change the shared state, and the one place that says who
// follows a change.
//
// A writer names what it changed and writes inside `update`; the write is
// visible at once to every reader. Subscribers are told once per batch, with
// the set of changes of that batch: at the end of the render loop's frame
// (the loop calls `flush`), or, for a change made outside a frame (a click,
// a key), at the end of that task. So a control's change reaches the views,
// readouts and overlay once, whatever number of fields it wrote.

import type { Interface, Settings, Sound, State } from './state';

/**
 * What a write changed, and the part of the state a write under it may
 * touch: a writer sees only its change's part, so a change cannot reach
 * into another part's fields unnoticed. Subscribers choose the kinds they
 * follow.
 */
export interface PartOfChange {
  // Settings
  settings: Settings;        // an Interval Lab setting (note, interval, tuning, A4, timbre)
  // Sound
  analysis: Sound;           // a new analysis of the sound: peaks, pitch pair, ratio, scores, pitch classes
  forgotten: Sound;          // the analysis was cleared until the file is heard
  source: Sound;             // the sound source switched
  playing: Sound;            // sound started or stopped
  features: Sound;           // a new audio feature sample
  clock: Sound;              // the audio position moved
  integrity: Sound;          // a new integrity record
  live: Sound;               // a frame of the live analysis of the playing file
  // The file source
  file: Pick<State, 'file'>; // loaded, decoding, failed, started or stopped
  // Interface
  mode: Interface;           // the current view changed
  overlay: Interface;        // the geometry overlay changed
  symmetry: Interface;       // a new symmetry classification of another group (label)
  symmetryScore: Interface;  // the same group classified again, its correlation moved
  tier: Interface;           // the quality tier stepped
  motion: Interface;         // the reduced-motion preference changed
  flashing: Interface;       // "Limit flashing" switched
  axis: Interface;           // frequency axes labelled in hertz or in notes
}

export type Change = keyof PartOfChange;

export type Changes = ReadonlySet<Change>;
export type Subscriber = (changes: Changes, S: Readonly<State>) => void;

export interface Store {
  readonly S: Readonly<State>;
  /** Writes `change`'s part through `write` and records `change` for the next notice. */
  update<C extends Change>(change: C, write: (part: PartOfChange[C]) => void): void;
  /** Follows every notice from now on; returns the function that stops it. */
  subscribe(fn: Subscriber): () => void;
  /** Tells the subscribers now about the changes since the last notice, if any. */
  flush(): void;
}

const defaultSchedule = (cb: () => void): void => queueMicrotask(cb);

/**
 * A store over `S`. `schedule` runs the end-of-task notice (a microtask on
 * the page; tests may pass a function that never runs and flush by hand).
 * `onError` receives what a subscriber throws; the other subscribers still
 * run.
 */
export function createStore(
  S: State,
  onError: (err: unknown) => void,
  schedule: (cb: () => void) => void = defaultSchedule,
): Store {
  const subscribers: Subscriber[] = [];
  let pending = new Set<Change>();
  let scheduled = false;
  let flushing = false;

  function flush(): void {
    scheduled = false;
    // A subscriber that writes again is told in the next batch, not inside this one.
    if (flushing || pending.size === 0) return;
    const changes = pending;
    pending = new Set();
    flushing = true;
    try {
      for (const fn of subscribers.slice()) {
        try {
          fn(changes, S);
        } catch (err) {
          onError(err);
        }
      }
    } finally {
      flushing = false;
    }
    if (pending.size && !scheduled) {
      scheduled = true;
      schedule(flush);
    }
  }

  return {
    S,
    update(change, write) {
      write(S);
      pending.add(change);
      if (!scheduled) {
        scheduled = true;
        schedule(flush);
      }
    },
    subscribe(fn) {
      subscribers.push(fn);
      return () => {
        const i = subscribers.indexOf(fn);
        if (i >= 0) subscribers.splice(i, 1);
      };
    },
    flush,
  };
}
