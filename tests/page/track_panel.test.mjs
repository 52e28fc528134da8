// The file session and the track panel's controller following it, with a
// fake page, a fake scan run and a fake transport: what each state shows, the
// ten-minute limit, the integrity hand-over and its backstop, newer loads
// winning over older scans, the fresh decode at the file's own rate, the
// example track's flow, and two sessions side by side.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import { join } from 'node:path';

const build = process.env.ONDALEUM_BUILD;
if (!build) throw new Error('set ONDALEUM_BUILD to the build folder');
const { createTrackPanel, createFileSession, TEXT, INTEGRITY_BACKSTOP_MS } = await import(join(build, 'node/panel.mjs'));
const { loadCore, bindTrackText } = await import(join(build, 'node/core.mjs'));
const text = bindTrackText(await loadCore(await readFile(join(build, 'page/core.wasm'))));

function fakeElement(id) {
  const attrs = {};
  return {
    id, hidden: false, disabled: false, open: false, value: 0, textContent: '', dataset: {}, style: {}, listeners: {},
    setAttribute(k, v) { attrs[k] = String(v); },
    getAttribute(k) { return k in attrs ? attrs[k] : null; },
    removeAttribute(k) { delete attrs[k]; if (k === 'value') this.value = null; },
    querySelector() { return null; },
    focus() {},
  };
}

const IDS = ['trackPanel', 'trBusy', 'trProg', 'trStage', 'timelineEmpty', 'trOut', 'trLink', 'expandAnalysis',
  'analysis', 'trackInsight', 'trName', 'analysisDialog', 'trDemo', 'tr-h'];

const buffer = (seconds, rate = 48000, channels = 2) => ({
  length: Math.round(seconds * rate), duration: Math.round(seconds * rate) / rate, sampleRate: rate, numberOfChannels: channels,
});

function setup({ audio = { sampleRate: 48000 } } = {}) {
  const els = Object.fromEntries(IDS.map((id) => [id, fakeElement(id)]));
  const runs = [];
  const timers = new Map();
  let nextTimer = 1;
  const calls = [];
  const shown = [];
  const demos = [];
  const redecodes = [];
  const sessionEnv = {
    decoder: () => audio,
    header: async () => ({ rate: 0, step: 0, problem: '', recognised: true }),
    headerRate: async () => 0,
    decode: async (c, file) => c.decodeAudioData(await file.arrayBuffer()),
    run(req, chansOf, onMsg, onPath) {
      const r = { req, chansOf, onMsg, onPath, cancelled: false, cancel() { this.cancelled = true; } };
      runs.push(r);
      onPath('worker');
      return r;
    },
    scan: { N: 8192, rows: 256, fmin: 40, fmax: 9000, envBins: 4096 },
    cap: 600,
    a4: () => 432,
    redecode: (file, rate) => new Promise((resolve, reject) => redecodes.push({ file, rate, resolve, reject })),
    demoBuffer: (rate) => new Promise((resolve, reject) => demos.push({ rate, resolve, reject })),
    copyChannels: async () => [new Float32Array(4)],
    // The page's own check of a buffer the scan does not vouch for.
    integrityOf: (buf) => { calls.push(['setIntegrity', null, buf]); return new Promise(() => {}); },
    label: (name) => name,
    exampleLabel: (rate) => TEXT.demoLabel(text.khz(rate)),
    setTimer: (cb, ms) => { const id = nextTimer++; timers.set(id, { cb, ms }); return id; },
    clearTimer: (id) => timers.delete(id),
    warn: () => {},
    now: () => 0,
  };
  const session = createFileSession(sessionEnv);
  // The transport's part: what it installs, the integrity it is handed, where it plays from.
  session.follow((e) => {
    if (e.type === 'decoded') calls.push(['useBuffer', e.info.label, e.info]);
    if (e.type === 'decoded' && e.info.demo) calls.push(['seek', 0]);
    if (e.type === 'integrity') calls.push(['setIntegrity', e.integ, e.buffer]);
  });
  const env = {
    ctx: {},
    text,
    el: (id) => els[id] ?? null,
    frame: (cb) => cb(),
    warn: () => {},
    listen: (target, type, fn) => { (target.listeners[type] ??= []).push(fn); },
  };
  const playback = { seek: (t) => calls.push(['seek', t]), position: () => 0, playing: () => false, pause() {}, startFile() {} };
  const part = (name) => ({
    show: (r) => shown.push([name, r]), reset() {}, playstate() {}, ended() {}, redraw() {}, seekPlay() {}, markSection() {},
  });
  const panel = createTrackPanel(env, session, playback, () => ({ charts: part('charts'), report: part('report') }));
  // What the transport hands over on a file's behalf: a decoded buffer, a new load, a failed one.
  const hooks = {
    decoded: (b, info) => session.useBuffer(b, info),
    loading: (name) => session.load({ name, read: () => new Promise(() => {}) }),
    failed: (name, err) => session.load({ name, read: () => Promise.reject(err) }),
  };
  const visible = () => IDS.filter((id) => ['trBusy', 'trOut', 'timelineEmpty', 'trackInsight'].includes(id) && !els[id].hidden);
  const fireTimers = (ms) => { for (const [id, t] of [...timers]) if (t.ms <= ms) { timers.delete(id); t.cb(); } };
  return { panel, session, sessionEnv, hooks, els, runs, calls, shown, demos, redecodes, visible, fireTimers, timers };
}

