// The Interval Lab: the analysis of the settings into `S`, the switch
// between the Interval Lab, the file source and the live input, and the play
// buttons. What follows an analysis (readouts, chart, overlay, caption, still frame) is
// the wiring's business (`app/wiring.ts`); this module only writes.

import { cleanIntegrity, type Ratio } from '../binding/core';
import type { AppContext } from './context';
import { wavePeak, type Audio } from './audio';
import { intervalOf, scaleDegreeOf, type Source } from '../base/state';
import { put, show } from '../base/text';

/** Where the lab reaches the page; any element may be missing. */
interface LabPage {
  el(id: string): HTMLElement | null;
}

const documentPage: LabPage = {
  el: (id) => (typeof document === 'undefined' ? null : document.getElementById(id)),
};

export function createLab(ctx: AppContext, audio: Audio, page: LabPage = documentPage) {
  const { S, store, core: c, tables } = ctx;
  const transport = () => ctx.hooks.use.transport;
  const input = () => ctx.hooks.use.input;

  /** The Interval Lab analysis of the current settings; nothing while the file is the source. */
  function analyse(): void {
    if (S.source !== 'tones') return;
    const iv = intervalOf(tables, S.intervalId)!;
    const degree = scaleDegreeOf(S);
    const f1 = c.midiHz(S.rootMidi, S.a4);
    let f2: number;
    let exact: boolean;
    let ratio: Ratio | null;
    if (degree) {
      // A degree the file gave as a ratio sounds that ratio; when it is also
      // the simplest ratio nearby it is exact, as in just tuning.
      const given = degree.ratio;
      f2 = given ? (f1 * given[0]) / given[1] : f1 * 2 ** (degree.cents / 1200);
      ratio = c.simplestRatioWide(f2 / f1);
      exact = !!(given && ratio && ratio.p === given[0] && ratio.q === given[1]);
      if (exact) ratio = { p: given![0], q: given![1], th: Math.log2(given![0] * given![1]), c: 0 };
    } else {
      f2 = c.intervalHz(f1, iv.id, S.tuning);
      exact = S.tuning === 'just' && iv.just !== null;
      if (exact) {
        const [p, q] = iv.just!;
        ratio = { p, q, th: Math.log2(p * q), c: 0 };
      } else {
        ratio = c.simplestRatio(f2 / f1);
      }
    }
    const peaks = c.mergePeaks([...c.tonePartials(f1, S.timbre), ...c.tonePartials(f2, S.timbre)]);
    const R = c.roughness(peaks);
    const thw = ratio ? ratio.th : c.TH_MAX;
    const rootPc = ((S.rootMidi % 12) + 12) % 12;
    const upperPc = c.pcOf(f2, S.a4);
    // The level the tone generator would play after the engine's unit-peak normalisation.
    const features = ctx.log.guard(() => ctx.vibe.analyticFeatures(peaks, { gain: 0.12 / wavePeak(S.timbre) }));

    store.update('analysis', (s) => {
      s.f1 = f1;
      s.f2 = f2;
      s.peaks = peaks;
      s.R = R;
      s.ratio = ratio;
      // For the exact just ratio q·f2 and p·f1 are the same product, whatever
      // the rounding of f2 says.
      s.beatHz = ratio && !exact ? Math.abs(ratio.q * f2 - ratio.p * f1) : 0;
      s.thw = thw;
      s.her = 1;
      s.harmony = c.harmonyScore(R, thw, 1);
      s.pcs = upperPc === rootPc ? [{ pc: rootPc, w: 1 }] : [{ pc: rootPc, w: 1 }, { pc: upperPc, w: 1 }];
      s.integrity = cleanIntegrity();
      s.version += 1;
      if (features) {
        s.audioFeatures = features;
        s.audioRevision += 1;
      }
    });
    if (features) audio.resetCapture();
    audio.retune();
  }

  /**
   * Clears the last analysis while nothing has been heard from the file, so
   * no view, readout or caption describes a sound that has not played.
   */
  function forgetSound(): void {
    store.update('forgotten', (s) => {
      s.peaks = [];
      s.pcs = [];
      s.ratio = null;
      s.beatHz = 0;
      s.R = 0;
      s.f2 = s.f1;
      s.version += 1;
      s.audioTime = 0;
      s.audioFeatures = null;
      s.audioRevision += 1;
    });
    audio.resetCapture();
  }

  /** The source to return to when the live input fails or stops on its own. */
  let beforeLive: Source = 'tones';

  /** Switches between the Interval Lab ("tones"), the file source ("file") and the live input ("live"). */
  function setSource(src: string): void {
    const prev = S.source;
    const next: Source = src === 'file' ? 'file' : src === 'live' ? 'live' : 'tones';
    // Leaving the live input releases the device before anything else sounds.
    input().close();
    input().clearNote();
    store.update('source', (s) => {
      s.source = next;
      if (next !== prev) s.audioSession += 1;
    });
    const tones = next === 'tones';
    show(page.el('tonesCtl'), tones);
    show(page.el('toneTransport'), tones);
    show(page.el('fileCtl'), next === 'file');
    if (tones) {
      transport().stopFile();
      if (prev !== 'tones') store.update('clock', (s) => { s.audioTime = 0; });
      analyse();
      return;
    }
    audio.stopTones();
    if (next === 'live') {
      if (prev !== 'live') beforeLive = prev;
      transport().stopFile();
      transport().fileNotHeard();
      store.update('integrity', (s) => { s.integrity = cleanIntegrity(); });
      forgetSound();
      syncPlay();
      input().open();
      return;
    }
    transport().fileNotHeard();
    const integ = transport().fileIntegrity();
    store.update('integrity', (s) => { s.integrity = integ && typeof integ === 'object' ? integ : cleanIntegrity(); });
    forgetSound();
    syncPlay();
  }

  /**
   * The live input could not start or stopped on its own: back to the source
   * chosen before it, keeping the input's message on screen.
   */
  function leaveLive(): void {
    if (S.source !== 'live') return;
    const back = beforeLive;
    const radio = page.el(back === 'file' ? 'src-file' : 'src-tones') as HTMLInputElement | null;
    if (radio) radio.checked = true;
    store.update('source', (s) => {
      s.source = back;
      s.audioSession += 1;
    });
    show(page.el('tonesCtl'), back === 'tones');
    show(page.el('toneTransport'), back === 'tones');
    show(page.el('fileCtl'), back === 'file');
    if (back === 'tones') {
      store.update('clock', (s) => { s.audioTime = 0; });
      analyse();
    } else {
      const integ = transport().fileIntegrity();
      store.update('integrity', (s) => { s.integrity = integ && typeof integ === 'object' ? integ : cleanIntegrity(); });
      forgetSound();
    }
    syncPlay();
  }

  /** Selects the file source as its radio button would, unless it is current. */
  function toFileSource(): void {
    if (S.source === 'file') return;
    const radio = page.el('src-file') as HTMLInputElement | null;
    if (radio) radio.checked = true;
    setSource('file');
  }

  /** Brings both play buttons and `S.playing` up to date. */
  function syncPlay(): void {
    const tones = audio.tonesSounding();
    const file = transport().fileSounding();
    const listening = input().listening();
    put(page.el('play'), tones ? 'Stop' : 'Play tones');
    const resumeAt = Number(transport().fileResumeAt());
    put(page.el('fplay'), file ? 'Pause' : resumeAt > 0 ? 'Resume' : 'Play file');
    store.update('playing', (s) => { s.playing = tones || file || listening; });
  }

  /** The "Play tones" button. */
  function togglePlay(): void {
    if (audio.tonesSounding()) {
      audio.stopTones();
      syncPlay();
      return;
    }
    if (audio.startTones()) {
      syncPlay();
      return;
    }
    const b = page.el('play') as HTMLButtonElement | null;
    if (b) {
      b.disabled = true;
      put(b, 'Audio unavailable');
    }
  }

  return { analyse, forgetSound, setSource, leaveLive, toFileSource, syncPlay, togglePlay };
}

export type Lab = ReturnType<typeof createLab>;

