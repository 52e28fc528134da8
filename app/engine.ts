// The application engine: the shared state, the audio engine and Interval
// Lab, the render loop and the guarded calls, as plain functions over `S`.
//
// Entry points for the start-up sequence and the other parts of the page:
//   await startEngine()          load core.wasm, install the constant tables
//                                and view helpers, create the render loop on
//                                #plate, #overlay and #hud, install the
//                                read-only diagnostic handle `window.ondaleum`.
//                                Call it first; everything below needs it.
//   registerView(id, view)       fill RENDERERS, in catalogue order
//   analyse()                    Interval Lab analysis of the settings into S
//   setSource("tones"|"file")    switch source (runs the first analysis at start-up)
//   togglePlay()                 the "Play tones" button's click
//   syncPlay()                   play buttons, S.playing, readouts, loop
//   forgetSound()                clear the analysis until the file is heard
//   ensureAudio()                the audio context, created inside a click
//   ensureAnalyser(), audioContext(), spectrum(), readSpectrum(), binHz(),
//   captureFeatures(now), resetCapture(), startTones(), stopTones()
//   kick(), requestStill(), markOverlay(), size(width) (= fitSurfaces),
//   setTier(t), setReducedMotion(on), setOnScreen(on), symmetrySoon(),
//   checkSymmetry(), wantLoop()
//   warn(err), guard(fn, ...args), call(name, ...args), provide(name, fn)
//
// Parts of the page that are not the engine plug in through
// provide(name, fn); a name nobody provided is skipped:
//   readouts, insightReadout, vibeReadout, symReadout, setCaption,
//   transportReadout                              (readouts and captions)
//   overlay(ctx, W, H), classify(grid), chart, marker, clock
//                                                 (overlays and charts)
//   vfFromPeaks(peaks, gain), vfSpectrum(db, binHz, wave, previous)
//                                                 (audio features)
//   fileSounding(), filePosition(), fileResumeAt(), fileIntegrity(),
//   fileNotHeard(), stopFile(), analyseFile(now), playstate(playing)
//                                                 (file transport, live analysis)

import { logMessages, has } from './log';
import { S } from './state';
import { loadPageCore } from './wasm';
import { installLoop, pageHost, pageLoop } from './loop';
import { audioContext, tonePair } from './audio';
import { RENDERERS } from '../views/registry';

export { S, TIERS, PLATE, DISH, PAL, INTERVALS, NOTE, resetSymmetry } from './state';
export { warn, guard, call, provide, has, logMessages } from './log';
export { core, coreModule, loadPageCore } from './wasm';
export {
  audio, ensureAudio, ensureAnalyser, audioContext, spectrum, readSpectrum, binHz, captureFeatures,
  resetCapture, setWave, startTones, stopTones, retune, tonesSounding, toneTime, FFT_SIZE,
} from './audio';
export { analyse, forgetSound, setSource, syncPlay, togglePlay } from './lab';
export {
  kick, requestStill, markOverlay, setTier, checkSymmetry, size, size as fitSurfaces, setReducedMotion,
  setOnScreen, symmetrySoon, wantLoop, pageLoop,
} from './loop';
export { RENDERERS, registerView, viewOf, knownMode, MODE_IDS } from '../views/registry';
export type { View, MappingInfo, SymGrid } from '../views/contract';

function byId<T extends HTMLElement>(id: string, kind: { new (): T }): T | null {
  const e = document.getElementById(id);
  return e instanceof kind ? e : null;
}

const oscIds = new WeakMap<object, number>();
let nextOscId = 1;
const idOf = (o: object) => {
  let id = oscIds.get(o);
  if (id === undefined) oscIds.set(o, (id = nextOscId++));
  return id;
};

// A read-only window on the engine for tests and for looking around in a
// browser's console: every getter returns a copy.
function installDiagnostics(): void {
  const handle = Object.freeze({
    get S() { return structuredClone(S); },
    get views() {
      return Object.keys(RENDERERS).map((id) => ({ id, members: Object.keys(RENDERERS[id] ?? {}) }));
    },
    get log() { return logMessages(); },
    get loop() { return pageLoop()?.snapshot() ?? null; },
    get audio() {
      const c = audioContext();
      const t = tonePair();
      return {
        context: c ? { state: c.state, time: c.currentTime, sampleRate: c.sampleRate } : null,
        tone: t ? { ids: t.oscs.map(idOf), freqs: t.oscs.map((o) => o.frequency.value), timbre: t.timbre } : null,
      };
    },
    provided: (name: string) => has(name),
  });
  Object.defineProperty(window, 'ondaleum', { value: handle, configurable: false, writable: false, enumerable: false });
}

let started: Promise<void> | null = null;

/** The engine's part of start-up; resolves once the core is loaded and the loop exists. */
export function startEngine(): Promise<void> {
  if (!started) {
    started = (async () => {
      await loadPageCore();
      installLoop(pageHost({
        plate: byId('plate', HTMLCanvasElement),
        overlay: byId('overlay', HTMLCanvasElement),
        hud: document.getElementById('hud'),
      }));
      installDiagnostics();
    })();
  }
  return started;
}
