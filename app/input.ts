// The live input source: an audio input stream (a microphone or any input
// device) measured by the same analyser and the same live analysis as a
// playing file, and never sent to the speakers.
//
//   input device ─► media stream source ─► analyser ─► speakers (muted while listening)
//
// Echo cancellation, noise suppression and automatic gain control are off, so
// what is measured is the sound itself. Nothing is recorded or kept: the
// analyser only ever holds its last transform.
//
// The stream is released the moment the source is left, the device goes
// away or the window is hidden; an answer that arrives after the user has
// already moved on is released unused.

import type { AppContext } from './context';
import type { Audio } from './audio';
import type { LiveFile } from './live';

export type InputState = 'idle' | 'asking' | 'listening';

/** Why the input stopped or could not start, as the page says it. */
export type InputFailure = 'refused' | 'no-device' | 'busy' | 'unsupported' | 'lost' | 'hidden';

const MESSAGES: Readonly<Record<InputFailure, string>> = Object.freeze({
  refused: 'Microphone access was refused. Choose Live input again to ask once more.',
  'no-device': 'No audio input device was found. Connect one and choose Live input again.',
  busy: 'The audio input device could not be opened. It may be in use by another program; choose Live input again to retry.',
  unsupported: 'Live input is not available in this window.',
  lost: 'The audio input device went away. Choose Live input again to listen.',
  hidden: 'Live input stopped while the window was hidden. Choose Live input again to listen.',
});

export function failureMessage(f: InputFailure): string {
  return MESSAGES[f];
}

/** The failure a rejected request for an input stream stands for, by the error's name. */
export function failureOf(err: unknown): InputFailure {
  const name = err && typeof err === 'object' && 'name' in err ? String((err as { name: unknown }).name) : '';
  switch (name) {
    case 'NotAllowedError':
    case 'SecurityError':
    case 'PermissionDeniedError':
      return 'refused';
    case 'NotFoundError':
    case 'DevicesNotFoundError':
    case 'OverconstrainedError':
      return 'no-device';
    case 'TypeError':
      return 'unsupported';
    default:
      return 'busy';
  }
}

/** The label beside the source control while the input is open. */
export function listeningText(deviceLabel: string): string {
  const label = deviceLabel.trim();
  return label ? `Listening · ${label}` : 'Listening to the input';
}

export const CONSTRAINTS: MediaStreamConstraints = Object.freeze({
  audio: { echoCancellation: false, noiseSuppression: false, autoGainControl: false },
  video: false,
});

interface InputPage {
  el(id: string): HTMLElement | null;
  media(): MediaDevices | null;
}

const documentPage: InputPage = {
  el: (id) => (typeof document === 'undefined' ? null : document.getElementById(id)),
  media: () => (typeof navigator !== 'undefined' && navigator.mediaDevices ? navigator.mediaDevices : null),
};

/** What the input tells the lab. */
export interface InputEvents {
  /** The input could not start or stopped on its own; the stream is already released. */
  lost(f: InputFailure): void;
  /** Listening started or stopped. */
  changed(): void;
}

