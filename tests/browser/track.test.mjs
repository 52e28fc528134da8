// The track panel's scan in headless Chromium against `ondaleum --serve`,
// driven as a user drives it: the example track end to end, the ten-minute
// limit, a second load superseding a running scan, the fallback when the
// worker never answers (and cancelling it), and the page thread staying
// free of long tasks while ten minutes of stereo are scanned either way.
// Long buffers are rendered in the page instead of shipped as files.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import { cpus, loadavg } from 'node:os';
import { join } from 'node:path';
import { openLab } from './harness.mjs';

let lab;
before(async () => {
  lab = await openLab();
  await lab.page.goto(lab.url);
  await lab.page.waitForFunction(() => window.ondaleum?.S.version >= 1, null, { timeout: 15000 });
  // Long tasks from here on, kept for the whole file.
  await lab.page.evaluate(() => {
    window.longTasks = [];
    new PerformanceObserver((list) => {
      for (const e of list.getEntries()) window.longTasks.push({ start: e.startTime, duration: e.duration });
    }).observe({ type: 'longtask', buffered: true });
  });
});
after(() => lab?.close());

const panel = () => lab.page.evaluate(() => ({
  state: window.ondaleum.track.state(),
  path: window.ondaleum.track.path(),
  stage: document.getElementById('trStage').textContent,
}));
const waitState = (state, timeout = 60000) =>
  lab.page.waitForFunction((s) => window.ondaleum.track.state() === s, state, { timeout, polling: 100 });

/**
 * Renders `seconds` of `channels`-channel audio at 48 kHz into window.rendered:
 * a chord whose level steps every 20 s, so that sections exist.
 */
function render(seconds, channels = 2) {
  return lab.page.evaluate(([seconds, channels]) => {
    const rate = 48000;
    const length = Math.round(seconds * rate);
    const buf = new AudioBuffer({ length, numberOfChannels: channels, sampleRate: rate });
    const period = 4800;
    const cycle = new Float32Array(period);
    for (let i = 0; i < period; i++) {
      const t = i / rate;
      cycle[i] = 0.2 * Math.sin(2 * Math.PI * 220 * t) + 0.1 * Math.sin(2 * Math.PI * 330 * t);
    }
    const block = new Float32Array(rate * 20);
    for (let c = 0; c < channels; c++) {
      for (let s = 0, k = 0; s < length; s += block.length, k++) {
        const g = 0.5 + 0.5 * (k % 2);
        for (let i = 0; i < block.length; i++) block[i] = g * cycle[i % period];
        buf.copyToChannel(block.subarray(0, Math.min(block.length, length - s)), c, s);
      }
    }
    window.rendered = buf;
  }, [seconds, channels]);
}

/** Loads window.rendered like a file, in a task of its own. */
const useRendered = (label = 'rendered') =>
  lab.page.evaluate((label) => window.ondaleum.track.useBuffer(window.rendered, label), label);

async function load(seconds, { channels = 2, label = 'rendered' } = {}) {
  await render(seconds, channels);
  return useRendered(label);
}

/** The trace of the load whose "decoded" came last, and the time span to its "done". */
const lastLoad = () => lab.page.evaluate(() => {
  const trace = window.ondaleum.track.trace();
  const from = trace.map((e) => e.type).lastIndexOf('decoded');
  const mine = trace.slice(from);
  const id = mine[0].id;
  return { id, all: trace, events: mine.filter((e) => e.id === id && !e.stale) };
});

/** integrity, progress in stage order, done: what every scan reports. */
function assertScanOrder(events, what) {
  const kinds = events.map((e) => e.type);
  assert.equal(kinds[0], 'decoded', what);
  assert.equal(kinds[1], 'integrity', what);
  assert.equal(kinds.at(-1), 'done', what);
  assert.equal(kinds[2], 'progress', `${what}: the first progress comes at once`);
  const stages = events.filter((e) => e.type === 'progress').map((e) => ['mix', 'frames', 'summary'].indexOf(e.stage));
  assert.deepEqual(stages, [...stages].sort((a, b) => a - b), `${what}: stages in order`);
  assert.equal(stages[0], 0, what);
}

