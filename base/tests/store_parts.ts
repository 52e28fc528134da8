// Checked by the type check only: a write sees just the part its change
// names. Each `@ts-expect-error` fails the check if that write compiles.

import type { Store } from '../store';

export function writesStayInTheirPart(store: Store): void {
  store.update('settings', (s) => { s.a4 = 442; });
  store.update('clock', (s) => { s.audioTime = 1; });
  store.update('file', (s) => { s.file.resumeAt = 0; });
  store.update('tier', (s) => { s.tier = 2; });

  // @ts-expect-error a setting change cannot write the sound's analysis
  store.update('settings', (s) => { s.harmony = 50; });
  // @ts-expect-error an analysis change cannot move a setting
  store.update('analysis', (s) => { s.rootMidi = 60; });
  // @ts-expect-error the file part holds only the file record
  store.update('file', (s) => { s.playing = true; });
  // @ts-expect-error the interface's changes do not reach the sound
  store.update('mode', (s) => { s.source = 'live'; });
}