/** The live input over one audio engine and one live analysis. */
export function createLiveInput(ctx: AppContext, audio: Audio, live: LiveFile, events: InputEvents, page: InputPage = documentPage) {
  let state: InputState = 'idle';
  let request = 0;
  let stream: MediaStream | null = null;
  let node: MediaStreamAudioSourceNode | null = null;
  let track: MediaStreamTrack | null = null;
  let t0 = 0;
  // False until the analyser's window holds only the input: until then it
  // still holds the previous source's last sound (the tones fade out over
  // their release).
  let primed = false;

  function note(text: string, kind: 'listening' | 'asking' | 'message' | ''): void {
    const el = page.el('liveNote');
    if (el) {
      el.textContent = text;
      el.hidden = text === '';
      el.dataset.kind = kind;
    }
  }

  function announce(text: string): void {
    const el = page.el('liveAnnouncement');
    if (el && el.textContent !== text) el.textContent = text;
  }

  /** Stops every track and detaches the graph; nothing else changes. */
  function release(): void {
    const s = stream;
    const n = node;
    stream = null;
    node = null;
    if (n) {
      try {
        n.disconnect();
      } catch (err) {
        ctx.log.warn(err);
      }
    }
    if (s) for (const t of s.getTracks()) t.stop();
    audio.muteOutput(false);
  }

  function fail(f: InputFailure): void {
    release();
    state = 'idle';
    const text = failureMessage(f);
    note(text, 'message');
    announce(text);
    events.lost(f);
    events.changed();
  }

  function onEnded(this: MediaStreamTrack): void {
    if (this === track && state === 'listening') fail('lost');
  }

  function onVisibility(): void {
    if (typeof document !== 'undefined' && document.visibilityState === 'hidden' && state !== 'idle') fail('hidden');
  }

  ctx.owner.listen(globalThis as unknown as EventTarget, 'pagehide', () => close());
  if (typeof document !== 'undefined') ctx.owner.listen(document, 'visibilitychange', onVisibility);

  /**
   * Asks for the input stream. Call it inside the user's choice, so the audio
   * context may start; the answer arrives later.
   */
  function open(): void {
    close();
    const seq = ++request;
    const c = audio.audio();
    const media = page.media();
    if (!c || !media || typeof media.getUserMedia !== 'function') {
      fail('unsupported');
      return;
    }
    state = 'asking';
    note('Waiting for the input device…', 'asking');
    media.getUserMedia(CONSTRAINTS).then((s) => {
      if (seq !== request) {
        // The user moved on while the platform was asking.
        for (const t of s.getTracks()) t.stop();
        return;
      }
      const a = audio.ensureAnalyser();
      const t = s.getAudioTracks()[0] ?? null;
      if (!a || !t) {
        for (const x of s.getTracks()) x.stop();
        fail(t ? 'unsupported' : 'no-device');
        return;
      }
      try {
        audio.muteOutput(true);
        const n = c.createMediaStreamSource(s);
        n.connect(a);
        stream = s;
        node = n;
      } catch (err) {
        ctx.log.warn(err);
        for (const x of s.getTracks()) x.stop();
        fail('busy');
        return;
      }
      track = t;
      t.addEventListener('ended', onEnded);
      t0 = c.currentTime;
      primed = false;
      state = 'listening';
      live.notHeard();
      live.restart();
      audio.resetCapture();
      const text = listeningText(t.label || '');
      note(text, 'listening');
      announce(`${text}. Nothing is recorded.`);
      events.changed();
    }, (err: unknown) => {
      if (seq !== request) return;
      ctx.log.warn(err);
      fail(failureOf(err));
    });
  }

  /** Releases the input at once; a pending request is dropped when it answers. */
  function close(): void {
    request += 1;
    const was = state;
    state = 'idle';
    release();
    if (was !== 'idle') {
      note('', '');
      announce('Live input off.');
    }
    if (was === 'listening') events.changed();
  }

  /** Clears a message left by an earlier failure. */
  function clearNote(): void {
    if (state === 'idle') note('', '');
  }

  return {
    open,
    close,
    clearNote,
    listening: (): boolean => state === 'listening',
    state: (): InputState => state,
    heard: (): boolean => state === 'listening' && live.heard(),
    /** Seconds since the input opened, the clock of time-driven views. */
    time: (): number => {
      const c = audio.context();
      return c && state === 'listening' ? Math.max(0, c.currentTime - t0) : 0;
    },
    analyse(now: number): void {
      const c = audio.context();
      if (!primed) {
        if (!c || c.currentTime - t0 < audio.settleSeconds()) return;
        audio.clearSmoothing();
        primed = true;
      }
      live.analyse(now);
    },
    /** For diagnostics: the last track's state and label. */
    track: (): { readyState: string; label: string } | null => (track ? { readyState: track.readyState, label: track.label } : null),
  };
}

export type LiveInput = ReturnType<typeof createLiveInput>;