/** Waits until the latest load's scan has reported progress (and, when given, runs on that path). */
const waitProgress = (path = null) => lab.page.waitForFunction((path) => {
  const tr = window.ondaleum.track.trace();
  const from = tr.map((e) => e.type).lastIndexOf('decoded');
  return from >= 0 && tr.slice(from).some((e) => e.type === 'progress' && e.id === tr[from].id)
    && (!path || window.ondaleum.track.path() === path);
}, path, { timeout: 30000, polling: 50 });

const summary = () => lab.page.evaluate(() => {
  const r = window.ondaleum.track.result();
  return r && {
    duration: r.duration,
    integ: r.integ,
    sections: r.sections.map((s) => ({ start: s.start, pcs: s.pcs, harmony: s.harmony })),
    ranges: r.clips.ranges,
  };
});

test('the example track end to end, as a user clicks it, on the worker', async () => {
  await lab.page.click('#trDemo');
  await waitState('ready', 30000);
  const p = await panel();
  assert.equal(p.path, 'worker');
  const r = await summary();
  assert.deepEqual(r.sections.map((s) => s.start), [0, 5, 10, 15]);
  assert.deepEqual(r.sections.map((s) => [...s.pcs].sort((a, b) => a - b)), [[0, 7], [0, 4, 7], [0, 1, 2], [0, 7]]);
  const expected = [88, 60, 27, 77];
  r.sections.forEach((s, i) => assert.ok(Math.abs(s.harmony - expected[i]) < 6, `section ${i}: ${s.harmony}`));
  assert.equal(r.ranges.length, 1, 'one clipped passage');
  assert.ok(r.ranges[0].start >= 15 && r.ranges[0].start < 15.1, `passage at ${r.ranges[0].start}`);
  assert.equal(r.integ.level, 'Distorted');
  assert.ok(r.integ.flags.some((f) => /no headroom/.test(f.text)));
  const page = await lab.page.evaluate(() => ({
    name: document.getElementById('trName').textContent,
    fname: document.getElementById('fname').textContent,
    integ: window.ondaleum.S.integrity.level,
    out: !document.getElementById('trOut').hidden,
    busy: !document.getElementById('trBusy').hidden,
    empty: !document.getElementById('timelineEmpty').hidden,
    expand: document.getElementById('expandAnalysis').disabled,
    source: window.ondaleum.S.source,
    playing: window.ondaleum.transport.playing,
    rate: window.ondaleum.audio.context.sampleRate,
  }));
  const label = `Example · 0:20 · ${Math.round(page.rate / 100) / 10} kHz`;
  assert.equal(r.duration, 20);
  assert.deepEqual(page, {
    name: label, fname: label, integ: 'Distorted', rate: page.rate,
    out: true, busy: false, empty: false, expand: false, source: 'file', playing: true,
  });
  assertScanOrder((await lastLoad()).events, 'example');

  // "View track analysis" opens the report and takes the keyboard there.
  await lab.page.click('#trLink');
  await lab.page.waitForFunction(() => document.activeElement?.matches('#analysis > summary'));
  assert.equal(await lab.page.evaluate(() => document.getElementById('trLink').getAttribute('href')), '#analysis');
  await lab.page.evaluate(() => { document.getElementById('analysis').open = false; });

  // The expanded view lifts the real panel, report open, into the dialog.
  await lab.page.click('#expandAnalysis');
  const inDialog = await lab.page.evaluate(() => ({
    open: document.getElementById('analysisDialog').open,
    moved: !!document.querySelector('#expandedAnalysis #trackPanel'),
    report: document.getElementById('analysis').open,
  }));
  assert.deepEqual(inDialog, { open: true, moved: true, report: true });
  await lab.page.keyboard.press('Escape');
  await lab.page.waitForFunction(() => !document.getElementById('analysisDialog').open);
});

