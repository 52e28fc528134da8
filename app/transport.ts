// The file source: reading a picked or dropped file, decoding it,
// installing the decoded buffer, and playing it through the analyser with a
// pause-and-resume transport, a restart control and seeking. The track panel
// hears of every step through its hooks; the live analysis of the playing
// file (app/live.ts) runs from the render loop through `analyseFile`.
//
//   file ─► bytes ─► rateOf (header rate) ─► decodeAudioData ─► useBuffer
//   buffer source (from `at`) ─► analyser ─► speakers      (app/audio.ts)
//
// Every asynchronous step carries the load number it began with and gives
// up once a newer load has started.

import { cleanIntegrity, type Integrity } from '../binding/core';
import type { AppContext } from './context';
import type { Audio } from './audio';
import { HEADER_WINDOW, headerRate as readRate } from './header-rate';
import type { Lab } from './lab';
import type { LiveFile } from './live';
import { put } from '../base/text';

/**
 * A recording the desktop handed to the window (`ondaleum FILE`): known by
 * name at once, its bytes read when the load asks for them.
 */
export interface HandedFile {
  name: string;
  read(): Promise<File>;
}

export interface BufferInfo {
  label?: string;
  file?: File | null;
  /** The rate from the file's header, 0 when unknown. */
  nativeRate: number;
  /** True exactly when the header gave a rate (WAV and FLAC). */
  lossless: boolean;
  /** One step of the file's integer samples (2^-15 for 16-bit), 0 for float or unknown. */
  step?: number;
  demo?: boolean;
}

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

const ERR_NO_AUDIO = 'this platform has no audio engine';

/** A file refused for a reason the user can act on, worded as the command line words it. */
function refusal(reason: string): Error {
  return Object.assign(new Error(reason), { reason });
}

