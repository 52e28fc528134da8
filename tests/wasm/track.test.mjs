// The whole-track scan through core.wasm and its facade: the same synthetic
// stereo signal as the native golden test, checked against the committed
// golden values, plus the message protocol and the result's shapes.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import { join } from 'node:path';

const build = process.env.ONDALEUM_BUILD;
if (!build) throw new Error('set ONDALEUM_BUILD to the build folder');
const source = process.env.ONDALEUM_SOURCE ?? join(import.meta.dirname, '../..');
const { loadCore, bindTrack } = await import(join(build, 'node/core.mjs'));
const wasm = await loadCore(await readFile(join(build, 'page/core.wasm')));
const track = bindTrack(wasm);

// Must equal syntheticStereo() of track/tests/scan_fixtures.hpp operation for
// operation: integer phases and exactly rounded arithmetic only.
function syntheticStereo(rate, seconds) {
  const L = Math.floor(seconds * rate);
  const tri = (n, period) => 4 * Math.abs((n % period) / period - 0.5) - 1;
  const periods = [[100, 150, 200], [100, 126, 150], [113, 120, 127], [200, 300, 400]];
  const levels = [0.25, 0.125, 0.5, 0.0625];
  const left = new Float32Array(L);
  const right = new Float32Array(L);
  for (let i = 0; i < L; i++) {
    const part = Math.floor(Math.floor(i / rate) / 3) % 4;
    const level = levels[part];
    const [p0, p1, p2] = periods[part];
    const a = tri(i, p0), b = tri(i, p1), c = tri(i, p2);
    let l = level * (a + 0.5 * b + 0.25 * c);
    const r = level * (0.5 * a + b + 0.25 * c);
    if (part === 2) l = Math.min(Math.max(l * 2, -0.9), 0.9);
    left[i] = l;
    right[i] = r;
  }
  return [left, right];
}

function run(q) {
  const steps = [];
  for (const step of track.scanSteps(q)) steps.push(step);
  return steps;
}

async function golden(name) {
  const text = await readFile(join(source, 'track/tests/golden', name), 'utf8');
  return text.trim().split('\n').filter((l) => !l.startsWith('#')).map((l) => l.split(','));
}

function same(want, got, what) {
  if (want === 'NaN') return assert.ok(Number.isNaN(got), `${what}: want NaN, got ${got}`);
  const w = Number(want);
  assert.ok(Math.abs(w - got) <= 1e-9 * Math.max(Math.abs(w), 1e-300), `${what}: want ${want}, got ${got}`);
}

const [left, right] = syntheticStereo(44100, 24);
const steps = run({ type: 'scan', id: 42, rate: 44100, lossless: true, chans: [left, right] });
const messages = steps.filter((s) => 'message' in s).map((s) => s.message);
const done = steps.at(-1);

test('messages come as integrity, progress…, done', () => {
  assert.deepEqual(messages.map((m) => m.type).filter((t, i, a) => a[i - 1] !== t), ['integrity', 'progress', 'done']);
  assert.ok(messages.every((m) => m.id === 42));
  const progress = messages.filter((m) => m.type === 'progress');
  assert.deepEqual([progress[0].stage, progress[0].frac], ['mix', 0.1]);
  assert.equal(messages[0].integ.level, 'Distorted');
  assert.equal(typeof messages[0].integ.peakDb, 'number');
  assert.equal(left[0], syntheticStereo(44100, 0.001)[0][0]);  // the caller's channels are left alone
});

test('per-second values match the native golden values', async () => {
  const { r } = done.message;
  const rows = await golden('scan_synthetic_seconds.csv');
  const [head, ...data] = rows;
  assert.equal(data.length, r.T);
  const col = (name) => head.indexOf(name);
  for (const row of data) {
    const s = Number(row[0]);
    for (const key of ['harmony', 'rough', 'rmsDb', 'rLo', 'rHi', 'rShare']) same(row[col(key)], r.sec[key][s], `${key}[${s}]`);
    for (let k = 0; k < 4; k++) {
      assert.equal(r.sec.pc[4 * s + k], Number(row[col(`pc${k}`)]), `pc[${s}]`);
      same(row[col(`pf${k}`)], r.sec.pf[4 * s + k], `pf[${s}]`);
      same(row[col(`pw${k}`)], r.sec.pw[4 * s + k], `pw[${s}]`);
    }
    assert.equal(r.sec.clip[s], Number(row[col('clip')]));
    assert.equal(r.sec.run[s], Number(row[col('run')]));
  }
  const [, ...rest] = await golden('scan_synthetic_sections.csv');
  const sections = rest.filter((row) => /^\d/.test(row[0]));
  const whole = Object.fromEntries(rest.filter((row) => !/^\d/.test(row[0])));
  same(whole.monoLoss, r.monoLoss, 'monoLoss');
  assert.equal(r.insight.score, Number(whole.score));
  same(whole.harmonyScore, r.insight.harmonyScore, 'insight.harmonyScore');
  assert.equal(r.spec.hiU8, Number(whole.hiU8));
  assert.equal(r.sections.length, sections.length);
  sections.forEach((row, i) => {
    const s = r.sections[i];
    assert.equal(s.start, Number(row[0]));
    same(row[1], s.end, `sections[${i}].end`);
    same(row[2], s.harmony, `sections[${i}].harmony`);
    assert.deepEqual(s.pcs, row[3].split(' ').map(Number));
    assert.equal(s.f.length, Number(row[4]));
  });
});

