// Everything the application writes as text about the current sound: the
// "Sound insights" card (status, two verdict pills, score, meter and the
// seven readouts), the vibe card's context and the caption under the
// pattern. Text goes through `put`, so unchanged readouts cost nothing.
//
// The file source's private state (loaded, heard, integrity, resume point)
// belongs to the transport and is read through its slot, which does nothing
// until the transport is installed.

import type { HarmonyBand, Integrity } from '../binding/core';
import type { View } from '../views/contract';
import type { AppContext } from './context';
import { scaleDegreeOf, type Tables } from '../base/state';
import { clamp, fx, put, roundHalfUp, show } from '../base/text';

/** What the readouts need from the numeric core. */
export interface ReadoutCore {
  harmonyBand(score: number): HarmonyBand;
  noteName(midi: number): string;
  pcOf(f: number, a4: number): number;
  readonly R_REF: number;
}

/** Icon and theme colour per integrity level; an unknown level is drawn like "Clean". */
const INTEG: Readonly<Record<string, { icon: string; tone: string }>> = Object.freeze({
  Clean: { icon: '✓', tone: 'good' },
  'Minor issues': { icon: '!', tone: 'warn' },
  Distorted: { icon: '✕', tone: 'bad' },
});

// ---------------------------------------------------------------------------
// Pure text rules.

interface InsightStatus { status: string; context: string; active: boolean }

interface SoundSituation {
  source: string;
  active: boolean;
  fileLoaded: boolean;
  fileHeard: boolean;
}

function insightStatusOf(s: SoundSituation): InsightStatus {
  if (s.active) return { status: 'Live', context: '', active: true };
  if (s.source === 'live') return { status: 'Waiting', context: 'Waiting for the input device.', active: false };
  if (s.source === 'tones') {
    return { status: 'Interval preview', context: 'Calculated from the selected notes. Play tones to hear them.', active: false };
  }
  if (s.fileLoaded && s.fileHeard) return { status: 'Paused', context: 'Showing the last played moment.', active: false };
  if (s.fileLoaded) return { status: 'Ready', context: 'Press Play file to see live sound insights.', active: false };
  return { status: 'Waiting', context: 'Upload audio to see sound insights.', active: false };
}

/** The file source's own caption while nothing has been heard; null when the view speaks. */
function fileCaption(s: { fileSounding: boolean; fileLoaded: boolean; resumeAt: number }): string {
  if (s.fileSounding) return 'Waiting for audio.';
  if (s.fileLoaded) return `Press ${s.resumeAt > 0 ? 'Resume' : 'Play file'} to start the visualization.`;
  return 'Upload audio to start the visualization.';
}

/** The "Beat rate" readout. */
function beatText(hasRatio: boolean, beatHz: number, tones: boolean): string {
  if (!hasRatio) return '– (no simple ratio)';
  if (!Number.isFinite(beatHz)) return '–';
  if (beatHz < 0.005) return tones ? '0 Hz (exact)' : '≈ 0 Hz';
  return `${beatHz.toFixed(2)} Hz`;
}

function ratioText(r: { p: number; q: number; th: number } | null): string {
  return r ? `${r.p} : ${r.q} · Tenney ${fx(r.th, 2)}` : 'none within ±20¢';
}

function integText(integ: Integrity | null | undefined): string {
  if (!integ) return '–';
  const first = integ.flags && integ.flags[0];
  return first && first.text ? `${integ.level} · ${first.text}` : String(integ.level);
}

/** The "Interval" readout for the Interval Lab. */
function toneIntervalText(
  c: Pick<ReadoutCore, 'noteName'>, tables: Pick<Tables, 'INTERVALS'>, rootMidi: number, intervalId: string, f1: number, f2: number,
): string {
  const iv = tables.INTERVALS.find((i) => i.id === intervalId) ?? tables.INTERVALS.find((i) => i.id === 'P5');
  if (!iv) return '–';
  const root = c.noteName(rootMidi);
  if (iv.semis === null) {
    const cents = 1200 * Math.log2(f2 / f1);
    return `${iv.name} · ${root} + ${Number.isFinite(cents) ? roundHalfUp(cents) : '–'}¢`;
  }
  return `${iv.name} · ${root}–${c.noteName(rootMidi + iv.semis)}`;
}

