// The comparison of two recordings in the window. Once A's analysis is
// shown, "Compare with another recording…" opens it in place of the track
// panel; B is picked or dropped there and goes through a second file
// session: decoded, checked and scanned exactly as A, with the same words
// for each step and failure, while A stays loaded. The comparison itself is
// the core's (binding/compare.ts), the same record `ondaleum compare`
// prints; this lays it out, lets the offset be changed, plays A and B and
// saves the record and the aligned table. Closing brings the track panel
// back as it was.

import { fileName, saveMessage, stemOf, type Saver } from '../base/save';
import { clamp, fx, put, show } from '../base/text';
import type { Owner } from '../base/owner';
import type { Comparer, ComparisonRecord, CompareSide } from '../binding/compare';
import type { TrackText } from '../binding/track_text';
import type { FileSession, HandedFile, SessionEvent } from '../session/file-session';
import { createCompareChart } from './compare_chart';
import { createListening, type ListenEnv } from './compare_listen';
import { renderSections, renderTable } from './compare_report';
import { STAGE, TEXT } from './controller';

export const COMPARE_TEXT = {
  open: 'Compare with another recording…',
  decoding: (name: string) => `Decoding ${name}…`,
  scanning: 'Analysing B…',
  notReady: 'A’s analysis must be shown before it can be compared.',
  noSide: 'This analysis cannot be compared: analyse the recording again.',
  offsetNote: (r: ComparisonRecord) => r.offset.adjusted
    ? `Set by hand; the offset found is ${fx(r.offset.seconds, 2)} s (${r.offset.confidenceText} confidence).`
    : r.offset.found
      ? `Found by lining up the two recordings’ loudness and pitch classes frame by frame: ${r.offset.confidenceText} confidence (${fx(r.offset.confidence, 2)}), to within ${fx(r.offset.step * 1000, 0)} ms.`
      : 'Too short to line up: compared from their starts.',
  listening: (which: string, where: string, playing: boolean) => `${playing ? 'Playing' : 'Paused at'} ${which} · ${where} on A’s clock`,
} as const;

export interface CompareEnv {
  el(id: string): HTMLElement | null;
  owner: Owner;
  text: TrackText;
  comparer: Comparer;
  saver: Saver;
  listen: ListenEnv;
  warn(err: unknown): void;
}

