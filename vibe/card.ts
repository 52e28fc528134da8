// The "Energy & feeling" card (`VIBE`): the interpretation of the current
// feature record (vibe/interpret.cpp, through the facade) shown with its
// evidence. It has no timers: it changes only when the application's
// readouts call `update`, and it writes a text only when it differs. Every
// element is optional, so the card works on a page that lacks some.

import type { AudioFeatures, Interpretation, HarmonyArg } from '../binding/vibe';
import { clamp, put, roundHalfUp } from '../base/text';

/** What the card says beside the features: the harmony score and the source's state. */
export interface VibeContext {
  harmony: { score: number; roughness: number };
  source: string;
  playing: boolean;
  status: string;
}

export interface VibeCardDeps {
  interpret(features: AudioFeatures | null | undefined, harmony?: HarmonyArg): Interpretation;
  /** The element of an id, or none. */
  el(id: string): HTMLElement | null;
}

/** The signal level as the evidence list shows it. */
function rmsText(f: AudioFeatures | null, ready: boolean, estimated: boolean): string {
  if (!f || !ready) return '–';
  const db = f.rmsDb;
  if (db === -Infinity) return '−∞ dBFS';
  if (typeof db === 'number' && Number.isFinite(db)) return `${db.toFixed(1)} dBFS${estimated ? ' est.' : ''}`;
  return 'Unavailable';
}

export function createVibeCard(deps: VibeCardDeps) {
  const { el } = deps;
  let last: Interpretation = deps.interpret(null);

  function show(v: Interpretation, f: AudioFeatures | null, context: Partial<VibeContext>): void {
    const ready = v.available;
    const estimated = !!f && f.source === 'analytic';
    const band = v.silent ? 'silence' : !ready ? 'waiting' : v.score < 35 ? 'low' : v.score >= 65 ? 'high' : 'balanced';
    const card = el('vibeCard');
    if (card && card.dataset.vibe !== band) card.dataset.vibe = band;
    put(el('vibeLabel'), v.label);
    put(el('vibeScore'), ready ? String(v.score) : '–');
    const meter = el('vibeMeter');
    if (meter) {
      const value = String(ready ? v.score : 0);
      const bar = meter.querySelector<HTMLElement>('.meter-bar');
      if (bar && bar.style.width !== `${value}%`) bar.style.width = `${value}%`;
      if (meter.getAttribute('aria-valuenow') !== value) meter.setAttribute('aria-valuenow', value);
      if (meter.getAttribute('aria-valuetext') !== v.label) meter.setAttribute('aria-valuetext', v.label);
      if (meter.title !== v.calibration) meter.title = v.calibration;
    }
    put(el('vibeEmotions'), v.emotions.length
      ? v.emotions.join(' · ')
      : v.silent ? 'No mood estimate during silence' : 'Possible feelings appear after analysis');
    put(el('vibeReason'), v.reason);
    put(el('vibeCalibration'), v.calibration);
    put(el('vibeRms'), rmsText(f, ready, estimated));
    const finite = (x: unknown): x is number => typeof x === 'number' && Number.isFinite(x);
    put(el('vibeCentroid'), ready && f && finite(f.centroidHz) ? `${roundHalfUp(f.centroidHz)} Hz` : '–');
    put(el('vibeBass'), ready && f && finite(f.bassPercent) ? `${roundHalfUp(clamp(f.bassPercent, 0, 100))}\u00a0%` : '–');
    put(el('vibeFlux'), ready && f && finite(f.flux) ? `${(100 * clamp(f.flux, 0, 1)).toFixed(1)}\u00a0%` : '–');
    const state = context.status
      ? context.status
      : context.playing ? 'Live' : estimated ? 'Tone preview' : ready ? 'Paused' : 'Waiting';
    const basis = estimated
      ? 'Estimated partial reference'
      : ready ? (f && f.levelMeasured === false ? 'Spectrum only' : 'Waveform + spectrum') : 'No active measurement';
    put(el('vibeContext'), `${state} · ${basis}`);
  }

  return {
    /** Interprets the record, shows it and returns the interpretation. */
    update(features: AudioFeatures | null | undefined, context?: Partial<VibeContext> | null): Interpretation {
      const f = features ?? null;
      const ctx = context ?? {};
      last = deps.interpret(f, ctx.harmony);
      show(last, f, ctx);
      return last;
    },
    /** The interpretation shown last. */
    current: (): Interpretation => last,
  };
}