test('a 600 s stereo buffer is scanned with the page thread free; 600.01 s is refused with the ten-minute message', async (t) => {
  assert.equal(await load(600.01, { channels: 1 }), true);
  const refused = await panel();
  assert.equal(refused.state, 'error');
  assert.equal(refused.stage, 'This track is 10:01 long. Whole-track analysis covers up to 10 minutes; '
    + 'live patterns and the signal-integrity check are still available for this file.');
  // The application checks the file's integrity itself.
  await lab.page.waitForFunction(() => window.ondaleum.S.integrity.level !== undefined);

  for (const silent of [false, true]) {
    const what = silent ? 'fallback' : 'worker';
    await lab.page.evaluate((s) => window.ondaleum.track.setWorker(s ? 'silent' : 'normal'), silent);
    await render(600);
    await lab.browser.startTracing(lab.page, { categories: ['toplevel', 'disabled-by-default-devtools.timeline', '__metadata', 'blink.user_timing'] });
    await lab.page.evaluate(() => performance.mark('scan-from'));
    await useRendered();
    assert.equal((await panel()).state, 'scanning', what);
    await waitState('ready', 120000);
    await lab.page.evaluate(() => performance.mark('scan-to'));
    const trace = JSON.parse((await lab.browser.stopTracing()).toString()).traceEvents;
    assert.equal((await panel()).path, silent ? 'local' : 'worker');
    const { events } = await lastLoad();
    assertScanOrder(events, what);
    assert.equal((await summary()).duration, 600);

    // What the long-task observer saw is wall time, which a machine busy
    // with other work stretches; the trace's thread time is the page
    // thread's own work. Both must stay under 50 ms, the first only when the
    // machine has a core to spare.
    const [decoded, done] = [events[0].t, events.at(-1).t];
    const long = await lab.page.evaluate(([a, b]) => window.longTasks.filter((t) => t.start < b && t.start + t.duration > a), [decoded, done]);
    const mark = (name) => trace.find((e) => e.name === name && e.cat.includes('blink.user_timing'));
    const [from, to] = [mark('scan-from'), mark('scan-to')];
    const main = trace.find((e) => e.name === 'thread_name' && e.args?.name === 'CrRendererMain' && e.pid === from.pid);
    const tasks = trace.filter((e) => e.ph === 'X' && e.name === 'ThreadControllerImpl::RunTask' && e.pid === main.pid
      && e.tid === main.tid && e.ts < to.ts && e.ts + e.dur > from.ts)
      .map((e) => ({ wall: Math.round(e.dur / 1000), cpu: Math.round(e.tdur / 1000) }));
    const heavy = tasks.filter((e) => e.cpu > 50);
    // The margin, for when a loaded machine brings a task near the limit.
    t.diagnostic(`${what}: heaviest page-thread tasks (ms): ${JSON.stringify(tasks.sort((a, b) => b.cpu - a.cpu).slice(0, 5))}`);
    assert.deepEqual(heavy, [], `${what}: page-thread work over 50 ms between decoded and done`);
    const busy = loadavg()[0] > cpus().length;
    if (!busy) assert.deepEqual(long.filter((t) => t.duration > 50), [], `${what}: no long task over 50 ms`);
    else t.diagnostic(`${what}: machine busy (load ${loadavg()[0].toFixed(1)}); long tasks by wall time: ${JSON.stringify(long)}`);
  }
  await lab.page.evaluate(() => window.ondaleum.track.setWorker('normal'));
});

test('a second load while the first scans cancels the first; its late messages are ignored', async () => {
  await load(300);
  await waitProgress();
  const first = (await lastLoad()).id;
  await load(8, { label: 'second' });
  await waitState('ready');
  const { id, all } = await lastLoad();
  assert.notEqual(id, first);
  const after = all.slice(all.findIndex((e) => e.type === 'decoded' && e.id === id));
  assert.deepEqual(after.filter((e) => e.id === first), [], 'nothing of the first scan arrives after the second load');
  assert.equal((await summary()).duration, 8);
});

