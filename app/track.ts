// Puts the track panel together on the page: the controller over the file
// transport, the scan on a worker of its own (or in page-thread slices), and
// the two displays of a finished result.

import { bindTrack } from '../binding/track';
import { bindTrackText } from '../binding/track_text';
import type { AppContext } from './context';
import type { Audio } from './audio';
import type { Lab } from './lab';
import type { FileTransport } from './transport';
import { createLogger } from '../base/log';
import { coreModule } from '../base/wasm';
import { tgRun, type RunEnv, type WorkerLike } from '../scan/run';
import { copyChannels, taskScheduler } from '../scan/tasks';
import { startScanWorker } from '../scan/worker-source';
import { createTrackPanel, type PanelParts } from '../panel/controller';
import { createCharts } from '../panel/charts';
import type { PanelHost, TrackText } from '../panel/contract';
import { createReport } from '../panel/report';
import { createSaveButtons } from '../panel/save_buttons';
import { createSaver, type Saver } from '../base/save';
import { demoBuffer } from '../panel/demo';

// The displays: the charts (timeline, spectrogram, seeking) and the report
// (insight, verdict, gallery, table), with the buttons that save the result
// beside the report.
function displays(text: TrackText, saver: Saver) {
  return (host: PanelHost): PanelParts => {
    const report = createReport(host);
    const saving = createSaveButtons(host, saver);
    return {
      charts: createCharts(host, text),
      report: {
        ...report,
        show(r, info) { report.show(r, info); saving.show(r, info); },
        reset() { report.reset(); saving.reset(); },
      },
    };
  };
}

/** How long the worker of a finished scan is kept for the next scan, ms. */
const SPARE_WORKER_MS = 60_000;

/** Decodes a file's bytes at its own rate: a context at that rate does not resample. */
async function redecode(file: File, rate: number): Promise<AudioBuffer | null> {
  if (typeof OfflineAudioContext !== 'function') return null;
  const bytes = await file.arrayBuffer();
  return new OfflineAudioContext(1, 1, rate).decodeAudioData(bytes);
}

export function createTrack(ctx: AppContext, audio: Audio, lab: Lab, transport: FileTransport) {
  const log = createLogger('Ondaleum track:');
  const later = taskScheduler();
  const now = () => performance.now();
  const { TG_SCAN, TG_CAP, tgScan } = bindTrack(ctx.wasm);
  const text = bindTrackText(ctx.wasm);
  let module: WebAssembly.Module | null = null;
  coreModule().then((m) => { module = m; }, log.warn);
  // Test aid: 'silent' starts workers that never answer, 'absent' none at all.
  let workerMode: 'normal' | 'silent' | 'absent' = 'normal';
  // The worker of the last finished scan, kept a while for the next: its
  // instance and the memory that scan grew are ready, and first touching a
  // few hundred megabytes of fresh memory can take longer than the scan.
  let spare: { w: WorkerLike; timer: ReturnType<typeof setTimeout> } | null = null;
  const dropSpare = (): WorkerLike | null => {
    const s = spare;
    spare = null;
    if (s) clearTimeout(s.timer);
    return s ? s.w : null;
  };

  const runEnv: RunEnv = {
    startWorker: () => {
      if (!module) throw new Error('no compiled module to send');
      if (workerMode === 'absent') throw new Error('no worker (test setting)');
      const kept = workerMode === 'normal' ? dropSpare() : null;
      return kept ?? startScanWorker(workerMode === 'silent') as unknown as WorkerLike;
    },
    releaseWorker: (w) => {
      dropSpare()?.terminate();
      spare = { w, timer: setTimeout(() => dropSpare()?.terminate(), SPARE_WORKER_MS) };
    },
    module: () => module,
    localScan: tgScan,
    slices: { now, later },
    setTimer: (cb, ms) => setTimeout(cb, ms),
    clearTimer: (h) => clearTimeout(h as ReturnType<typeof setTimeout>),
    warn: log.warn,
  };

  const panel = createTrackPanel({
    ctx,
    text,
    el: (id) => document.getElementById(id),
    run: (req, chansOf, onMsg, onPath) => tgRun(runEnv, req, chansOf, onMsg, onPath),
    scan: TG_SCAN,
    cap: TG_CAP,
    a4: () => ctx.S.a4,
    source: () => ctx.S.source,
    redecode,
    demoBuffer: (rate) => demoBuffer(rate),
    copyChannels: (buf) => copyChannels(buf, later),
    setTimer: (cb, ms) => setTimeout(cb, ms),
    clearTimer: (h) => clearTimeout(h as ReturnType<typeof setTimeout>),
    frame: (cb) => requestAnimationFrame(() => cb()),
    warn: log.warn,
    now,
    listen: (target, type, fn) => { ctx.owner.listen(target, type, fn); },
  }, {
    useBuffer: (buf, label, info) => transport.useBuffer(buf, label, info),
    setIntegrity: (integ, buf) => { transport.setIntegrity(integ, buf ?? undefined); },
    seek: transport.seek,
    position: transport.position,
    playing: transport.playing,
    pause: transport.pause,
    startFile: () => transport.startFile(),
    ensureAudio: () => audio.audio(),
    toFileSource: () => lab.toFileSource(),
  }, displays(text, createSaver(ctx.owner)));

  // The live input has no file to scan: the panel says so while it is the source.
  const liveNote = document.getElementById('trLiveNote');
  const followSource = () => { if (liveNote) liveNote.hidden = ctx.S.source !== 'live'; };
  ctx.owner.adopt(ctx.store.subscribe((c) => { if (c.has('source')) followSource(); }));
  followSource();

  return {
    panel,
    /** Installs the five hooks; the application calls them from then on. */
    install: () => ctx.hooks.install('track', panel.hooks),
    /** For the diagnostics handle: a copy of what the panel shows, and test aids. */
    diagnostics: Object.freeze({
      state: () => panel.state(),
      result: () => {
        const r = panel.result();
        return r ? structuredClone(r) : null;
      },
      path: () => panel.path(),
      trace: () => panel.trace(),
      log: () => log.messages(),
      /** Loads a buffer rendered in the page as the current file, as the example does. */
      useBuffer: (buf: AudioBuffer, label = 'Rendered buffer') =>
        transport.useBuffer(buf, label, { nativeRate: buf.sampleRate, lossless: true }),
      /**
       * Exercises the fallback: later scans start a worker that never
       * answers ('silent') or cannot start one ('absent'); 'normal' undoes it.
       */
      setWorker: (mode: 'normal' | 'silent' | 'absent') => {
        workerMode = mode === 'silent' || mode === 'absent' ? mode : 'normal';
      },
    }),
  };
}

export type Track = ReturnType<typeof createTrack>;