const integ = { level: 'Clean', flags: [{ sev: 'low', text: 'no headroom' }] };
const result = (extra = {}) => ({ duration: 20, insight: { score: 75 }, integ, sections: [], ...extra });

test('a scan from decoded to ready: texts, visibility, the integrity hand-over and the report link', async () => {
  const t = setup();
  assert.equal(t.panel.state(), 'empty');
  assert.deepEqual(t.visible(), ['timelineEmpty']);
  const b = buffer(20);
  assert.equal(t.hooks.decoded(b, { label: 'take.wav · 0:20 · 48 kHz', nativeRate: 48000, lossless: true }), true);
  assert.equal(t.panel.state(), 'scanning');
  assert.equal(t.els.trStage.textContent, 'Checking for clipping…');
  assert.equal(t.els.trName.textContent, 'take.wav · 0:20 · 48 kHz');
  assert.deepEqual(t.visible(), ['trBusy']);
  await Promise.resolve();
  const run = t.runs[0];
  assert.deepEqual({ ...run.req }, {
    type: 'scan', id: run.req.id, rate: 48000, a4: 432, lossless: true, step: 0, N: 8192, rows: 256, fmin: 40, fmax: 9000,
    envBins: 4096, label: 'take.wav · 0:20 · 48 kHz', why: '', file: 'take.wav · 0:20 · 48 kHz', format: 'audio',
  });
  const id = run.req.id;
  run.onMsg({ type: 'integrity', id, integ });
  assert.deepEqual(t.calls.at(-1), ['setIntegrity', integ, b]);
  assert.equal(t.timers.size, 0, 'the backstop is stopped');
  run.onMsg({ type: 'progress', id, stage: 'frames', frac: 0.5 });
  assert.equal(t.els.trStage.textContent, 'Analysing the spectrum…');
  assert.equal(t.els.trProg.value, 0.5);
  run.onMsg({ type: 'progress', id, stage: 'summary', frac: 1.5 });
  assert.equal(t.els.trStage.textContent, 'Finding sections…');
  assert.equal(t.els.trProg.value, 1, 'progress is clamped');
  run.onMsg({ type: 'done', id, r: result() });
  assert.equal(t.panel.state(), 'ready');
  assert.equal(t.els.trackPanel.dataset.state, 'ready');
  assert.deepEqual(t.visible(), ['trOut', 'trackInsight']);
  assert.equal(t.els.trLink.getAttribute('href'), '#analysis');
  assert.equal(t.els.expandAnalysis.disabled, false);
  assert.deepEqual(t.shown.map(([n]) => n), ['charts', 'report']);
  assert.equal(t.panel.result().why, '');
});

test('the ten-minute limit and empty buffers: refused with their message, integrity left to the application', () => {
  const cases = [
    [buffer(600), true, 'Checking for clipping…'],
    [buffer(600.01), false, TEXT.tooLong('10:01')],
    [buffer(600.5), false, TEXT.tooLong('10:01')],
    [buffer(0), false, 'This file holds no audio samples.'],
  ];
  for (const [b, promised, stage] of cases) {
    const t = setup();
    assert.equal(t.hooks.decoded(b, { label: 'x', nativeRate: 0, lossless: false }), promised, b.duration);
    assert.equal(t.els.trStage.textContent, stage);
    assert.equal(t.panel.state(), promised ? 'scanning' : 'error');
  }
  assert.match(TEXT.tooLong(text.mmss(600.01, 'ceil')), /^This track is 10:01 long\. Whole-track analysis covers up to 10 minutes;/);
});

