// The application's composition: loads core.wasm, creates the context and
// every part of the page over it, and connects them. Nothing here is a
// global: each part gets what it uses as arguments.
//
//   control change ─► lab / selection ─► store.update(change, write)
//                                              │ (once per frame or task)
//                                              ▼
//                     wiring ─► readouts, charts, caption, overlay, still frame
//   display refresh ─► loop ─► live analysis ─► store ─► view.frame(S) ─► flush
//
// Entry point: `await startEngine()` resolves to the running application;
// `boot(app)` (app/startup.ts) then fills and connects the window.

import { loadPageCore } from '../base/wasm';
import { createAppContext, startViews, type AppContext } from './context';
import { createAudio, type Audio } from './audio';
import { createLab, type Lab } from './lab';
import { createReadouts, type Readouts } from './readouts';
import { createSelection, type Selection } from './selection';
import { createPageLoop, pageHost } from './loop';
import type { Loop } from './loop-core';
import { wireState } from './wiring';
import { createLiveFile } from './live';
import { createTransport, type FileTransport } from './transport';
import { createLiveInput, type LiveInput } from './input';
import { createVibeCard } from '../vibe/card';
import { bindOverlays } from '../binding/overlays';
import { createPitchClock } from '../overlays/clock';
import { createChart } from '../overlays/chart';
import { createOverlay } from '../overlays/overlay';
import { createTrack, type Track } from './track';
import { createPageSession } from './file-session';
import type { FileSession } from '../session/file-session';
import { createPageSelfTest, type PageSelfTest } from './selftest-page';

export interface App {
  readonly ctx: AppContext;
  readonly audio: Audio;
  readonly lab: Lab;
  readonly readouts: Readouts;
  readonly selection: Selection;
  readonly loop: Loop;
  /** The loaded recording, from the pick to its scan's result. */
  readonly session: FileSession;
  /** The file source's playback. */
  readonly transport: FileTransport;
  /** The track panel. */
  readonly track: Track;
  /** The self-test; its dialog is connected at the end of start-up. */
  readonly selfTest: PageSelfTest;
  /** The live input source. */
  readonly input: LiveInput;
}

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
function installDiagnostics(app: App): void {
  const { ctx, audio, loop } = app;
  const handle = Object.freeze({
    get S() { return structuredClone(ctx.S); },
    get views() {
      return Object.keys(ctx.views).map((id) => {
        const v = ctx.views[id];
        return { id, members: Object.keys(v ?? {}), path: v?.path?.() };
      });
    },
    get log() { return ctx.log.messages(); },
    get loop() { return loop.snapshot(); },
    get audio() {
      const c = audio.context();
      const t = audio.tonePair();
      return {
        context: c ? { state: c.state, time: c.currentTime, sampleRate: c.sampleRate } : null,
        tone: t ? { ids: t.oscs.map(idOf), freqs: t.oscs.map((o) => o.frequency.value), timbre: t.timbre } : null,
      };
    },
    get input() {
      const i = app.input;
      return { state: i.state(), heard: i.heard(), output: audio.outputGain(), track: i.track() };
    },
    get owned() { return ctx.owner.size + ctx.visit.size; },
    get transport() {
      const t = app.transport;
      const buf = t.buffer();
      return { loaded: !!buf, duration: buf ? buf.duration : 0, rate: buf ? buf.sampleRate : 0, position: t.position(), playing: t.playing() };
    },
    /** The track panel: state(), result() and the scan's trace. */
    get track() { return app.track.diagnostics; },
    /** The self-test: run({ only, shiftCents }), cancel(), running(), last(). */
    get selfTest() { return app.selfTest.diagnostics; },
    provided: (name: string) => ctx.hooks.provided(name),
  });
  Object.defineProperty(window, 'ondaleum', { value: handle, configurable: false, writable: false, enumerable: false });
}

/** The parts of the application over one context; `surfaces` are the pattern area's. */
function createApp(ctx: AppContext, surfaces: Parameters<typeof pageHost>[1]): App {
  const audio = createAudio(ctx.store, ctx.log, ctx.vibe.measuredFeatures);
  const lab = createLab(ctx, audio);
  const readouts = createReadouts(ctx, audio.tonesSounding);
  const selection = createSelection(ctx);
  const charts = () => ctx.hooks.use.charts;
  const loop = createPageLoop(ctx, pageHost(ctx, surfaces, audio, (caption) => {
    readouts.readouts();
    charts().marker();
    charts().clock();
    if (caption) readouts.setCaption();
  }));
  const liveAnalysis = createLiveFile(ctx, audio);
  const files = createPageSession(ctx, audio);
  const transport = createTransport(ctx, audio, lab, liveAnalysis, files.session);
  const input = createLiveInput(ctx, audio, liveAnalysis, { lost: () => lab.leaveLive(), changed: () => lab.syncPlay() });
  ctx.hooks.install('input', input);
  const vibeCard = createVibeCard({ interpret: ctx.vibe.interpret, el: (id) => document.getElementById(id) });
  ctx.hooks.install('vibeCard', { vibeUpdate: vibeCard.update });
  const classifier = bindOverlays(ctx.wasm);
  const overlay = createOverlay({
    S: ctx.S, tables: ctx.tables, views: ctx.views, plan: classifier.overlayPlan, warn: ctx.log.warn,
  });
  ctx.hooks.install('overlays', {
    overlay: overlay.draw, classify: classifier.classifySymmetry, analogues: classifier.analoguesFor,
  });
  const clock = createPitchClock({
    reading: classifier.clockReading, names: ctx.tables.NOTE, el: (id) => document.getElementById(id),
  });
  const chart = createChart({
    S: ctx.S, tables: ctx.tables, curve: classifier.chartCurve, rough: classifier.roughAt,
    simplestRatio: ctx.core.simplestRatio, simplestRatioWide: ctx.core.simplestRatioWide,
    el: (id) => document.getElementById(id), owner: ctx.owner,
  });
  ctx.hooks.install('charts', { clock: () => clock.render(ctx.S.pcs), chart: chart.render, marker: chart.marker });
  ctx.owner.adopt(wireState(ctx, readouts, loop, lab));
  const track = createTrack(ctx, files, transport);
  const selfTest = createPageSelfTest(ctx, audio, lab, transport, files.session, track);
  return { ctx, audio, lab, readouts, selection, loop, session: files.session, transport, track, input, selfTest };
}

let started: Promise<App> | null = null;

/** The engine's part of start-up; resolves once the core is loaded and the loop exists. */
export function startEngine(): Promise<App> {
  if (!started) {
    started = (async () => {
      const ctx = createAppContext(await loadPageCore());
      startViews(ctx);
      const app = createApp(ctx, {
        plate: byId('plate', HTMLCanvasElement),
        overlay: byId('overlay', HTMLCanvasElement),
        hud: document.getElementById('hud'),
      });
      installDiagnostics(app);
      return app;
    })();
  }
  return started;
}
