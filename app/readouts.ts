// Everything the application writes as text about the current sound and the
// current view: the "Sound insights" card (status, two verdict pills, score,
// meter and the seven readouts), the vibe card's context, the caption under
// the pattern, and mode and overlay selection with the "How this view works"
// panel. Text goes through `put`, so unchanged readouts cost nothing.
//
// The file source's private state (loaded, heard, integrity, resume point)
// belongs to the transport; it is read through its entry points
// ("fileLoaded", "fileHeard", "fileSounding", "fileIntegrity",
// "fileIntegPending", "fileResumeAt"), each of which may be absent.

import { call, provide, warn } from './log';
import { S, NOTE, INTERVALS, resetSymmetry } from './state';
import { RENDERERS, knownMode } from '../views/registry';
import type { View, MappingInfo } from '../views/contract';
import { DEFAULT_LIMITS, modeInfo, modeLabel } from './catalogue';
import type { HarmonyBand, Integrity } from '../binding/core';

/** What the readouts need from the numeric core. */
export interface ReadoutCore {
  harmonyBand(score: number): HarmonyBand;
  noteName(midi: number): string;
  pcOf(f: number, a4: number): number;
  readonly R_REF: number;
}

/** What the readouts need from the rest of the application. */
export interface ReadoutHost {
  core(): ReadoutCore | null;
  tonesSounding(): boolean;
  markOverlay(): void;
  requestStill(): void;
  /** The next symmetry check falls due 0.15 s from now. */
  symmetrySoon(): void;
}

// ---------------------------------------------------------------------------
// Small helpers shared by the application's text writers.

/** Writes text only when the element exists and its text differs. */
export function put(e: Element | null | undefined, text: string): void {
  if (e && e.textContent !== text) e.textContent = text;
}

/** Hides or shows an element; display is set too, so a card's own display cannot win. */
export function show(e: HTMLElement | null | undefined, on: boolean): void {
  if (!e) return;
  e.hidden = !on;
  e.style.display = on ? '' : 'none';
}

/** The value with that many decimals when finite, else an en dash. */
export function fx(v: number, decimals: number): string {
  return Number.isFinite(v) ? v.toFixed(decimals) : '–';
}

/** The current view, or none. */
export function rend(): View | undefined {
  return RENDERERS[S.mode];
}

// Whole numbers round halves upward, toward +∞, also for negative values.
const roundHalfUp = (v: number) => Math.floor(v + 0.5);
const clamp = (v: number, lo: number, hi: number) => (Number.isFinite(v) ? Math.min(hi, Math.max(lo, v)) : lo);

/** Icon and theme colour per integrity level; an unknown level is drawn like "Clean". */
export const INTEG: Readonly<Record<string, { icon: string; tone: string }>> = Object.freeze({
  Clean: { icon: '✓', tone: 'good' },
  'Minor issues': { icon: '!', tone: 'warn' },
  Distorted: { icon: '✕', tone: 'bad' },
});

// ---------------------------------------------------------------------------
// Pure text rules, exported for the page tests.

export interface InsightStatus { status: string; context: string; active: boolean }

export interface SoundSituation {
  source: string;
  active: boolean;
  fileLoaded: boolean;
  fileHeard: boolean;
}

export function insightStatusOf(s: SoundSituation): InsightStatus {
  if (s.active) return { status: 'Live', context: '', active: true };
  if (s.source === 'tones') {
    return { status: 'Interval preview', context: 'Calculated from the selected notes. Play tones to hear them.', active: false };
  }
  if (s.fileLoaded && s.fileHeard) return { status: 'Paused', context: 'Showing the last played moment.', active: false };
  if (s.fileLoaded) return { status: 'Ready', context: 'Press Play file to see live sound insights.', active: false };
  return { status: 'Waiting', context: 'Upload audio to see sound insights.', active: false };
}

/** The file source's own caption while nothing has been heard; null when the view speaks. */
export function fileCaption(s: { fileSounding: boolean; fileLoaded: boolean; resumeAt: number }): string {
  if (s.fileSounding) return 'Waiting for audio.';
  if (s.fileLoaded) return `Press ${s.resumeAt > 0 ? 'Resume' : 'Play file'} to start the visualization.`;
  return 'Upload audio to start the visualization.';
}

/** The "Beat rate" readout. */
export function beatText(hasRatio: boolean, beatHz: number, tones: boolean): string {
  if (!hasRatio) return '– (no simple ratio)';
  if (!Number.isFinite(beatHz)) return '–';
  if (beatHz < 0.005) return tones ? '0 Hz (exact)' : '≈ 0 Hz';
  return `${beatHz.toFixed(2)} Hz`;
}

export function ratioText(r: { p: number; q: number; th: number } | null): string {
  return r ? `${r.p} : ${r.q} · Tenney ${fx(r.th, 2)}` : 'none within ±20¢';
}