export function createComparePanel(env: CompareEnv, a: FileSession, b: FileSession) {
  const { el, owner, text, comparer } = env;
  const panel = el('cmpPanel');
  const track = el('trackPanel');
  const opener = el('trCompare') as HTMLButtonElement | null;
  const input = el('cmpFile') as HTMLInputElement | null;
  const offsetInput = el('cmpOffset') as HTMLInputElement | null;
  const playButton = el('cmpPlay') as HTMLButtonElement | null;
  const switchButton = el('cmpSwitch') as HTMLButtonElement | null;
  const saveStatus = el('cmpSaveStatus');

  let open = false;
  let sideA: CompareSide | null = null;
  let sideB: CompareSide | null = null;
  let record: { record: ComparisonRecord; text: string } | null = null;
  let bLoad = -1;  // B's load the panel waits for; −1 none

  const listening = createListening(env.listen, () => listened());
  const chart = createCompareChart(el('cmpChart') ?? document.createElement('figure'), owner, text, {
    playAt: (t) => listening.playAt(t),
    toggle: () => listening.toggle(),
  });

  const nameOf = (s: FileSession): string => s.name() || 'the recording';
  const clock = (t: number): string => (t < 0 ? `−${text.mmss(-t)}` : text.mmss(t));

  function status(message: string, progress: number | null | undefined): void {
    const busy = progress !== undefined;
    show(el('cmpBusy'), busy);
    put(el('cmpStage'), busy ? message : '');
    const p = el('cmpProg') as HTMLProgressElement | null;
    if (p && busy) {
      if (progress === null) p.removeAttribute('value');
      else p.value = clamp(progress, 0, 1);
    }
  }
  function error(message: string): void {
    const e = el('cmpError');
    put(e, message);
    show(e, message !== '');
  }

  function freeSides(): void {
    sideA?.free();
    sideB?.free();
    sideA = sideB = null;
  }

  function clearComparison(): void {
    listening.reset();
    freeSides();
    record = null;
    chart.reset();
    show(el('cmpOut'), false);
    put(saveStatus, '');
  }

  // A's analysis on screen decides whether there is anything to compare with.
  function syncOpener(): void {
    if (opener) opener.disabled = !(track?.dataset.state === 'ready' && a.result());
  }

  function render(): void {
    if (!record) return;
    const r = record.record;
    put(el('cmpSummary'), r.summary);
    put(el('cmpNames'), `A: ${nameOf(a)} · B: ${nameOf(b)}`);
    if (offsetInput && document.activeElement !== offsetInput) offsetInput.value = fx(r.offset.used, 2);
    put(el('cmpOffsetNote'), COMPARE_TEXT.offsetNote(r));
    const table = el('cmpTable');
    if (table instanceof HTMLTableElement) renderTable(table, r, [nameOf(a), nameOf(b)]);
    const sections = el('cmpSections');
    if (sections) renderSections(sections, r, text);
    chart.show(r);
    listening.set(a.buffer(), b.buffer(), r.offset.used);
    listened();
  }

  function compare(offset?: number): void {
    if (!sideA || !sideB) return;
    try {
      record = comparer.compare(sideA, sideB, offset);
    } catch (err) {
      env.warn(err);
      error(TEXT.stopped(err instanceof Error ? err.message : String(err)));
      return;
    }
    show(el('cmpOut'), true);
    render();
  }

  function compareWithB(): void {
    const ra = a.result(), rb = b.result();
    if (!ra || !rb) return;
    freeSides();
    sideA = comparer.side(ra.files.side);
    sideB = comparer.side(rb.files.side);
    if (!sideA || !sideB) {
      error(COMPARE_TEXT.noSide);
      freeSides();
      return;
    }
    compare();
  }

  function listened(): void {
    const which = listening.which();
    const other = which === 'A' ? 'B' : 'A';
    if (playButton) {
      playButton.textContent = listening.playing() ? 'Pause' : `Play ${which}`;
      playButton.setAttribute('aria-label', listening.playing() ? `Pause ${which}` : `Play ${which} from the cursor`);
    }
    if (switchButton) {
      switchButton.textContent = `Switch to ${other} (X)`;
      switchButton.setAttribute('aria-label', `Switch to ${other}, keeping the place`);
    }
    put(el('cmpListenPos'), record ? COMPARE_TEXT.listening(which, clock(listening.position()), listening.playing()) : '');
    if (listening.playing()) owner.frame(() => { if (listening.playing()) { chart.playhead(listening.position()); tick(); } });
  }
  // While playing, the place is shown about four times a second.
  let ticking = false;
  function tick(): void {
    if (ticking) return;
    ticking = true;
    owner.timeout(() => {
      ticking = false;
      if (!listening.playing()) return;
      put(el('cmpListenPos'), COMPARE_TEXT.listening(listening.which(), clock(listening.position()), true));
      chart.playhead(listening.position());
      tick();
    }, 250);
  }

  function onB(e: SessionEvent): void {
    switch (e.type) {
      case 'loading':
        bLoad = e.id;
        clearComparison();
        error('');
        status(COMPARE_TEXT.decoding(e.name), null);
        break;
      case 'decoded':
        clearComparison();
        error('');
        break;
      case 'failed':
        if (e.id !== bLoad) return;
        status('', undefined);
        error(e.kind === 'noAudio' ? TEXT.noWebAudio : TEXT.undecodable(e.name, e.reason));
        break;
      case 'refused':
        status('', undefined);
        error(e.why === 'long' ? TEXT.tooLong(text.mmss(e.duration, 'ceil')) : TEXT.noSamples);
        break;
      case 'redecoding':
        status(TEXT.redecoding(text.khz(e.rate)), null);
        break;
      case 'scanning':
        status(COMPARE_TEXT.scanning, 0);
        break;
      case 'progress':
        status(`${STAGE[e.stage]} (B)`, e.frac);
        break;
      case 'stopped':
        status('', undefined);
        error(TEXT.stopped(e.message));
        break;
      case 'result':
        status('', undefined);
        if (open) compareWithB();
        break;
      default:
        break;
    }
  }

  function pick(file: File | HandedFile | null | undefined): void {
    if (!file || !open) return;
    listening.stop();
    b.load(file);
  }

  function openPanel(): void {
    if (!a.result() || track?.dataset.state !== 'ready') {
      put(el('trSaveStatus'), COMPARE_TEXT.notReady);
      return;
    }
    open = true;
    error('');
    show(panel, true);
    show(track, false);
    put(el('cmpNames'), `A: ${nameOf(a)} · B: not chosen yet`);
    // A B already analysed in an earlier opening is compared again at once.
    if (b.result()) compareWithB();
    (el('cmp-h') as HTMLElement | null)?.focus();
  }

  function closePanel(): void {
    if (!open) return;
    open = false;
    clearComparison();
    status('', undefined);
    error('');
    const hadFocus = !!panel && panel.contains(document.activeElement);
    show(panel, false);
    show(track, true);
    if (hadFocus) opener?.focus();
  }

  if (opener) owner.listen(opener, 'click', openPanel);
  const closer = el('cmpClose');
  if (closer) owner.listen(closer, 'click', closePanel);
  const chooser = el('cmpChoose');
  if (chooser && input) owner.listen(chooser, 'click', () => input.click());
  if (input) {
    owner.listen(input, 'change', () => {
      pick(input.files?.[0]);
      input.value = '';
    });
  }
  if (panel) {
    owner.listen(panel, 'dragover', (e) => { if (open) e.preventDefault(); });
    owner.listen(panel, 'drop', (e) => {
      if (!open) return;
      e.preventDefault();
      pick((e as DragEvent).dataTransfer?.files?.[0]);
    });
    owner.listen(panel, 'keydown', (e) => {
      if ((e as KeyboardEvent).key === 'Escape' && open) closePanel();
    });
  }
  if (offsetInput) {
    owner.listen(offsetInput, 'change', () => {
      const v = Number(offsetInput.value);
      if (Number.isFinite(v)) compare(v);
      else if (record) offsetInput.value = fx(record.record.offset.used, 2);
    });
  }
  const found = el('cmpOffsetFound');
  if (found) owner.listen(found, 'click', () => compare());
  const zero = el('cmpOffsetZero');
  if (zero) owner.listen(zero, 'click', () => compare(0));
  if (playButton) owner.listen(playButton, 'click', () => {
    if (listening.playing()) listening.toggle();
    else listening.playAt(chart.cursor());
  });
  if (switchButton) owner.listen(switchButton, 'click', () => listening.switchSide());
  // X switches from anywhere while the comparison is open, except in a text field.
  owner.listen(document, 'keydown', (ev) => {
    const e = ev as KeyboardEvent;
    if (!open || !record || e.ctrlKey || e.metaKey || e.altKey || (e.key !== 'x' && e.key !== 'X')) return;
    const t = e.target as HTMLElement | null;
    if (t && (t.tagName === 'INPUT' || t.tagName === 'TEXTAREA' || t.tagName === 'SELECT' || t.isContentEditable)) return;
    e.preventDefault();
    listening.switchSide();
  });

  for (const [id, kind, ext, type] of [
    ['cmpSaveJson', 'comparison', 'json', 'application/json'],
    ['cmpSaveCsv', 'aligned values per second', 'csv', 'text/csv'],
  ] as const) {
    const button = el(id) as HTMLButtonElement | null;
    if (!button) continue;
    owner.listen(button, 'click', () => {
      if (!record || !sideA || !sideB || button.disabled) return;
      const body = ext === 'json' ? record.text : comparer.alignedCsv(sideA, sideB, record.record.offset.used);
      const name = fileName(`${stemOf(nameOf(a))} vs ${stemOf(nameOf(b))}`, kind, ext);
      button.disabled = true;
      put(saveStatus, 'Saving…');
      env.saver.save(new Blob([body], { type }), name)
        .then((o) => put(saveStatus, saveMessage(o)))
        .catch((err: unknown) => {
          env.warn(err);
          put(saveStatus, saveMessage({ state: 'failed', name, message: err instanceof Error ? err.message : String(err) }));
        })
        .finally(() => { button.disabled = false; });
    });
  }

  b.follow(onB);
  // A new recording A ends the comparison: it compared the old one.
  a.follow((e) => { if (e.type === 'decoded' || (e.type === 'loading' && !e.example)) closePanel(); });
  if (track) owner.observe(new MutationObserver(syncOpener)).observe(track, { attributes: true, attributeFilter: ['data-state'] });
  syncOpener();

  return {
    open: openPanel,
    close: closePanel,
    isOpen: () => open,
    /** A file the desktop hands over while the comparison is open is B; false when it is closed. */
    take: (handed: HandedFile): boolean => {
      if (!open) return false;
      pick(handed);
      return true;
    },
    /** For the diagnostics handle and tests. */
    record: (): ComparisonRecord | null => (record ? structuredClone(record.record) : null),
    listening: () => ({ which: listening.which(), playing: listening.playing(), position: listening.position() }),
    /** Loads a buffer made in the page as B (tests). */
    useBuffer: (buf: AudioBuffer, label: string): boolean => {
      if (!open) return false;
      b.useBuffer(buf, { label, nativeRate: buf.sampleRate, lossless: true });
      return b.buffer() === buf;
    },
    switchSide: () => listening.switchSide(),
    playAt: (t: number) => listening.playAt(t),
  };
}

export type ComparePanel = ReturnType<typeof createComparePanel>;
