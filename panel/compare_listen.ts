// A/B listening: one of the two recordings plays at a time, from a place on
// A's time axis (B's buffer is read at that place plus the offset), and
// switching keeps the place: the other starts where the one playing was.

export type Which = 'A' | 'B';

export interface ListenEnv {
  /** The audio engine, created or resumed inside the user's gesture; null without one. */
  context(): AudioContext | null;
  /** Called before either starts, so the lab's own playback does not sound beside it. */
  before(): void;
  warn(err: unknown): void;
}

export function createListening(env: ListenEnv, changed: () => void) {
  let buffers: Record<Which, AudioBuffer | null> = { A: null, B: null };
  let offset = 0;
  let which: Which = 'A';
  let source: AudioBufferSourceNode | null = null;
  let ctx: AudioContext | null = null;
  // While playing: the place on A's axis at context time `since`.
  let from = 0;
  let since = 0;
  let place = 0;

  const playing = (): boolean => source !== null;
  const position = (): number => (source && ctx ? from + (ctx.currentTime - since) : place);

  function stopSource(): void {
    const s = source;
    source = null;
    if (!s) return;
    s.onended = null;
    try {
      s.stop();
    } catch {
      // It had already ended.
    }
    s.disconnect();
  }

  function start(t: number): void {
    const buf = buffers[which];
    place = t;
    stopSource();
    ctx = env.context();
    if (!buf || !ctx) { changed(); return; }
    env.before();
    const at = which === 'A' ? t : t + offset; // the buffer's own time
    if (at >= buf.duration) { changed(); return; }
    const s = ctx.createBufferSource();
    s.buffer = buf;
    s.connect(ctx.destination);
    // Before the buffer's start the other recording already sounds: wait for it.
    const wait = Math.max(0, -at);
    s.start(ctx.currentTime + wait, Math.max(0, at));
    s.onended = () => {
      if (source !== s) return;
      place = position();
      source = null;
      s.disconnect();
      changed();
    };
    source = s;
    from = t;
    since = ctx.currentTime;
    changed();
  }

  return {
    /** The two recordings and B's offset (s): what plays from now on. */
    set(a: AudioBuffer | null, b: AudioBuffer | null, off: number): void {
      const wasPlaying = playing();
      const t = position();
      buffers = { A: a, B: b };
      offset = off;
      if (wasPlaying) start(t);
    },
    /** Plays the chosen recording from t seconds on A's axis. */
    playAt(t: number): void {
      try { start(t); } catch (err) { env.warn(err); stopSource(); changed(); }
    },
    /** Pauses, or plays on from where it paused. */
    toggle(): void {
      if (playing()) {
        place = position();
        stopSource();
        changed();
      } else {
        this.playAt(place);
      }
    },
    /** Switches to the other recording, at the same place, playing on if it was. */
    switchSide(): void {
      const t = position();
      const was = playing();
      which = which === 'A' ? 'B' : 'A';
      if (was) this.playAt(t);
      else { place = t; changed(); }
    },
    which: (): Which => which,
    playing,
    /** The place on A's axis, s. */
    position,
    /** Sets the place without playing (the chart's cursor). */
    seek(t: number): void {
      if (playing()) this.playAt(t);
      else { place = t; changed(); }
    },
    stop(): void {
      place = position();
      stopSource();
      changed();
    },
    reset(): void {
      stopSource();
      buffers = { A: null, B: null };
      which = 'A';
      place = 0;
    },
  };
}

export type Listening = ReturnType<typeof createListening>;