export function integText(integ: Integrity | null | undefined): string {
  if (!integ) return '–';
  const first = integ.flags && integ.flags[0];
  return first && first.text ? `${integ.level} · ${first.text}` : String(integ.level);
}

/** The "Interval" readout for the Interval Lab. */
export function toneIntervalText(c: Pick<ReadoutCore, 'noteName'>, rootMidi: number, intervalId: string, f1: number, f2: number): string {
  const iv = INTERVALS.find((i) => i.id === intervalId) ?? INTERVALS.find((i) => i.id === 'P5');
  if (!iv) return '–';
  const root = c.noteName(rootMidi);
  if (iv.semis === null) {
    const cents = 1200 * Math.log2(f2 / f1);
    return `${iv.name} · ${root} + ${Number.isFinite(cents) ? roundHalfUp(cents) : '–'}¢`;
  }
  return `${iv.name} · ${root}–${c.noteName(rootMidi + iv.semis)}`;
}

/** The "Interval" readout for a file: the pitch classes of the two strongest pitches. */
export function fileIntervalText(c: Pick<ReadoutCore, 'pcOf'>, f1: number, f2: number, a4: number): string {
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

let host: ReadoutHost | null = null;
let pills: { harmony: Pill; integrity: Pill } | null = null;
const $ = (id: string) => (typeof document === 'undefined' ? null : document.getElementById(id));

const fileFlag = (name: string) => call(name) === true;
const fileLoaded = () => fileFlag('fileLoaded');
const fileHeard = () => fileFlag('fileHeard');
const fileSounding = () => fileFlag('fileSounding');
const tonesSounding = () => !!host && host.tonesSounding();
const active = () => tonesSounding() || fileSounding();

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

/** Creates the two verdict pills, harmony first, in the pills row. */
export function createPills(): void {
  const row = $('pills');
  if (!row || pills) return;
  pills = { harmony: makePill(), integrity: makePill() };
  row.append(pills.harmony.root, pills.integrity.root);
}

function situation(): SoundSituation {
  return { source: S.source, active: active(), fileLoaded: fileLoaded(), fileHeard: fileHeard() };
}

/** The insight card's status and context line. */
export function insightReadout(): void {
  const st = insightStatusOf(situation());
  const status = $('insightStatus');
  put(status, st.status);
  if (status && status.dataset.active !== String(st.active)) status.dataset.active = String(st.active);
  const context = $('insightContext');
  put(context, st.context);
  show(context, !st.active);
}

/** Hands the current features and harmony context to the vibe card, when it is present. */
export function vibeReadout(): void {
  const c = host?.core();
  const rRef = c && c.R_REF > 0 ? c.R_REF : NaN;
  const features = S.audioFeatures;
  const tonesSilent = S.source === 'tones' && !tonesSounding();
  const measured = !!features && (features as { source?: unknown }).source === 'measured';
  const status = tonesSilent && measured ? 'Paused' : insightStatusOf(situation()).status;
  call('vibeUpdate', features, {
    harmony: { score: S.harmony, roughness: S.R / rRef },
    source: S.source,
    playing: active(),
    status,
  });
}

/** The symmetry readout and the analogue note under the card. */
export function symReadout(): void {
  const view = rend();
  if (view && view.symmetryApplicable === false) {
    put($('kvSym'), 'Not applicable');
    put($('symNote'), 'This view has no spatial symmetry classification.');
    return;
  }
  const sym = S.symmetry;
  put($('kvSym'), `${sym && sym.label ? sym.label : 'C1'} · corr ${fx(sym ? sym.corr : NaN, 2)}`);
  const analogues = call('analogues', sym);
  put($('symNote'), typeof analogues === 'string' ? analogues : '');
}

/** Every readout of the insight card. */
export function readouts(): void {
  call('transportReadout');
  insightReadout();
  vibeReadout();

  const c = host?.core() ?? null;
  const tones = S.source === 'tones';
  const live = tones || fileHeard();
  const fileInteg = call('fileIntegrity') as Integrity | null | undefined;
  const known = tones || !!(fileInteg && typeof fileInteg === 'object');
  const waiting = !known && fileFlag('fileIntegPending');

  const h = roundHalfUp(clamp(S.harmony, 0, 100));
  const band = c ? c.harmonyBand(h) : null;
  const r = S.ratio;

  if (live && band) setPill(pills?.harmony, band.icon, band.label, band.tone);
  else setPill(pills?.harmony, '○', 'Not heard yet', 'muted');

  if (known) {
    const level = String(S.integrity?.level ?? 'Clean');
    const style = INTEG[level] ?? INTEG.Clean;
    setPill(pills?.integrity, style.icon, level, style.tone);
  } else {
    setPill(pills?.integrity, '○', waiting ? 'Checking…' : 'No file yet', 'muted');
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
  if (live && c) {
    put($('kvInt'), tones ? toneIntervalText(c, S.rootMidi, S.intervalId, S.f1, S.f2) : fileIntervalText(c, S.f1, S.f2, S.a4));
  } else {
    put($('kvInt'), dash);
  }
  put($('kvRatio'), live ? ratioText(r) : dash);
  put($('kvHz'), live ? `${fx(S.f1, 2)} · ${fx(S.f2, 2)} Hz` : dash);
  put($('kvBeat'), live ? beatText(!!r, S.beatHz, tones) : dash);
  put($('kvRough'), live ? fx(S.R / (c && c.R_REF > 0 ? c.R_REF : NaN), 2) : dash);
  put($('kvInteg'), known ? integText(S.integrity) : waiting ? 'checking…' : dash);

  symReadout();
}

/** The caption under the pattern. */
export function setCaption(): void {
  const el = $('caption');
  if (S.source === 'file' && !fileHeard()) {
    put(el, fileCaption({ fileSounding: fileSounding(), fileLoaded: fileLoaded(), resumeAt: Number(call('fileResumeAt')) || 0 }));
    return;
  }
  const view = rend();
  let text = '';
  if (view && typeof view.caption === 'function') {
    try {
      const t = view.caption();
      text = typeof t === 'string' ? t : '';
    } catch (err) {
      warn(err);
    }
  }
  put(el, text);
}

// ---------------------------------------------------------------------------
// View and overlay selection.

/** The texts of "How this view works" and the purpose line for a mode. */
export function mappingFor(mode: string, view: View | undefined, menuLabel?: string) {
  const cat = modeInfo[mode] ?? {};
  const own: MappingInfo | undefined = view?.mappingInfo;
  const title = menuLabel ?? own?.title ?? cat.title ?? mode;
  return {
    title,
    purpose: view?.purpose ?? cat.purpose ?? '',
    mappingTitle: (own ? own.title : cat.title) || title,
    description: (own ? own.description : cat.description) ?? '',
    formula: (own ? own.formula : cat.formula) ?? '',
    limits: (own && own.limits) || cat.limits || DEFAULT_LIMITS,
  };
}

/** Makes `mode` (or its fallback) the current view and updates everything that describes it. */
export function selectMode(requested: string): void {
  const mode = knownMode(String(requested));
  if (mode !== S.mode) {
    const old = RENDERERS[S.mode];
    if (old && typeof old.onLeave === 'function') {
      try { old.onLeave(); } catch (err) { warn(err); }
    }
    S.mode = mode;
    const next = RENDERERS[mode];
    if (next && typeof next.onEnter === 'function') {
      try { next.onEnter(); } catch (err) { warn(err); }
    }
  }
  const view = RENDERERS[S.mode];
  const menu = $('visualizationMode') as HTMLSelectElement | null;
  if (menu && menu.value !== S.mode) menu.value = S.mode;
  const stage = $('visualizer');
  if (stage && stage.dataset.mode !== S.mode) stage.dataset.mode = S.mode;

  const option = menu ? Array.from(menu.options).find((o) => o.value === S.mode) : undefined;
  const m = mappingFor(S.mode, view, option?.textContent ?? modeLabel(S.mode));
  put($('modePurpose'), m.purpose);
  put($('mappingTitle'), m.mappingTitle);
  put($('mappingDescription'), m.description);
  put($('mappingFormula'), m.formula);
  put($('mappingLimits'), m.limits);
  const plate = $('plate');
  const label = `${m.title} visualization of the current sound`;
  if (plate && plate.getAttribute('aria-label') !== label) plate.setAttribute('aria-label', label);

  show($('geometryTools'), !(view && view.geometryApplicable === false));

  S.symmetry = resetSymmetry();
  symReadout();
  put($('badge'), view && typeof view.badge === 'string' ? view.badge : '');

  setCaption();
  host?.markOverlay();
  host?.symmetrySoon();
  host?.requestStill();
}

/** Makes a chip's overlay current and presses only that chip. */
export function selectOverlay(chip: Element | null | undefined): void {
  if (!chip) return;
  const value = chip.getAttribute('data-overlay');
  if (!value) return;
  S.overlay = value;
  const row = chip.parentElement;
  if (row) {
    for (const c of Array.from(row.querySelectorAll('[data-overlay]'))) {
      const pressed = String(c === chip);
      if (c.getAttribute('aria-pressed') !== pressed) c.setAttribute('aria-pressed', pressed);
    }
  }
  host?.markOverlay();
}

/**
 * Connects the readouts to the application and registers them as entry
 * points, so the engine's modules reach them by name.
 */
export function installReadouts(h: ReadoutHost): void {
  host = h;
  createPills();
  provide('readouts', readouts);
  provide('insightReadout', insightReadout);
  provide('vibeReadout', vibeReadout);
  provide('symReadout', symReadout);
  provide('setCaption', setCaption);
  provide('selectMode', selectMode as (...a: never[]) => unknown);
  provide('selectOverlay', selectOverlay as (...a: never[]) => unknown);
}