test('the result has its documented shape and moves between threads', () => {
  const { message, transfer } = done;
  const { r } = message;
  assert.equal(r.rate, 44100);
  assert.equal(r.N, 8192);
  assert.equal(r.channels, 2);
  assert.equal(r.duration, 24);
  assert.equal(r.T, 24);
  assert.equal(r.hop, 512);
  assert.equal(r.frames, Math.ceil((24 * 44100) / 512));
  assert.ok(r.lossless);
  assert.ok(r.env.lo instanceof Float32Array && r.env.lo.length === 4096);
  assert.ok(r.clips.at instanceof Float64Array);
  assert.ok(r.clips.len instanceof Uint32Array && r.clips.ch instanceof Uint8Array);
  assert.equal(r.clips.at.length, r.clips.len.length);
  assert.ok(r.sec.pc instanceof Int8Array && r.sec.run instanceof Uint16Array);
  assert.equal(r.spec.u8.length, r.spec.rows * r.spec.cols);
  assert.ok(r.spec.hiU8 >= 128);
  assert.ok(r.ms >= 0);
  assert.deepEqual(Object.keys(r.insight.timeShares), ['low', 'balanced', 'high', 'silent', 'unavailable']);
  assert.equal(typeof r.insight.reason, 'string');
  assert.ok(r.clips.ranges.length >= 2);
  assert.deepEqual(Object.keys(r.clips.ranges[0]), ['start', 'end', 'runs', 'longest']);
  const s0 = r.sections[0];
  assert.ok(s0.pf instanceof Float32Array && s0.f instanceof Float32Array && s0.a instanceof Float32Array);
  // Every array is its own buffer, outside the module's memory.
  assert.ok(transfer.every((b) => b instanceof ArrayBuffer && b !== wasm.exports.memory.buffer));
  const moved = structuredClone(message, { transfer });
  assert.equal(moved.r.sec.harmony.length, 24);
  assert.equal(r.sec.harmony.length, 0);  // detached here
});

test('empty input and bad requests', () => {
  const empty = run({ id: 3, rate: 48000, chans: [] }).filter((s) => 'message' in s).map((s) => s.message);
  assert.deepEqual(empty.map((m) => m.type).filter((t) => t !== 'progress'), ['integrity', 'done']);
  const r = empty.at(-1).r;
  assert.equal(r.T, 1);
  assert.equal(r.duration, 0);
  assert.equal(r.sections.length, 1);
  assert.equal(r.sections[0].end, 0);
  assert.ok(Number.isNaN(r.sections[0].harmony));
  assert.equal(r.insight.label, 'Unavailable');
  assert.equal(r.insight.features.rmsDb, null);

  const bad = run({ id: 4, rate: 0, chans: [new Float32Array(10)] });
  assert.deepEqual(bad.map((s) => s.message), [{ type: 'error', id: 4, message: 'invalid sample rate' }]);
});

test('a scan given up half way frees its memory', () => {
  const it = track.scanSteps({ id: 5, rate: 8000, chans: [new Float32Array(8000 * 30).fill(0.25)] });
  assert.equal(it.next().value.message.type, 'integrity');
  it.return();
  assert.equal(it.next().done, true);
});