export function createTransport(ctx: AppContext, audio: Audio, lab: Lab, live: LiveFile) {
  const { S, store, core } = ctx;
  const track = () => ctx.hooks.use.track;
  const $ = (id: string) => document.getElementById(id);
  const picker = () => $('file') as HTMLInputElement | null;

  let decodeSeq = 0;
  let fileBuf: AudioBuffer | null = null;
  /** The loaded recording's name: its file name, else its label. */
  let recordingName = '';
  let fileInteg: Integrity | null = null;
  let integPending = false;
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

  /** The common tail after playback stops; the last analysis stays on screen. */
  function fileDone(): void {
    lab.syncPlay();
    store.update('file', () => {});
  }

  /** The file source is the current one: its integrity and a cleared analysis. */
  function showOnFileSource(): void {
    if (S.source !== 'file') return;
    const integ = fileInteg ?? cleanIntegrity();
    store.update('integrity', (s) => { s.integrity = integ; });
    lab.forgetSound();
  }

  function useBuffer(buf: AudioBuffer | null, label?: string, info?: BufferInfo, seq?: number): boolean {
    if (!buf) return false;
    if (seq === undefined) {
      seq = ++decodeSeq;
      clearPicker();
    }
    if (seq !== decodeSeq) return false;
    const text = label || 'Audio';
    dropSource();
    fileBuf = buf;
    fileInteg = null;
    resumeAt = 0;
    live.notHeard();
    bumpSession();
    setButton(true);
    // Saved files name the example as the track panel's saves do.
    recordingName = info?.file?.name || (info?.demo ? 'Example track' : text);
    put($('fname'), text);
    lab.syncPlay();
    // Set before the hook: the track analysis may deliver from inside it.
    integPending = true;
    const promised = track().decoded(buf, { ...(info ?? { nativeRate: 0, lossless: false }), label: text }) === true;
    if (!promised && integPending && fileBuf === buf) {
      integPending = false;
      fileInteg = core.integrityOf(buf);
    }
    showOnFileSource();
    store.update('file', () => {});
    return true;
  }

  function setIntegrity(integ: Integrity | null | undefined, buf?: AudioBuffer): boolean {
    if (!fileBuf || (buf !== undefined && buf !== fileBuf)) return false;
    integPending = false;
    fileInteg = integ && typeof integ === 'object' && 'level' in integ ? integ : core.integrityOf(fileBuf);
    if (S.source === 'file') {
      const rec = fileInteg;
      store.update('integrity', (s) => { s.integrity = rec; });
    }
    return true;
  }

  async function loadFile(given?: File | HandedFile | null): Promise<void> {
    const p = picker();
    const handed = given && !(given instanceof File) && typeof given.read === 'function' ? given : null;
    let file = given instanceof File ? given : handed ? null : p?.files?.[0] ?? null;
    if (!file && !handed) return; // the picker was cancelled: keep what is loaded
    if (p && (handed || p.files?.[0] !== file)) clearPicker();
    const seq = ++decodeSeq;
    const name = (file ?? handed)?.name || 'audio file';

    dropSource();
    fileBuf = null;
    fileInteg = null;
    resumeAt = 0;
    integPending = false;
    live.notHeard();
    bumpSession();
    setButton(false);
    put($('fname'), 'Decoding…');
    lab.syncPlay();
    if (S.source === 'file') {
      store.update('integrity', (s) => { s.integrity = cleanIntegrity(); });
      lab.forgetSound();
    }
    store.update('file', () => {});
    track().loading(name, file);

    let buf: AudioBuffer;
    let headerRate = 0;
    let step = 0;
    try {
      const c = audio.audio();
      if (!c) throw Object.assign(new Error(ERR_NO_AUDIO), { noAudio: true });
      if (!file && handed) file = await handed.read();
      if (!file) throw new Error('no file');
      // The header from the file's first bytes only: a ten-minute WAV is over
      // 100 MB, which the core's memory would have to hold (and keep) to read it.
      const head = core.fileHeader(await file.slice(0, HEADER_WINDOW).arrayBuffer(), file.size);
      headerRate = head.rate || await readRate(core, file);
      step = head.step;
      // The engine plays a truncated WAV as if it were whole; the command
      // line refuses it, and so does the window, with the same words.
      if (head.problem) throw refusal(head.problem);
      if (seq !== decodeSeq) return;
      try {
        buf = await c.decodeAudioData(await file.arrayBuffer());
      } catch {
        throw refusal(head.recognised ? 'the audio engine could not decode its samples' : 'not a recognised audio format');
      }
    } catch (err) {
      ctx.log.warn(err);
      if (seq !== decodeSeq) return; // a newer load owns the label and the hooks
      const reason = err && typeof err === 'object' ? (err as { reason?: unknown }).reason : undefined;
      put($('fname'), typeof reason === 'string' ? `Could not decode ${name}: ${reason}` : `Could not decode ${name}`);
      store.update('file', () => {});
      track().failed(name, err);
      return;
    }
    if (seq !== decodeSeq) return;
    const label = fileLabel(name, buf.duration, headerRate, buf.sampleRate);
    const lossless = headerRate > 0;
    useBuffer(buf, label, { file, nativeRate: headerRate, lossless, step }, seq);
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
        track().ended(buf);
      };
      fileSrc = src;
      live.restart();
    } catch (err) {
      ctx.log.warn(err);
      fileSrc = null;
    }
    lab.syncPlay();
    store.update('file', () => {});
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

  const api = {
    loadFile: (file?: File | HandedFile | null): void => { loadFile(file).catch(ctx.log.warn); },
    /** The number of the latest load (a file, a handed file or a buffer); it grows with each. */
    loadNumber: (): number => decodeSeq,
    useBuffer,
    setIntegrity,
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
    /** The loaded recording's name ('' without one). */
    label: (): string => (fileBuf ? recordingName : ''),
    /** The buffer that is loaded, if any. */
    buffer: (): AudioBuffer | null => fileBuf,
  };

  // What the rest of the page reads and calls through the transport slot.
  ctx.hooks.install('transport', {
    fileLoaded: () => fileBuf !== null,
    fileHeard: () => live.heard(),
    fileSounding: sounding,
    fileIntegrity: () => fileInteg,
    fileIntegPending: () => integPending,
    fileResumeAt: () => resumeAt,
    filePosition: () => (fileBuf ? position() : NaN),
    fileNotHeard: () => live.notHeard(),
    startFile: () => startFile(),
    stopFile,
    seek,
    loadFile: api.loadFile,
    analyseFile: (now: number) => live.analyse(now),
    transportReadout,
  });
  return api;
}

export type FileTransport = ReturnType<typeof createTransport>;
