// The track panel's controller: what the panel shows in each state, the five
// hooks through which the file transport tells it about files, and the one
// scan it supervises at a time. The load number `cur` is the only guard
// against stale work: every message, timer and asynchronous decode of an
// older load checks it and does nothing once a newer load owns the panel.
// The displays (charts, report) only lay out a finished result.

import type { Integrity } from '../binding/core';
import type { ClipWhy, ScanConstants, ScanMessage, ScanRequest, ScanStage, TrackResult } from '../binding/track';
import { put, show } from '../base/text';
import type { ChannelSupplier, RunPath, ScanRun } from '../scan/run';
import type { ChartsPart, PanelContext, PanelHost, PanelInfo, PanelState, ReportPart, TrackText } from './contract';
import { recordFile, recordFormat } from './record_name';

/** The file transport's operations the panel uses (`APP`). */
export interface PanelApp {
  /** Loads a rendered buffer as the current file; false when superseded. */
  useBuffer(buf: AudioBuffer, label: string, info: PanelInfo): boolean;
  /** Hands over the integrity of `buf`; null: the application checks it itself. */
  setIntegrity(integ: Integrity | null, buf: AudioBuffer | null): void;
  seek(t: number): void;
  position(): number;
  playing(): boolean;
  pause(): void;
  startFile(): void;
  /** Creates or resumes the audio engine inside a user gesture; null without one. */
  ensureAudio(): BaseAudioContext | null;
  /** Switches to the file source as if the user had chosen it. */
  toFileSource(): void;
}

export interface PanelParts {
  charts: ChartsPart;
  report: ReportPart;
}

/** What the controller needs from the page; tests pass stand-ins. */
export interface PanelEnv {
  ctx: PanelContext;
  /** The core's text builders. */
  text: TrackText;
  el(id: string): HTMLElement | null;
  /** Starts a scan (scan/run.ts `tgRun` over the page's worker and core). */
  run(req: ScanRequest, chansOf: ChannelSupplier, onMsg: (m: ScanMessage) => void, onPath: (p: RunPath) => void): ScanRun;
  scan: Readonly<ScanConstants>;
  /** Longest track that is scanned, seconds. */
  cap: number;
  a4(): number;
  /** The current audio source ("file", "tones"…). */
  source(): string;
  /** Decodes `file` at `rate` without resampling, keeping every channel; null when it cannot. */
  redecode(file: File, rate: number): Promise<AudioBuffer | null>;
  /** The example track rendered at `rate`. */
  demoBuffer(rate: number): Promise<AudioBuffer>;
  /** Copies of every channel of `buf` (never its own storage). */
  copyChannels(buf: AudioBuffer): Promise<Float32Array[]>;
  setTimer(cb: () => void, ms: number): unknown;
  clearTimer(handle: unknown): void;
  /** Runs cb on the next display frame. */
  frame(cb: () => void): void;
  /** "Ondaleum track:" warnings, at most eight per page. */
  warn(err: unknown): void;
  now(): number;
  /** Adds a listener for the page's lifetime (the page's owner). */
  listen(target: EventTarget, type: string, fn: (e: Event) => void): void;
}

/** Stage texts of the scan's progress. */
export const STAGE: Readonly<Record<ScanStage, string>> = {
  mix: 'Analysing the spectrum…',
  frames: 'Analysing the spectrum…',
  summary: 'Finding sections…',
};

/** Without an integrity record by then, the application checks the file itself. */
export const INTEGRITY_BACKSTOP_MS = 10_000;

export const TEXT = {
  checking: 'Checking for clipping…',
  noSamples: 'This file holds no audio samples.',
  noWebAudio: 'This browser has no Web Audio, so audio files cannot be decoded here.',
  noWebAudioDemo: 'This browser has no Web Audio, so the example cannot play here.',
  rendering: 'Rendering the example track…',
  exampleName: 'Example track',
  /** length: mmss of the duration, rounded up so that it never reads as the limit itself. */
  tooLong: (length: string) =>
    `This track is ${length} long. Whole-track analysis covers up to 10 minutes; ` +
    'live patterns and the signal-integrity check are still available for this file.',
  undecodable: (name: string, reason: string) =>
    `Could not decode ${name || 'the file'}${reason ? `: ${reason}` : ''}. WAV, MP3, FLAC and OGG usually work.`,
  redecoding: (khz: string) => `Decoding again at the file's own ${khz} kHz for the clip check…`,
  stopped: (message: string) => `The analysis stopped: ${message}`,
  notDrawn: (message: string) => `The results could not be drawn: ${message}`,
  demoFailed: (message: string) => `The example could not be rendered: ${message}`,
  demoLabel: (khz: string) => `Example · 0:20 · ${khz} kHz`,
} as const;