test('a newer load wins: the old scan is cancelled, its late messages ignored, its result dimmed until replaced', async () => {
  const t = setup();
  const a = buffer(20);
  t.hooks.decoded(a, { label: 'a', nativeRate: 48000, lossless: true });
  await Promise.resolve();
  const first = t.runs[0];
  first.onMsg({ type: 'integrity', id: first.req.id, integ });
  first.onMsg({ type: 'done', id: first.req.id, r: result({ duration: 20 }) });
  const ready = t.panel.result();

  t.hooks.decoded(buffer(30), { label: 'b', nativeRate: 48000, lossless: true });
  await Promise.resolve();
  t.hooks.loading('c.wav', null);
  assert.equal(t.panel.state(), 'decoding');
  assert.equal(t.els.trStage.textContent, 'Decoding c.wav…');
  assert.equal(t.els.trProg.value, null, 'indeterminate while decoding');
  assert.deepEqual(t.visible(), ['trBusy', 'trOut'], 'the old result stays, dimmed');
  assert.equal(t.els.expandAnalysis.disabled, true);
  const second = t.runs[1];
  assert.ok(second.cancelled);
  const before = t.calls.length;
  second.onMsg({ type: 'integrity', id: second.req.id, integ });
  second.onMsg({ type: 'done', id: second.req.id, r: result({ duration: 30 }) });
  assert.equal(t.calls.length, before, 'a superseded integrity is not handed over');
  assert.equal(t.panel.result(), ready);
  assert.equal(t.panel.state(), 'decoding');
  t.hooks.failed('c.wav', new Error('bad'));
  await new Promise((r) => setImmediate(r));
  assert.equal(t.els.trStage.textContent, 'Could not decode c.wav. WAV, MP3, FLAC and OGG usually work.');
  assert.equal(t.panel.result(), null);
  assert.deepEqual(t.visible(), ['trBusy']);
  t.hooks.failed('', Object.assign(new Error('x'), { noAudio: true }));
  await new Promise((r) => setImmediate(r));
  assert.equal(t.els.trStage.textContent, 'This browser has no Web Audio, so audio files cannot be decoded here.');
});

test('integrity: the 10 s backstop, an error before integrity, and the lossy flag only in the hand-over', async () => {
  const t = setup();
  const b = buffer(20);
  t.hooks.decoded(b, { label: 'song.mp3', nativeRate: 0, lossless: false });
  await Promise.resolve();
  t.fireTimers(INTEGRITY_BACKSTOP_MS);
  assert.deepEqual(t.calls.at(-1), ['setIntegrity', null, b]);
  const run = t.runs[0];
  assert.equal(run.req.lossless, false);
  assert.equal(run.req.why, 'lossy');
  run.onMsg({ type: 'integrity', id: run.req.id, integ });
  const handed = t.calls.at(-1)[1];
  assert.deepEqual(handed.flags.at(-1), { sev: 'info', text: 'lossy file: exact clip check unreliable' });
  assert.equal(integ.flags.length, 1, 'the scan\'s record is not changed');
  run.onMsg({ type: 'done', id: run.req.id, r: result() });
  assert.equal(t.panel.result().why, 'lossy');
  assert.equal(t.panel.result().integ.flags.length, 1);

  const e = setup();
  e.hooks.decoded(b, { label: 'x', nativeRate: 48000, lossless: true });
  await Promise.resolve();
  e.runs[0].onMsg({ type: 'error', id: e.runs[0].req.id, message: 'out of memory' });
  assert.deepEqual(e.calls.at(-1), ['setIntegrity', null, b]);
  assert.equal(e.els.trStage.textContent, 'The analysis stopped: out of memory');
  assert.equal(e.panel.state(), 'error');
});

