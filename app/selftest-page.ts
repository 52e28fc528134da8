// The self-test on the main page: the runner over the real transport,
// audio engine and track panel, and its non-modal dialog, so the lab stays
// usable beside it. The guide links here with #self-test, which opens it.

import { bindSelfTest } from '../binding/selftest';
import type { Track } from './track';
import type { AppContext } from './context';
import type { Audio } from './audio';
import type { Lab } from './lab';
import type { FileTransport } from './transport';
import type { FileSession } from '../session/file-session';
import { createSelfTestRunner, fileRateFor, type CaseResult, type RunOptions, type RunOutcome } from './selftest';
import { khzText } from './transport';
import { put } from '../base/text';
import { syncRadios } from './controls';

export const SELF_TEST_HASH = '#self-test';

export function createPageSelfTest(ctx: AppContext, audio: Audio, lab: Lab, transport: FileTransport, session: FileSession,
  track: Track) {
  const core = bindSelfTest(ctx.wasm);
  const runner = createSelfTestRunner({
    S: ctx.S,
    core,
    audio: () => {
      const c = audio.audio();
      if (c) audio.ensureAnalyser();
      return c;
    },
    binHz: () => audio.binHz(),
    loadFile: (f) => session.load(f),
    fileName: () => session.name(),
    loaded: () => {
      const buf = session.buffer();
      const info = session.info();
      return buf && info ? { buf, info } : null;
    },
    useBuffer: (buf, label, info) => { session.useBuffer(buf, { ...info, label }); },
    startFile: () => transport.startFile(),
    seek: (t) => transport.seek(t),
    stopFile: () => transport.stopFile(),
    position: () => transport.position(),
    heard: () => ctx.hooks.use.transport.fileHeard(),
    scanState: () => track.panel.state(),
    scanResult: () => track.panel.result(),
    setSource: (s) => {
      lab.setSource(s);
      syncRadios(ctx);
    },
    sleep: (ms) => new Promise((r) => setTimeout(r, ms)),
  });
  let last: RunOutcome | null = null;
  const $ = (id: string) => document.getElementById(id);

  function rates(contextRate: number): string {
    if (!(contextRate > 0)) return 'Sample rates appear once the audio engine runs.';
    // A context created without a rate runs at the output device's own rate.
    return `Sound device and audio context: ${khzText(contextRate)} kHz · test files: ` +
      `${khzText(fileRateFor(contextRate))} kHz, resampled on decoding`;
  }

  function cell(row: HTMLTableRowElement, text: string, cls?: string): void {
    const td = document.createElement('td');
    td.textContent = text;
    if (cls) td.className = cls;
    row.append(td);
  }

  function addCase(c: CaseResult): void {
    const body = $('selfTestRows');
    if (!body) return;
    c.rows.forEach((r, j) => {
      const tr = document.createElement('tr');
      tr.dataset.pass = String(r.pass);
      if (j === 0) {
        const th = document.createElement('th');
        th.scope = 'rowgroup';
        th.rowSpan = c.rows.length;
        th.textContent = c.name;
        tr.append(th);
      }
      cell(tr, r.quantity);
      cell(tr, r.expected);
      cell(tr, r.measured);
      cell(tr, r.tolerance);
      cell(tr, r.pass ? 'Pass' : 'Fail', r.pass ? 'st-pass' : 'st-fail');
      body.append(tr);
    });
  }

  function busy(on: boolean): void {
    const start = $('selfTestStart') as HTMLButtonElement | null;
    const cancel = $('selfTestCancel') as HTMLButtonElement | null;
    // The button that is disabled hands its focus to the one enabled in its
    // place, so a keyboard user is not dropped to the top of the page.
    const from = on ? start : cancel;
    const to = on ? cancel : start;
    const handOver = !!from && document.activeElement === from;
    if (start) start.disabled = on;
    if (cancel) cancel.disabled = !on;
    if (handOver) to?.focus();
    $('selfTestDialog')?.setAttribute('aria-busy', String(on));
  }

  /** Runs inside the click that wants sound: the audio context is resumed there. */
  async function run(o: RunOptions = {}): Promise<RunOutcome> {
    const body = $('selfTestRows');
    if (body) body.replaceChildren();
    put($('selfTestSummary'), '');
    put($('selfTestRestored'), '');
    busy(true);
    const started = runner.run({ ...o, onCase: addCase, onStatus: (t) => put($('selfTestStatus'), t) });
    put($('selfTestRates'), rates(audio.context()?.sampleRate ?? 0));
    const out = await started;
    last = out;
    busy(false);
    put($('selfTestStatus'), out.finished ? 'Finished.' : '');
    put($('selfTestSummary'), out.summary);
    put($('selfTestRestored'), out.restored);
    return out;
  }

  // Where focus goes back to when the dialog closes.
  let opener: HTMLElement | null = null;

  function open(): void {
    const d = $('selfTestDialog') as HTMLDialogElement | null;
    if (!d || d.open) return;
    const from = document.activeElement;
    opener = from instanceof HTMLElement && from !== document.body ? from : $('selfTestLink');
    put($('selfTestRates'), rates(audio.context()?.sampleRate ?? 0));
    d.show();
    ($('selfTestStart') as HTMLButtonElement | null)?.focus();
  }

  function connect(): void {
    const { owner } = ctx;
    const onHash = (): void => { if (location.hash === SELF_TEST_HASH) open(); };
    owner.listen(window, 'hashchange', onHash);
    const link = $('selfTestLink');
    if (link) owner.listen(link, 'click', (e) => { e.preventDefault(); open(); });
    const start = $('selfTestStart');
    if (start) owner.listen(start, 'click', () => { run().catch(ctx.log.warn); });
    const cancel = $('selfTestCancel');
    if (cancel) owner.listen(cancel, 'click', () => runner.cancel());
    const dialog = $('selfTestDialog') as HTMLDialogElement | null;
    const shut = (): void => {
      runner.cancel();
      dialog?.close();
    };
    const close = $('selfTestClose');
    if (close) owner.listen(close, 'click', shut);
    if (dialog) {
      // The platform closes only modal dialogs on Escape; this one is not modal.
      owner.listen(dialog, 'keydown', (e: KeyboardEvent) => {
        if (e.key !== 'Escape' || e.altKey || e.ctrlKey || e.metaKey || e.shiftKey) return;
        e.preventDefault();
        shut();
      });
      owner.listen(dialog, 'close', () => {
        const back = opener?.isConnected ? opener : $('selfTestLink');
        opener = null;
        back?.focus();
      });
    }
    busy(false);
    onHash();
  }

  return {
    connect,
    /** For the diagnostics handle. */
    diagnostics: Object.freeze({
      run: (o: Pick<RunOptions, 'only' | 'shiftCents'> = {}) => run({ only: o.only, shiftCents: o.shiftCents }),
      cancel: () => runner.cancel(),
      running: () => runner.running(),
      last: () => (last ? structuredClone(last) : null),
      open,
    }),
  };
}

export type PageSelfTest = ReturnType<typeof createPageSelfTest>;
