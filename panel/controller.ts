// The track panel's controller: what the panel shows in each state, as it
// follows the file session through a load, its scan and its playback. The
// session owns the recording and its scan; the panel only words and lays
// out each step, and the displays (charts, report) only a finished result.
// The load number of each step is the session's; the panel shows the
// latest.

import type { ScanStage, TrackResult } from '../binding/track';
import { put, show } from '../base/text';
import type { FileSession, SessionEvent } from '../session/file-session';
import type { ChartsPart, PanelContext, PanelHost, PanelInfo, PanelState, ReportPart, TrackText } from './contract';

export { INTEGRITY_BACKSTOP_MS } from '../session/file-session';

/** The file's playback, as the charts seek and the report resumes it. */
export interface Playback {
  seek(t: number): void;
  position(): number;
  playing(): boolean;
  pause(): void;
  startFile(): void;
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
  /** Runs cb on the next display frame. */
  frame(cb: () => void): void;
  /** "Ondaleum track:" warnings, at most eight per page. */
  warn(err: unknown): void;
  /** Adds a listener for the page's lifetime (the page's owner). */
  listen(target: EventTarget, type: string, fn: (e: Event) => void): void;
}

/** Stage texts of the scan's progress. */
export const STAGE: Readonly<Record<ScanStage, string>> = {
  mix: 'Analysing the spectrum…',
  frames: 'Analysing the spectrum…',
  summary: 'Finding sections…',
};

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

const messageOf = (err: unknown): string =>
  err instanceof Error && err.message ? err.message : String(err ?? '') || 'unknown error';

export function createTrackPanel(env: PanelEnv, session: FileSession, playback: Playback,
  makeParts: (host: PanelHost) => PanelParts) {
  const { el, warn } = env;
  const panel = el('trackPanel');

  let state: PanelState = 'empty';
  let R: TrackResult | null = null;
  let info: PanelInfo | null = null;
  let playing = false;
  let playbackFinished = false;

  const host: PanelHost = {
    ctx: env.ctx,
    state: () => state,
    result: () => R,
    info: () => info,
    seekPlay: (t) => parts.charts.seekPlay(t),
    markSection: (i) => parts.report.markSection(i),
    seek: (t) => playback.seek(t),
    position: () => playback.position(),
    playing: () => playback.playing(),
    pause: () => playback.pause(),
    resume: () => playback.startFile(),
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

  function error(msg: string): void {
    R = null;
    setState('error', msg);
  }

  function ready(r: TrackResult): void {
    R = r;
    progress(1);
    setState('ready');
    for (const p of [parts.charts, parts.report]) p.show(r, info ?? { label: '', nativeRate: 0, lossless: false });
    if (playbackFinished) each((p) => p.ended());
  }

  /** Each step of the session, worded. */
  function follow(e: SessionEvent): void {
    // Steps of an older load (the integrity of a recording the example replaces) change nothing here.
    if (e.id !== session.loadNumber()) return;
    switch (e.type) {
      case 'loading':
        if (e.example) {
          put(el('trName'), TEXT.exampleName);
          setState('decoding', TEXT.rendering);
          break;
        }
        each((p) => p.reset());
        info = null;
        put(el('trName'), e.name);
        setState('decoding', `Decoding ${e.name}…`);
        break;
      case 'decoded':
        each((p) => p.reset());
        info = e.info;
        playbackFinished = false;
        put(el('trName'), e.info.label);
        break;
      case 'refused':
        error(e.why === 'empty' ? TEXT.noSamples : TEXT.tooLong(env.text.mmss(e.duration, 'ceil')));
        break;
      case 'scanning':
        progress(0);
        setState('scanning', TEXT.checking);
        break;
      case 'redecoding':
        stage(TEXT.redecoding(env.text.khz(e.rate)));
        progress(null);
        break;
      case 'integrity':
        if (state === 'scanning') stage(STAGE.mix);
        break;
      case 'progress': {
        progress(e.frac);
        const text = STAGE[e.stage];
        if (text) stage(text);
        break;
      }
      case 'result':
        try {
          ready(e.result);
        } catch (err) {
          warn(err);
          error(TEXT.notDrawn(messageOf(err)));
        }
        break;
      case 'stopped':
        error(TEXT.stopped(e.message));
        break;
      case 'failed':
        if (e.example) {
          if (e.kind === 'noAudio') setState('error', TEXT.noWebAudioDemo);
          else error(TEXT.demoFailed(messageOf(e.error)));
          break;
        }
        each((p) => p.reset());
        info = null;
        put(el('trName'), e.name || '');
        error(e.kind === 'noAudio' ? TEXT.noWebAudio : TEXT.undecodable(e.name, e.reason));
        break;
      case 'playstate':
        playing = e.on;
        if (e.on) playbackFinished = false;
        each((p) => p.playstate(e.on));
        break;
      case 'ended':
        playing = false;
        playbackFinished = true;
        each((p) => p.ended());
        break;
    }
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
    if (demoButton) env.listen(demoButton, 'click', () => session.loadExample());
  }

  const absent = !panel;
  if (!absent) {
    connect();
    setState('empty');
    session.follow(follow);
  }

  return {
    state: (): PanelState | 'absent' => (absent ? 'absent' : state),
    result: (): TrackResult | null => (absent ? null : R),
    playing: () => playing,
    host,
  };
}

export type TrackPanel = ReturnType<typeof createTrackPanel>;