test('a worker that never answers: the same scan runs locally after 3 s with the same messages; cancelling stops it', async () => {
  await load(30);
  await waitState('ready');
  const viaWorker = await summary();
  const workerEvents = (await lastLoad()).events;

  await lab.page.evaluate(() => window.ondaleum.track.setWorker('silent'));
  await load(30);
  await lab.page.waitForTimeout(2500);
  assert.equal((await lastLoad()).events.length, 1, 'nothing but "decoded" before 3 s');
  await waitState('ready');
  const { events } = await lastLoad();
  assert.equal((await panel()).path, 'local');
  assert.ok(events[1].t - events[0].t >= 3000, `first message after ${events[1].t - events[0].t} ms`);
  assertScanOrder(events, 'fallback');
  assert.deepEqual(events.map((e) => e.type).filter((k) => k !== 'progress'), workerEvents.map((e) => e.type).filter((k) => k !== 'progress'));
  assert.deepEqual(await summary(), viaWorker, 'identical results');

  // Cancelling during the fallback (a newer load) delivers nothing more of it.
  await load(600, { channels: 1 });
  await waitProgress('local');
  const cancelled = (await lastLoad()).id;
  await lab.page.evaluate(() => window.ondaleum.track.setWorker('normal'));
  await load(5, { label: 'after' });
  await waitState('ready');
  await lab.page.waitForTimeout(500);
  const { all, id } = await lastLoad();
  const after = all.slice(all.findIndex((e) => e.type === 'decoded' && e.id === id));
  assert.deepEqual(after.filter((e) => e.id === cancelled), []);
  assert.equal((await summary()).duration, 5);
  assert.deepEqual(lab.consoleErrors, []);
});

/** A 16-bit mono PCM WAV at `rate`: a 440 Hz tone, hard-clipped from `clipAt` s on. */
function clippedWav(rate, seconds, clipAt) {
  const n = Math.round(rate * seconds);
  const b = Buffer.alloc(44 + 2 * n);
  b.write('RIFF', 0, 'latin1'); b.writeUInt32LE(36 + 2 * n, 4); b.write('WAVEfmt ', 8, 'latin1');
  b.writeUInt32LE(16, 16); b.writeUInt16LE(1, 20); b.writeUInt16LE(1, 22); b.writeUInt32LE(rate, 24);
  b.writeUInt32LE(rate * 2, 28); b.writeUInt16LE(2, 32); b.writeUInt16LE(16, 34); b.write('data', 36, 'latin1');
  b.writeUInt32LE(2 * n, 40);
  for (let i = 0; i < n; i++) {
    const v = Math.sin(2 * Math.PI * 440 * i / rate) * (i / rate >= clipAt ? 3 : 0.5);
    b.writeInt16LE(Math.round(Math.max(-1, Math.min(1, v)) * 32767), 44 + 2 * i);
  }
  return b;
}

test('a WAV at another rate than the engine\'s is scanned at its own rate; an MP3 is flagged lossy for the application only', async () => {
  const engine = await lab.page.evaluate(() => window.ondaleum.audio.context?.sampleRate ?? 0);
  const rate = engine === 48000 ? 44100 : 48000;
  await lab.page.setInputFiles('#file', { name: 'clipped.wav', mimeType: 'audio/wav', buffer: clippedWav(rate, 4, 2) });
  await lab.page.waitForFunction((r) => {
    const res = window.ondaleum.track.result();
    return window.ondaleum.track.state() === 'ready' && res?.rate === r;
  }, rate, { timeout: 30000 });
  const wav = await lab.page.evaluate(() => {
    const r = window.ondaleum.track.result();
    return { why: r.why, lossless: r.lossless, passages: r.clips.ranges.map((p) => p.start), app: window.ondaleum.S.integrity };
  });
  assert.equal(wav.why, '');
  assert.equal(wav.lossless, true);
  assert.equal(wav.passages.length, 1);
  assert.ok(Math.abs(wav.passages[0] - 2) < 0.01, `clipping found at ${wav.passages[0]} s`);
  assert.ok(!wav.app.flags.some((f) => /unreliable/.test(f.text)));

  const mp3 = await readFile(join(import.meta.dirname, 'fixtures', 'two-tones.mp3'));
  await lab.page.setInputFiles('#file', { name: 'two-tones.mp3', mimeType: 'audio/mpeg', buffer: mp3 });
  await lab.page.waitForFunction(() => window.ondaleum.track.state() === 'ready' && window.ondaleum.track.result()?.why === 'lossy',
    null, { timeout: 30000 });
  const lossy = await lab.page.evaluate(() => ({
    result: window.ondaleum.track.result().integ.flags.map((f) => f.text),
    app: window.ondaleum.S.integrity.flags.map((f) => f.text),
  }));
  assert.ok(lossy.app.includes('lossy file: exact clip check unreliable'));
  assert.ok(!lossy.result.includes('lossy file: exact clip check unreliable'));
});