/** The "Interval" readout for a file: the pitch classes of the two strongest pitches. */
function fileIntervalText(c: Pick<ReadoutCore, 'pcOf'>, NOTE: readonly string[], f1: number, f2: number, a4: number): string {
  const name = (f: number) => {
    const pc = c.pcOf(f, a4);
    return Number.isInteger(pc) && pc >= 0 && pc < 12 ? NOTE[pc] : undefined;
  };
  const a = name(f1);
  const b = name(f2);
  if (!a || !b) return '–';
  return a === b ? `strongest pitch ${a}` : `strongest pitches ${a}–${b}`;
}

// ---------------------------------------------------------------------------
// The page side.

interface Pill { root: HTMLElement; icon: HTMLElement; text: HTMLElement }

function makePill(): Pill {
  const root = document.createElement('span');
  root.className = 'pill';
  const icon = document.createElement('span');
  icon.className = 'pill-icon';
  icon.setAttribute('aria-hidden', 'true');
  const text = document.createElement('span');
  root.append(icon, text);
  return { root, icon, text };
}

function setPill(p: Pill | undefined, icon: string, text: string, tone: string): void {
  if (!p) return;
  put(p.icon, icon);
  put(p.text, text);
  const v = `var(--${tone})`;
  if (p.root.style.getPropertyValue('--tone') !== v) p.root.style.setProperty('--tone', v);
}

