// The Interval Lab: the analysis of the settings into `S`, the switch
// between the Interval Lab and the file source, and the play buttons.

import { call, entry, warn } from './log';
import { INTERVALS, S } from './state';
import { core } from './wasm';
import { resetCapture, retune, startTones, stopTones, tonesSounding, wavePeak, type VfFromPeaks } from './audio';
import { kick, markOverlay, requestStill } from './loop';
import { cleanIntegrity, type Integrity, type Ratio } from '../binding/core';

function el(id: string): HTMLElement | null {
  return typeof document === 'undefined' ? null : document.getElementById(id);
}

function put(e: HTMLElement | null, text: string): void {
  if (e && e.textContent !== text) e.textContent = text;
}

// A card's own grid display would otherwise win over the hidden flag.
function show(e: HTMLElement | null, on: boolean): void {
  if (!e) return;
  e.hidden = !on;
  e.style.display = on ? '' : 'none';
}

const fileSounding = () => call('fileSounding') === true;

/** The Interval Lab analysis of the current settings. */
export function analyse(): void {
  if (S.source !== 'tones') {
    call('readouts');
    return;
  }
  const c = core();
  const iv = INTERVALS.find((i) => i.id === S.intervalId) ?? INTERVALS.find((i) => i.id === 'P5')!;
  const f1 = c.midiHz(S.rootMidi, S.a4);
  const f2 = c.intervalHz(f1, iv.id, S.tuning);
  S.f1 = f1;
  S.f2 = f2;
  S.peaks = c.mergePeaks([...c.tonePartials(f1, S.timbre), ...c.tonePartials(f2, S.timbre)]);
  S.R = c.roughness(S.peaks);

  const exact = S.tuning === 'just' && iv.just !== null;
  let ratio: Ratio | null;
  if (exact) {
    const [p, q] = iv.just!;
    ratio = { p, q, th: Math.log2(p * q), c: 0 };
  } else {
    ratio = c.simplestRatio(f2 / f1);
  }
  S.ratio = ratio;
  // For the exact just ratio q·f2 and p·f1 are the same product, whatever
  // the rounding of f2 says.
  S.beatHz = ratio && !exact ? Math.abs(ratio.q * f2 - ratio.p * f1) : 0;
  S.thw = ratio ? ratio.th : c.TH_MAX;
  S.her = 1;
  S.harmony = c.harmonyScore(S.R, S.thw, 1);

  const rootPc = ((S.rootMidi % 12) + 12) % 12;
  const upperPc = c.pcOf(f2, S.a4);
  S.pcs = upperPc === rootPc ? [{ pc: rootPc, w: 1 }] : [{ pc: rootPc, w: 1 }, { pc: upperPc, w: 1 }];
  S.integrity = cleanIntegrity();
  S.version += 1;

  const vfFromPeaks = entry<VfFromPeaks>('vfFromPeaks');
  if (vfFromPeaks) {
    try {
      // The level the tone generator would play after the engine's unit-peak normalisation.
      S.audioFeatures = vfFromPeaks(S.peaks, 0.12 / wavePeak(S.timbre));
      S.audioRevision += 1;
      resetCapture();
    } catch (err) {
      warn(err);
    }
  }

  retune();
  call('readouts');
  call('chart');
  call('clock');
  markOverlay();
  call('setCaption');
  requestStill();
}

/**
 * Clears the last analysis while nothing has been heard from the file, so
 * no view, readout or caption describes a sound that has not played.
 */
export function forgetSound(): void {
  S.peaks = [];
  S.pcs = [];
  S.ratio = null;
  S.beatHz = 0;
  S.R = 0;
  S.f2 = S.f1;
  S.version += 1;
  S.audioTime = 0;
  S.audioFeatures = null;
  S.audioRevision += 1;
  resetCapture();
  call('clock');
  call('marker');
  markOverlay();
  call('setCaption');
  requestStill();
}

/** Switches between the Interval Lab ("tones") and the file source ("file"). */
export function setSource(src: string): void {
  const prev = S.source;
  S.source = src === 'file' ? 'file' : 'tones';
  if (S.source !== prev) S.audioSession += 1;
  const tones = S.source === 'tones';
  show(el('tonesCtl'), tones);
  show(el('toneTransport'), tones);
  show(el('fileCtl'), !tones);
  if (tones) {
    call('stopFile');
    if (prev === 'file') S.audioTime = 0;
    analyse();
    return;
  }
  stopTones();
  call('fileNotHeard');
  const integ = call('fileIntegrity') as Integrity | undefined;
  S.integrity = integ && typeof integ === 'object' ? integ : cleanIntegrity();
  forgetSound();
  syncPlay();
  call('readouts');
  call('chart');
}

let fileWasSounding = false;

/** Brings both play buttons, `S.playing`, the insight readouts and the track panel's play state up to date. */
export function syncPlay(): void {
  const tones = tonesSounding();
  const file = fileSounding();
  put(el('play'), tones ? 'Stop' : 'Play tones');
  const resumeAt = Number(call('fileResumeAt'));
  put(el('fplay'), file ? 'Pause' : resumeAt > 0 ? 'Resume' : 'Play file');
  call('transportReadout');
  S.playing = tones || file;
  call('insightReadout');
  call('vibeReadout');
  // In reduced-motion mode the loop may have stopped before Play.
  if (S.playing) kick();
  if (file || fileWasSounding) call('playstate', file);
  fileWasSounding = file;
}

/** The "Play tones" button. */
export function togglePlay(): void {
  if (tonesSounding()) {
    stopTones();
    syncPlay();
    return;
  }
  if (startTones()) {
    syncPlay();
    return;
  }
  const b = el('play') as HTMLButtonElement | null;
  if (b) {
    b.disabled = true;
    put(b, 'Audio unavailable');
  }
}
