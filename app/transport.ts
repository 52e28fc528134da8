// The file source: playing the file session's recording through the
// analyser with a pause-and-resume transport, a restart control and seeking.
// It follows the session (session/file-session.ts): a new load empties the
// file row, a decoded recording is installed for playing, its integrity
// record shown. The live analysis of the playing file (app/live.ts) runs
// from the render loop through `analyseFile`.
//
//   buffer source (from `at`) ─► analyser ─► speakers      (app/audio.ts)

import { cleanIntegrity } from '../binding/core';
import type { AppContext } from './context';
import type { Audio } from './audio';
import type { Lab } from './lab';
import type { LiveFile } from './live';
import { put } from '../base/text';
import type { FileSession, SessionEvent } from '../session/file-session';

/** Minutes and seconds, the minutes unpadded: 187 → "3:07". */
export function clockText(seconds: number): string {
  const s = Number.isFinite(seconds) && seconds > 0 ? Math.floor(seconds) : 0;
  return `${Math.floor(s / 60)}:${String(s % 60).padStart(2, '0')}`;
}

/** A rate in kHz with at most one decimal and no trailing ".0": 44100 → "44.1", 48000 → "48". */
export function khzText(rate: number): string {
  return String(Math.round(rate / 100) / 10);
}

/** The file-name label of a decoded file. */
export function fileLabel(name: string, duration: number, headerRate: number, bufferRate: number): string {
  const rate = headerRate > 1000 && headerRate < 1_000_000 ? `${khzText(headerRate)} kHz` : `decoded at ${khzText(bufferRate)} kHz`;
  return `${name} · ${clockText(Math.floor(duration + 0.5))} · ${rate}`;
}