/** The readouts of one context; `tonesSounding` comes from the audio engine. */
export function createReadouts(ctx: AppContext, tonesSounding: () => boolean) {
  const { S, core: c, tables } = ctx;
  const transport = () => ctx.hooks.use.transport;
  const input = () => ctx.hooks.use.input;
  const $ = (id: string) => (typeof document === 'undefined' ? null : document.getElementById(id));
  let pills: { harmony: Pill; integrity: Pill } | null = null;

  const active = () => tonesSounding() || transport().fileSounding() || input().listening();
  const view = (): View | undefined => ctx.views[S.mode];

  /** Creates the two verdict pills, harmony first, in the pills row. */
  function createPills(): void {
    const row = $('pills');
    if (!row || pills) return;
    pills = { harmony: makePill(), integrity: makePill() };
    row.append(pills.harmony.root, pills.integrity.root);
  }

  function situation(): SoundSituation {
    const t = transport();
    return { source: S.source, active: active(), fileLoaded: t.fileLoaded(), fileHeard: t.fileHeard() };
  }

  /** The insight card's status and context line. */
  function insightReadout(): void {
    const st = insightStatusOf(situation());
    const status = $('insightStatus');
    put(status, st.status);
    if (status && status.dataset.active !== String(st.active)) status.dataset.active = String(st.active);
    const context = $('insightContext');
    put(context, st.context);
    show(context, !st.active);
  }

  /** Hands the current features and harmony context to the vibe card, when it is present. */
  function vibeReadout(): void {
    const rRef = c.R_REF > 0 ? c.R_REF : NaN;
    const features = S.audioFeatures;
    const tonesSilent = S.source === 'tones' && !tonesSounding();
    const measured = !!features && (features as { source?: unknown }).source === 'measured';
    const status = tonesSilent && measured ? 'Paused' : insightStatusOf(situation()).status;
    ctx.hooks.use.vibeCard.vibeUpdate(features, {
      harmony: { score: S.harmony, roughness: S.R / rRef },
      source: S.source,
      playing: active(),
      status,
    });
  }

  /** The symmetry readout and the analogue note under the card. */
  function symReadout(): void {
    const v = view();
    if (v && v.symmetryApplicable === false) {
      put($('kvSym'), 'Not applicable');
      put($('symNote'), 'This view has no spatial symmetry classification.');
      return;
    }
    const sym = S.symmetry;
    put($('kvSym'), `${sym && sym.label ? sym.label : 'C1'} · corr ${fx(sym ? sym.corr : NaN, 2)}`);
    const analogues = ctx.hooks.use.overlays.analogues(sym);
    put($('symNote'), typeof analogues === 'string' ? analogues : '');
  }

  /** Every readout of the insight card. */
  function readouts(): void {
    const t = transport();
    t.transportReadout();
    insightReadout();
    vibeReadout();

    const tones = S.source === 'tones';
    const liveInput = S.source === 'live';
    const live = tones || (liveInput ? input().heard() : t.fileHeard());
    const fileInteg = t.fileIntegrity();
    // The live input is never checked for integrity: there is no file to scan.
    const known = tones || (!liveInput && !!(fileInteg && typeof fileInteg === 'object'));
    const waiting = !known && t.fileIntegPending();

    const h = roundHalfUp(clamp(S.harmony, 0, 100));
    const band = c.harmonyBand(h);
    const r = S.ratio;

    if (live && band) setPill(pills?.harmony, band.icon, band.label, band.tone);
    else setPill(pills?.harmony, '○', 'Not heard yet', 'muted');

    if (known) {
      const level = String(S.integrity?.level ?? 'Clean');
      const style = INTEG[level] ?? INTEG.Clean;
      setPill(pills?.integrity, style.icon, level, style.tone);
    } else {
      setPill(pills?.integrity, '○', liveInput ? 'Not checked' : waiting ? 'Checking…' : 'No file yet', 'muted');
    }

    put($('score'), live ? String(h) : '–');
    const meter = $('meter');
    if (meter) {
      const tone = `var(--${live && band ? band.tone : 'muted'})`;
      if (meter.style.getPropertyValue('--tone') !== tone) meter.style.setProperty('--tone', tone);
      const bar = meter.querySelector<HTMLElement>('.meter-bar');
      const width = `${live ? h : 0}%`;
      if (bar && bar.style.width !== width) bar.style.width = width;
      const now = String(live ? h : 0);
      if (meter.getAttribute('aria-valuenow') !== now) meter.setAttribute('aria-valuenow', now);
      const text = live && band ? `${h} of 100, ${band.label}` : 'No sound analysed yet';
      if (meter.getAttribute('aria-valuetext') !== text) meter.setAttribute('aria-valuetext', text);
    }

    const dash = '–';
    const degree = tones ? scaleDegreeOf(S) : null;
    if (live) {
      put($('kvInt'), degree
        ? `Degree ${degree.degree} · ${c.noteName(S.rootMidi)} + ${degree.cents.toFixed(1)}¢`
        : tones
        ? toneIntervalText(c, tables, S.rootMidi, S.intervalId, S.f1, S.f2)
        : fileIntervalText(c, tables.NOTE, S.f1, S.f2, S.a4));
    } else {
      put($('kvInt'), dash);
    }
    put($('kvRatio'), live ? ratioText(r) : dash);
    put($('kvHz'), live ? `${fx(S.f1, 2)} · ${fx(S.f2, 2)} Hz` : dash);
    put($('kvBeat'), live ? beatText(!!r, S.beatHz, tones) : dash);
    put($('kvRough'), live ? fx(S.R / (c.R_REF > 0 ? c.R_REF : NaN), 2) : dash);
    put($('kvInteg'), known ? integText(S.integrity) : waiting ? 'checking…' : dash);

    symReadout();
  }

  /** The caption under the pattern. */
  function setCaption(): void {
    const el = $('caption');
    const t = transport();
    if (S.source === 'live' && !input().heard()) {
      put(el, input().listening() ? 'Listening… play or sing something.' : 'Waiting for the input device.');
      return;
    }
    if (S.source === 'file' && !t.fileHeard()) {
      put(el, fileCaption({ fileSounding: t.fileSounding(), fileLoaded: t.fileLoaded(), resumeAt: Number(t.fileResumeAt()) || 0 }));
      return;
    }
    const v = view();
    let text = '';
    if (v && typeof v.caption === 'function') {
      const got = ctx.log.guard(() => v.caption!());
      text = typeof got === 'string' ? got : '';
    }
    put(el, text);
  }

  return { createPills, insightReadout, vibeReadout, symReadout, readouts, setCaption };
}

export type Readouts = ReturnType<typeof createReadouts>;