test('vibe functions through the facade', async () => {
  const { bindVibe } = await import(join(build, 'node/core.mjs'));
  const vibe = bindVibe(wasm);
  assert.equal(vibe.CALIBRATION.silenceDb, -70);
  assert.equal(vibe.CALIBRATION.levelWeight, 0.7);
  assert.ok(Object.isFrozen(vibe.CALIBRATION));
  assert.equal(vibe.clampNumber(NaN, 3, 9), 3);
  assert.equal(vibe.isNumber(-Infinity), false);

  // The default interval with sine tones: just at the high threshold.
  const c4 = 440 * 2 ** (-9 / 12);
  const est = vibe.analyticFeatures([{ f: c4, a: 1 }, { f: c4 * 2 ** (7 / 12), a: 1 }]);
  assert.equal(est.source, 'analytic');
  assert.ok(!('power' in est) && !('binHz' in est) && !('silenceBasis' in est));
  const v = vibe.interpret(est, { score: 90, roughness: 0.1 });
  assert.equal(v.score, 65);
  assert.equal(v.label, 'High vibe');
  assert.deepEqual(v.emotions, ['Energized', 'Uplifting']);
  assert.equal(v.calibration, vibe.CALIBRATION_NOTE);
  assert.equal(vibe.interpret(null).label, 'Awaiting audio');

  // Measured records chain through `previous`: moving all power gives flux 1.
  const db = new Float32Array(64).fill(-Infinity);
  db[3] = -10;
  const wave = new Float32Array(128).fill(0.25);
  const first = vibe.measuredFeatures(db, 10, wave, null);
  assert.equal(first.silenceBasis, 'waveform');
  assert.ok(first.power instanceof Float64Array && first.power[3] === 1);
  const moved = new Float32Array(64).fill(-Infinity);
  moved[9] = -10;
  assert.equal(vibe.measuredFeatures(moved, 10, wave, first).flux, 1);
  const noWave = vibe.measuredFeatures(moved, 10, null, null);
  assert.equal(noWave.rmsDb, null);
  assert.equal(vibe.interpret(noWave).label, 'Awaiting level');

  const acc = vibe.trackAccumulator();
  const loud = { ...first, rmsDb: -12, rms: 10 ** (-12 / 20), centroidHz: 150, flux: 0 };
  for (let i = 0; i < 6; i++) vibe.accumulateTrack(acc, loud, 1);
  vibe.accumulateTrack(acc, { ...loud, rmsDb: -80, rms: 1e-4, silent: true }, 4);
  assert.equal(acc.bands.high, 6);
  const s = vibe.trackSummary(acc, null, {});
  assert.equal(s.score, 42);
  assert.equal(s.label, 'Moderate energy');
  assert.equal(s.timeShares.silent, 0.4);
  assert.equal(vibe.trackSummary(null).label, 'Unavailable');
});

test('pause points and progress follow the injected clock', () => {
  let clock = 0;
  const paced = bindTrack(wasm, () => (clock += 1.5));
  const at = [];
  let pauses = 0;
  let integrityAt = NaN;
  for (const step of paced.scanSteps({ id: 9, rate: 48000, chans: [left.subarray(0, 48000 * 10)] })) {
    if (step.pause) pauses++;
    if (step.message?.type === 'integrity') integrityAt = clock;
    if (step.message?.type === 'progress') at.push(clock);
  }
  assert.ok(pauses > at.length);
  // The copy and the integrity pass pause without progress; the forced point
  // that ends them carries the first progress, at the next read of the clock.
  assert.ok(integrityAt > 3);
  assert.equal(at[0], integrityAt + 1.5);
  for (let i = 1; i < at.length; i++) assert.ok(at[i] - at[i - 1] >= 100, `progress ${i} after ${at[i] - at[i - 1]} ms`);
});

test('the scan run in page-thread slices gives the same messages and result as run to the end', async () => {
  const { runSliced, runToEnd } = await import(join(build, 'node/app.mjs'));
  const [l, r] = syntheticStereo(8000, 12);
  const q = () => ({ id: 3, rate: 8000, chans: [l, r] });
  const whole = [];
  runToEnd(track.scanSteps(q()), (m) => whole.push(m));
  const sliced = [];
  const queue = [];
  runSliced(track.scanSteps(q()), (m) => sliced.push(m), { now: () => performance.now(), later: (cb) => queue.push(cb) }, 3, 1);
  let slices = 0;
  while (queue.length) { queue.shift()(); slices++; }
  assert.ok(slices > 1, 'ran in several slices');
  const shape = (ms) => ms.filter((m) => m.type !== 'progress').map((m) => m.type);
  assert.deepEqual(shape(sliced), ['integrity', 'done']);
  assert.deepEqual(shape(whole), shape(sliced));
  const a = whole.at(-1).r;
  const b = sliced.at(-1).r;
  assert.deepEqual(Array.from(b.sec.harmony), Array.from(a.sec.harmony));
  assert.deepEqual(b.sections, a.sections);
  assert.deepEqual(b.integ, a.integ);
});

test('the scan constants come from the module', () => {
  assert.deepEqual({ ...track.SCAN_DEFAULTS }, { N: 8192, rows: 256, fmin: 40, fmax: 9000, envBins: 4096 });
  assert.equal(track.MAX_SECONDS, 600);
  assert.equal(track.MAXRUN, 20000);
});