test('a WAV at 44.1 kHz in a 48 kHz engine is scanned from a fresh decode at 44.1 kHz; a failed decode is flagged "resampled"', async () => {
  for (const fresh of [buffer(20, 44100), null]) {
    const t = setup();
    const file = { name: 'take.wav' };
    t.hooks.decoded(buffer(20, 48000), { label: 'take.wav', file, nativeRate: 44100, lossless: true });
    assert.equal(t.els.trStage.textContent, "Decoding again at the file's own 44.1 kHz for the clip check…");
    assert.equal(t.redecodes[0].rate, 44100);
    t.redecodes[0].resolve(fresh);
    await new Promise((r) => setImmediate(r));
    const run = t.runs[0];
    assert.equal(t.els.trStage.textContent, 'Checking for clipping…');
    assert.equal(run.req.rate, fresh ? 44100 : 48000);
    assert.equal(run.req.lossless, !!fresh);
    run.onMsg({ type: 'integrity', id: run.req.id, integ });
    const flags = t.calls.at(-1)[1].flags.map((f) => f.text);
    assert.equal(flags.includes('resampled: exact clip check unreliable'), !fresh);
  }
  // A newer load during the second decode: the old load never starts a scan.
  const t = setup();
  t.hooks.decoded(buffer(20, 48000), { label: 'a', file: {}, nativeRate: 44100, lossless: true });
  t.hooks.loading('b.wav', null);
  t.redecodes[0].resolve(buffer(20, 44100));
  await new Promise((r) => setImmediate(r));
  assert.equal(t.runs.length, 0);
});

test('the example: rendered, installed like a file and played from 0; a file picked meanwhile wins; no audio engine', async () => {
  const t = setup();
  t.session.loadExample();
  assert.equal(t.panel.state(), 'decoding');
  assert.equal(t.els.trStage.textContent, 'Rendering the example track…');
  assert.equal(t.els.trName.textContent, 'Example track');
  assert.equal(t.demos[0].rate, 48000);
  t.demos[0].resolve(buffer(20));
  await new Promise((r) => setImmediate(r));
  assert.deepEqual(t.calls.slice(-2), [
    ['useBuffer', 'Example · 0:20 · 48 kHz', { label: 'Example · 0:20 · 48 kHz', demo: true, lossless: true, nativeRate: 48000 }],
    ['seek', 0],
  ]);

  const picked = setup();
  picked.session.loadExample();
  picked.hooks.loading('mine.wav', null);
  picked.demos[0].resolve({});
  picked.demos.length = 0;
  await new Promise((r) => setImmediate(r));
  assert.ok(!picked.calls.some(([k]) => k === 'useBuffer'));
  assert.equal(picked.els.trStage.textContent, 'Decoding mine.wav…');

  const failed = setup();
  failed.session.loadExample();
  failed.demos[0].reject(new Error('no memory'));
  await new Promise((r) => setImmediate(r));
  assert.equal(failed.els.trStage.textContent, 'The example could not be rendered: no memory');

  const none = setup({ audio: null });
  none.session.loadExample();
  assert.equal(none.panel.state(), 'error');
  assert.equal(none.els.trStage.textContent, 'This browser has no Web Audio, so the example cannot play here.');
});

test('an example started while a file scans lets the application check that file itself', async () => {
  const t = setup();
  const b = buffer(20);
  t.hooks.decoded(b, { label: 'a', nativeRate: 48000, lossless: true });
  await Promise.resolve();
  t.session.loadExample();
  assert.ok(t.runs[0].cancelled);
  assert.deepEqual(t.calls.at(-1), ['setIntegrity', null, b]);
});

test('a second file session runs beside the first: neither hears the other\'s loads, scan messages or integrity', async () => {
  const t = setup();
  const other = createFileSession(t.sessionEnv);
  const heard = [];
  other.follow((e) => heard.push(e.type));
  const a = buffer(20);
  const b = buffer(30);
  t.hooks.decoded(a, { label: 'a', nativeRate: 48000, lossless: true });
  other.useBuffer(b, { label: 'b', nativeRate: 48000, lossless: true });
  await Promise.resolve();
  const [first, second] = t.runs;
  assert.equal(first.req.id, second.req.id, 'both sessions number their loads alike');
  first.onMsg({ type: 'integrity', id: first.req.id, integ });
  first.onMsg({ type: 'done', id: first.req.id, r: result() });
  assert.equal(t.panel.state(), 'ready');
  assert.deepEqual(heard, ['decoded', 'scanning']);
  assert.equal(other.integrity(), null);
  assert.equal(other.result(), null);

  second.onMsg({ type: 'done', id: second.req.id, r: result({ duration: 30 }) });
  assert.equal(t.panel.result().duration, 20, 'the panel shows its own session\'s result');
  assert.equal(other.result().duration, 30);
  t.hooks.loading('c.wav');
  assert.ok(!second.cancelled && other.buffer() === b, 'a new load in one session leaves the other loaded');
  assert.deepEqual(heard, ['decoded', 'scanning', 'result']);
});
