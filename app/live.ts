// The live analysis of the playing file, once per displayed frame: the
// analyser's spectrum through the core's live analysis into `S`, and the
// measured features at most 15 times a second. Amplitudes reach the views
// with each feature sample (a new `S.audioRevision`); a new `S.version`
// comes only when the pitch content changed (at most 30 times a second).

import { bindLive } from '../binding/live';
import type { AppContext } from './context';
import type { Audio } from './audio';

export function createLiveFile(ctx: AppContext, audio: Audio) {
  const { S, store } = ctx;
  const live = bindLive(ctx.wasm);
  let heard = false;
  // A new file, a seek or a change of source is a new session. Until the
  // analyser's window holds only the new sound, its reading would still be
  // partly the last one; after that, its smoothing is cleared once.
  let session = -1;
  let freshAt = 0;

  function analyse(now: number): void {
    const c = audio.context();
    if (S.audioSession !== session) {
      session = S.audioSession;
      freshAt = c ? c.currentTime + audio.settleSeconds() : 0;
      return;
    }
    if (freshAt > 0) {
      if (c && c.currentTime < freshAt) return;
      audio.clearSmoothing();
      freshAt = 0;
    }
    if (!audio.readSpectrum()) return;
    const r = live.frame(audio.spectrum(), audio.binHz(), S.a4, now, S.harmony);
    const captured = audio.captureFeatures(now);
    if (!captured && !r.sound) return;
    store.update('live', (s) => {
      // Amplitudes follow the feature samples; silence empties the list at the next one.
      if (captured) s.peaks = r.peaks;
      if (!r.sound) return;
      s.R = r.R;
      s.her = r.her;
      s.thw = r.thw;
      s.harmony = r.harmony;
      s.pcs = r.pcs;
      s.f1 = r.f1;
      s.f2 = r.f2;
      s.ratio = r.ratio;
      s.beatHz = r.beatHz;
      if (r.bump) {
        s.peaks = r.peaks;
        s.version += 1;
      }
    });
    if (r.sound) heard = true;
  }

  return {
    analyse,
    /** A start or a seek: the smoothing starts afresh at the new position. */
    restart: (): void => live.restart(),
    /** Something has been heard since the file or the source last changed. */
    heard: (): boolean => heard,
    notHeard: (): void => { heard = false; },
  };
}

export type LiveFile = ReturnType<typeof createLiveFile>;