export function createTransport(ctx: AppContext, audio: Audio, lab: Lab, live: LiveFile, session: FileSession) {
  const { S, store } = ctx;
  const $ = (id: string) => document.getElementById(id);
  const picker = () => $('file') as HTMLInputElement | null;

  let fileBuf: AudioBuffer | null = null;
  let wasSounding = false;
  let fileSrc: AudioBufferSourceNode | null = null;
  let fileT0 = 0;
  let resumeAt = 0;

  const sounding = () => fileSrc !== null;
  const bumpSession = () => store.update('source', (s) => { s.audioSession += 1; });

  function setButton(enabled: boolean): void {
    const b = $('fplay') as HTMLButtonElement | null;
    if (b) b.disabled = !enabled;
  }

  /** Empties the picker, so that picking the same file again counts as a change. */
  function clearPicker(): void {
    const p = picker();
    if (p) p.value = '';
  }

  /** Silences and detaches the playing source with no other state change. */
  function dropSource(): void {
    const src = fileSrc;
    if (!src) return;
    // A stop must never look like a natural end.
    src.onended = null;
    fileSrc = null;
    try {
      src.stop();
    } catch (err) {
      ctx.log.warn(err);
    }
    try {
      src.disconnect();
    } catch (err) {
      ctx.log.warn(err);
    }
  }

  function position(): number {
    if (!fileBuf) return 0;
    const c = audio.context();
    if (fileSrc && c) return Math.min(fileBuf.duration, Math.max(0, c.currentTime - fileT0));
    return resumeAt;
  }

  /** The restart control and the position text. */
  function transportReadout(): void {
    const restart = $('transportRestart') as HTMLButtonElement | null;
    if (restart) restart.disabled = !fileBuf;
    put($('transportPosition'), `${clockText(position())} / ${clockText(fileBuf ? fileBuf.duration : 0)}`);
  }

  /** The file row's state in `S`, for everything that follows the file. */
  function publish(): void {
    const file = { load: session.loadNumber(), loaded: fileBuf !== null, sounding: sounding(), resumeAt };
    store.update('file', (s) => { s.file = file; });
  }

  /** The play buttons, and the session told when the file starts, seeks or stops. */
  function syncPlay(): void {
    lab.syncPlay();
    const on = sounding();
    if (on || wasSounding) session.playstate(on);
    wasSounding = on;
  }

  /** The common tail after playback stops; the last analysis stays on screen. */
  function fileDone(): void {
    syncPlay();
    publish();
  }

  /** The file source shows the loaded recording's integrity (clean while unknown) and a cleared analysis. */
  function showOnFileSource(): void {
    if (S.source !== 'file') return;
    const integ = session.integrity() ?? cleanIntegrity();
    store.update('integrity', (s) => { s.integrity = integ; });
    lab.forgetSound();
  }

  /** Forgets the playing file at the start of a new load. */
  function loading(file: File | null): void {
    const p = picker();
    if (p && p.files?.[0] !== file) clearPicker();
    dropSource();
    fileBuf = null;
    resumeAt = 0;
    live.notHeard();
    bumpSession();
    setButton(false);
    put($('fname'), 'Decoding…');
    syncPlay();
    showOnFileSource();
    // The user chose a recording: they see and hear it.
    if (S.source !== 'file') lab.toFileSource();
  }

  function install(buf: AudioBuffer, label: string, file: File | null, demo: boolean): void {
    // A recording that did not come from the picker empties it.
    const p = picker();
    if (p && p.files?.[0] !== file) clearPicker();
    dropSource();
    fileBuf = buf;
    resumeAt = 0;
    live.notHeard();
    bumpSession();
    setButton(true);
    put($('fname'), label);
    syncPlay();
    showOnFileSource();
    // The example plays at once, from its start.
    if (demo) seek(0);
  }

  function follow(e: SessionEvent): void {
    switch (e.type) {
      case 'loading':
        if (!e.example) loading(e.file);
        break;
      case 'decoded':
        install(e.buffer, e.info.label, e.info.file ?? null, e.info.demo === true);
        break;
      case 'failed':
        if (e.example) break;
        put($('fname'), e.reason ? `Could not decode ${e.name}: ${e.reason}` : `Could not decode ${e.name}`);
        break;
      case 'integrity':
        if (e.buffer === fileBuf && S.source === 'file') {
          const rec = e.integ;
          store.update('integrity', (s) => { s.integrity = rec; });
        }
        break;
      default:
        return;
    }
    publish();
  }

  function startFile(at?: number, discontinuous = false): void {
    // Inside the click that wants sound: a suspended context is resumed here.
    const c = audio.audio();
    const buf = fileBuf;
    if (!c || !buf) return;
    lab.toFileSource();
    const target = at === undefined ? resumeAt : at;
    if (discontinuous || Math.abs(target - position()) > 0.05) bumpSession();
    dropSource();
    const from = Math.min(buf.duration, Math.max(0, Number.isFinite(target) ? target : 0));
    resumeAt = from;
    try {
      const analyser = audio.ensureAnalyser();
      const src = c.createBufferSource();
      src.buffer = buf;
      if (analyser) src.connect(analyser);
      else src.connect(c.destination);
      src.start(0, from);
      fileT0 = c.currentTime - from;
      store.update('clock', (s) => { s.audioTime = from; });
      audio.resetCapture();
      src.onended = () => {
        if (fileSrc !== src) return;
        fileSrc = null;
        resumeAt = 0;
        try {
          src.disconnect();
        } catch (err) {
          ctx.log.warn(err);
        }
        fileDone();
        session.ended(buf);
      };
      fileSrc = src;
      live.restart();
    } catch (err) {
      ctx.log.warn(err);
      fileSrc = null;
    }
    syncPlay();
    publish();
  }

  /** Pauses; the file button's next press resumes at the same position. */
  function stopFile(): void {
    if (!sounding()) return;
    resumeAt = position();
    const at = resumeAt;
    store.update('clock', (s) => { s.audioTime = at; });
    dropSource();
    fileDone();
  }

  function seek(t: number): void {
    if (!fileBuf) return;
    const to = Math.min(Math.max(0, fileBuf.duration - 0.05), Math.max(0, Number.isFinite(t) ? t : 0));
    startFile(to, true);
  }

  ctx.owner.adopt(session.follow(follow));

  const api = {
    startFile,
    stopFile,
    pause: stopFile,
    seek,
    position,
    playing: sounding,
    transportReadout,
    dropSource,
    fileDone,
    clearPicker,
    /** The buffer that is loaded, if any. */
    buffer: (): AudioBuffer | null => fileBuf,
  };

  // What the rest of the page reads and calls through the transport slot.
  ctx.hooks.install('transport', {
    fileLoaded: () => fileBuf !== null,
    fileHeard: () => live.heard(),
    fileSounding: sounding,
    fileIntegrity: () => (fileBuf ? session.integrity() : null),
    fileIntegPending: () => fileBuf !== null && session.integrityPending(),
    fileResumeAt: () => resumeAt,
    filePosition: () => (fileBuf ? position() : NaN),
    fileNotHeard: () => live.notHeard(),
    startFile: () => startFile(),
    stopFile,
    seek,
    analyseFile: (now: number) => live.analyse(now),
    transportReadout,
  });
  return api;
}

export type FileTransport = ReturnType<typeof createTransport>;