const WHY_FLAG: Readonly<Record<string, string>> = {
  lossy: 'lossy file: exact clip check unreliable',
  resampled: 'resampled: exact clip check unreliable',
};

/** One message as the panel received it (the diagnostics' trace). */
export interface TraceEntry {
  id: number;
  type: ScanMessage['type'] | 'decoded';
  stage?: ScanStage;
  /** performance-clock time of receipt, ms. */
  t: number;
  /** The message belonged to an older load and was dropped. */
  stale?: boolean;
}

const messageOf = (err: unknown): string =>
  err instanceof Error && err.message ? err.message : String(err ?? '') || 'unknown error';

const copyInteg = (i: Integrity): Integrity => ({ ...i, flags: (i.flags ?? []).map((f) => ({ ...f })) });

export function createTrackPanel(env: PanelEnv, app: PanelApp, makeParts: (host: PanelHost) => PanelParts) {
  const { el, warn } = env;
  const panel = el('trackPanel');

  let state: PanelState = 'empty';
  let R: TrackResult | null = null;
  let cur = 0;
  let run: ScanRun | null = null;
  let buf: AudioBuffer | null = null;
  let info: PanelInfo | null = null;
  let why: ClipWhy = '';
  let integDone = false;
  let integTimer: unknown = null;
  let demoSeq = 0;
  let playing = false;
  let playbackFinished = false;
  let path: RunPath | null = null;
  const trace: TraceEntry[] = [];

  const host: PanelHost = {
    ctx: env.ctx,
    state: () => state,
    result: () => R,
    info: () => info,
    seekPlay: (t) => parts.charts.seekPlay(t),
    markSection: (i) => parts.report.markSection(i),
    seek: (t) => app.seek(t),
    position: () => app.position(),
    playing: () => app.playing(),
    pause: () => app.pause(),
    resume: () => app.startFile(),
    warn,
  };
  const parts = makeParts(host);
  const each = (fn: (p: ChartsPart | ReportPart) => void): void => {
    for (const p of [parts.charts, parts.report]) {
      try {
        fn(p);
      } catch (err) {
        warn(err);
      }
    }
  };

  const progress = (v: number | null): void => {
    const p = el('trProg') as HTMLProgressElement | null;
    if (!p) return;
    if (v === null) p.removeAttribute('value');
    else p.value = Math.min(1, Math.max(0, Number.isFinite(v) ? v : 0));
  };
  const stage = (text: string): void => put(el('trStage'), text);

  function dialogOpen(): boolean {
    const d = el('analysisDialog') as HTMLDialogElement | null;
    return !!d && d.open === true;
  }

  // A dimmed old result takes no input until the new one replaces it; inert
  // tells the keyboard and assistive technology so too, as it does for any
  // inactive control. Focus inside it goes to the heading, not to nowhere.
  function dim(on: boolean): void {
    const out = el('trOut');
    if (!out || out.inert === on) return;
    if (on && typeof document !== 'undefined' && out.contains?.(document.activeElement)) {
      el('tr-h')?.focus({ preventScroll: true });
    }
    out.inert = on;
  }

  function setState(st: PanelState, msg?: string): void {
    state = st;
    if (panel) panel.dataset.state = st;
    show(el('trBusy'), st === 'decoding' || st === 'scanning' || st === 'error');
    show(el('trOut'), st === 'ready' || ((st === 'decoding' || st === 'scanning') && R !== null));
    dim(st === 'decoding' || st === 'scanning');
    show(el('timelineEmpty'), st === 'empty');
    if (st === 'decoding') progress(null);
    if (msg !== undefined) stage(msg);
    show(el('trackInsight'), st === 'ready' && !!R?.insight);
    el('trLink')?.setAttribute('href', st === 'ready' ? '#analysis' : '#trackPanel');
    const expand = el('expandAnalysis') as HTMLButtonElement | null;
    if (expand) expand.disabled = !(st === 'ready' || dialogOpen());
  }

  function stop(): void {
    run?.cancel();
    run = null;
    if (integTimer !== null) env.clearTimer(integTimer);
    integTimer = null;
  }

  function deliverIntegrity(integ: Integrity | null): void {
    try {
      app.setIntegrity(integ, buf);
    } catch (err) {
      warn(err);
    }
  }

  function ready(r: TrackResult): void {
    r.why = why;
    r.integ = copyInteg(r.integ);
    R = r;
    progress(1);
    setState('ready');
    for (const p of [parts.charts, parts.report]) p.show(r, info ?? { label: '', nativeRate: 0, lossless: false });
    if (playbackFinished) each((p) => p.ended());
  }

  function onMessage(id: number, m: ScanMessage): void {
    const stale = m.id !== cur || id !== cur;
    trace.push({ id, type: m.type, stage: m.type === 'progress' ? m.stage : undefined, t: env.now(), stale });
    if (trace.length > 400) trace.splice(0, trace.length - 400);
    if (stale) return;
    switch (m.type) {
      case 'integrity': {
        integDone = true;
        if (integTimer !== null) env.clearTimer(integTimer);
        integTimer = null;
        const copy = copyInteg(m.integ);
        const flag = WHY_FLAG[why];
        if (flag) copy.flags.push({ sev: 'info', text: flag });
        deliverIntegrity(copy);
        stage(STAGE.mix);
        break;
      }
      case 'progress': {
        progress(m.frac);
        const text = STAGE[m.stage];
        if (text) stage(text);
        break;
      }
      case 'done':
        run = null;
        try {
          ready(m.r);
        } catch (err) {
          warn(err);
          R = null;
          setState('error', TEXT.notDrawn(messageOf(err)));
        }
        break;
      case 'error':
        run = null;
        if (!integDone) deliverIntegrity(null);
        R = null;
        setState('error', TEXT.stopped(m.message));
        break;
    }
  }

  async function startScan(id: number): Promise<void> {
    const b = buf;
    const inf = info;
    if (!b || !inf) return;
    let src: AudioBuffer | null = b;
    let exact = inf.lossless === true;
    why = exact ? '' : 'lossy';
    // A decoder resamples to the engine's rate, and resampling smooths flat
    // tops away: the clip check needs the samples at the file's own rate.
    if (exact && inf.nativeRate > 0 && inf.file && Math.abs(inf.nativeRate - b.sampleRate) > 0.5) {
      stage(TEXT.redecoding(env.text.khz(inf.nativeRate)));
      progress(null);
      let fresh: AudioBuffer | null = null;
      try {
        fresh = await env.redecode(inf.file, inf.nativeRate);
      } catch (err) {
        warn(err);
      }
      if (id !== cur) return;
      if (fresh && fresh.length > 0) {
        src = fresh;
      } else {
        exact = false;
        why = 'resampled';
      }
      stage(TEXT.checking);
      progress(0);
    }
    const req: ScanRequest = {
      type: 'scan', id, rate: src.sampleRate, a4: env.a4(), lossless: exact, step: exact ? inf.step ?? 0 : 0, ...env.scan, label: inf.label, why,
      file: recordFile(inf), format: recordFormat(inf),
    };
    const chansOf = (): Promise<Float32Array[]> => {
      const s = src;
      src = null; // the re-decoded copy is not kept past the copy
      if (!s) return Promise.reject(new Error('the channels were already handed over'));
      return env.copyChannels(s);
    };
    path = null;
    run = env.run(req, chansOf, (m) => onMessage(id, m), (p) => { if (id === cur) path = p; });
    integTimer = env.setTimer(() => {
      integTimer = null;
      if (id === cur && !integDone) deliverIntegrity(null);
    }, INTEGRITY_BACKSTOP_MS);
  }

  function startFailed(id: number, err: unknown): void {
    warn(err);
    if (id !== cur) return;
    if (!integDone) deliverIntegrity(null);
    stop();
    R = null;
    setState('error', TEXT.stopped(messageOf(err)));
  }

  // The five hooks.

  function loading(name: string, _file: File | null): void {
    demoSeq++;
    stop();
    each((p) => p.reset());
    cur++;
    buf = null;
    info = null;
    if (env.source() !== 'file') app.toFileSource();
    const shown = name || 'audio file';
    put(el('trName'), shown);
    setState('decoding', `Decoding ${shown}…`);
  }

  function decoded(b: AudioBuffer, inf: unknown): boolean {
    stop();
    each((p) => p.reset());
    const id = ++cur;
    buf = b;
    info = { label: '', nativeRate: 0, lossless: false, ...(inf && typeof inf === 'object' ? inf as Partial<PanelInfo> : {}) };
    integDone = false;
    why = '';
    playbackFinished = false;
    put(el('trName'), info.label);
    trace.push({ id, type: 'decoded', t: env.now() });
    if (!b || !(b.length > 0) || !(b.duration > 0)) {
      R = null;
      setState('error', TEXT.noSamples);
      return false;
    }
    if (b.duration > env.cap) {
      R = null;
      setState('error', TEXT.tooLong(env.text.mmss(b.duration, 'ceil')));
      return false;
    }
    progress(0);
    setState('scanning', TEXT.checking);
    try {
      startScan(id).catch((err) => startFailed(id, err));
    } catch (err) {
      startFailed(id, err);
    }
    return true;
  }

  function failed(name: string, err: unknown): void {
    stop();
    each((p) => p.reset());
    cur++;
    buf = null;
    info = null;
    R = null;
    put(el('trName'), name || '');
    const noAudio = !!err && typeof err === 'object' && (err as { noAudio?: unknown }).noAudio === true;
    const reason = !!err && typeof err === 'object' ? (err as { reason?: unknown }).reason : '';
    setState('error', noAudio ? TEXT.noWebAudio : TEXT.undecodable(name, typeof reason === 'string' ? reason : ''));
  }

  function playstate(on: boolean): void {
    playing = on;
    if (on) playbackFinished = false;
    each((p) => p.playstate(on));
  }

  function ended(b: AudioBuffer): void {
    if (!b || b !== buf) return;
    playing = false;
    playbackFinished = true;
    each((p) => p.ended());
  }

  // The example track.

  function demo(): void {
    let ac: BaseAudioContext | null = null;
    try {
      ac = app.ensureAudio();
    } catch (err) {
      warn(err);
    }
    if (!ac) {
      setState('error', TEXT.noWebAudioDemo);
      return;
    }
    const seq = ++demoSeq;
    const rate = ac.sampleRate;
    // The loaded file loses its scan: the application checks it itself.
    if (run && !integDone && buf) deliverIntegrity(null);
    stop();
    cur++;
    put(el('trName'), TEXT.exampleName);
    setState('decoding', TEXT.rendering);
    const fail = (err: unknown): void => {
      warn(err);
      if (seq !== demoSeq) return;
      R = null;
      setState('error', TEXT.demoFailed(messageOf(err)));
    };
    let rendering: Promise<AudioBuffer>;
    try {
      rendering = env.demoBuffer(rate);
    } catch (err) {
      fail(err);
      return;
    }
    rendering.then((b) => {
      if (seq !== demoSeq) return; // a file picked meanwhile wins
      const label = TEXT.demoLabel(env.text.khz(rate));
      if (app.useBuffer(b, label, { label, demo: true, lossless: true, nativeRate: rate })) {
        app.seek(0);
      }
    }, fail);
  }

  // The report link and the report's redraws.

  function connect(): void {
    const link = el('trLink');
    if (link) env.listen(link, 'click', (e: Event) => {
      const me = e as MouseEvent;
      if (me.button !== 0 || me.altKey || me.ctrlKey || me.metaKey || me.shiftKey) return;
      const out = el('trOut');
      const isReady = state === 'ready' && R !== null && !!out && !out.hidden;
      link!.setAttribute('href', isReady ? '#analysis' : '#trackPanel');
      const report = el('analysis') as HTMLDetailsElement | null;
      if (isReady && report) report.open = true;
      env.frame(() => {
        const target = isReady ? report?.querySelector('summary') : el('tr-h');
        (target as HTMLElement | null | undefined)?.focus({ preventScroll: true });
      });
    });
    const report = el('analysis') as HTMLDetailsElement | null;
    if (report) env.listen(report, 'toggle', () => { if (report.open) each((p) => p.redraw()); });
    const dialog = el('analysisDialog');
    const relayout = (): void => {
      setState(state);
      env.frame(() => each((p) => p.redraw()));
    };
    if (dialog) env.listen(dialog, 'close', relayout);
    const expand = el('expandAnalysis');
    if (expand) env.listen(expand, 'click', () => env.frame(relayout));
    const demoButton = el('trDemo');
    if (demoButton) env.listen(demoButton, 'click', demo);
  }

  if (panel) {
    connect();
    setState('empty');
  }

  const absent = !panel;
  return {
    hooks: {
      loading: (name: string, file: File | null) => { if (!absent) loading(name, file); },
      decoded: (b: AudioBuffer, inf: unknown) => (absent ? false : decoded(b, inf)),
      failed: (name: string, err: unknown) => { if (!absent) failed(name, err); },
      playstate: (on: boolean) => { if (!absent) playstate(on); },
      ended: (b: AudioBuffer) => { if (!absent) ended(b); },
    },
    demo,
    state: (): PanelState | 'absent' => (absent ? 'absent' : state),
    result: (): TrackResult | null => (absent ? null : R),
    /** Where the current load's scan runs (null before it starts). */
    path: () => path,
    /** The messages received lately, oldest first. */
    trace: () => trace.slice(),
    playing: () => playing,
    host,
  };
}

export type TrackPanel = ReturnType<typeof createTrackPanel>;
