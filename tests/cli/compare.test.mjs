// `ondaleum compare` as a user runs it, on two files this test writes: a
// take and a later, louder, clipped copy of it. The record it prints must be
// the one the page builds through core.wasm from its own scans of the same
// samples, and a bad file or command line gets analyze's exit statuses.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdtempSync, writeFileSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { laterClippedCopy, tune, wav16 } from '../fixtures/tune.mjs';

const build = process.env.ONDALEUM_BUILD;
const exe = process.env.ONDALEUM_EXE;
if (!build || !exe) throw new Error('set ONDALEUM_BUILD and ONDALEUM_EXE');
const { loadCore, bindTrack, bindCompare } = await import(join(build, 'node/core.mjs'));
const wasm = await loadCore(readFileSync(join(build, 'page/core.wasm')));
const track = bindTrack(wasm);
const comparer = bindCompare(wasm);

const dir = mkdtempSync(join(tmpdir(), 'ondaleum-compare-'));
process.on('exit', () => rmSync(dir, { recursive: true, force: true }));

const revive = (_k, v) => (v === 'NaN' ? NaN : v === 'Infinity' ? Infinity : v === '-Infinity' ? -Infinity : v);
const RATE = 22050;

function compare(args) {
  const r = spawnSync(exe, ['compare', ...args], { encoding: 'utf8', maxBuffer: 1 << 28 });
  return { status: r.status, stdout: r.stdout, stderr: r.stderr };
}

/** Writes the samples as a 16-bit WAV; returns them as the file holds them. */
function writeWav(path, x) {
  const { bytes, samples } = wav16(x, RATE);
  writeFileSync(path, bytes);
  return samples;
}

// The page's scan of a file's samples, named as the window names a picked .wav (session/record_name.ts).
function pageSide(file, chans) {
  let done;
  for (const step of track.scanSteps({ type: 'scan', id: 1, rate: RATE, a4: 440, lossless: true, step: 2 ** -15, chans,
    file, format: 'WAV (Microsoft)', why: '' })) {
    if (step.message?.type === 'done') done = step.message.r;
    if (step.message?.type === 'error') throw new Error(step.message.message);
  }
  return comparer.side(done.files.side);
}

function close(want, got, what) {
  if (Number.isNaN(want)) return assert.ok(Number.isNaN(got), `${what}: want NaN, got ${got}`);
  if (want === got) return;
  assert.ok(Math.abs(want - got) <= 1e-9 * Math.max(1, Math.abs(want)), `${what}: want ${want}, got ${got}`);
}

// Equal records, numbers within 1e-9 (native and WebAssembly may differ in
// a logarithm's last bits); the scan times are the machines' own.
function alike(got, want, what) {
  if (typeof want === 'number') return close(want, got, what);
  if (want === null || typeof want !== 'object') return assert.equal(got, want, what);
  assert.equal(typeof got, 'object', what);
  assert.deepEqual(Object.keys(got).sort(), Object.keys(want).sort(), what);
  for (const k of Object.keys(want)) if (k !== 'ms') alike(got[k], want[k], `${what}.${k}`);
}

test('the command line and the page give the same comparison of a take and a later, clipped copy', () => {
  const take = tune(20, RATE);
  const a = join(dir, 'take.wav'), b = join(dir, 'copy.wav');
  const chansA = [writeWav(a, take)], chansB = [writeWav(b, laterClippedCopy(take, RATE, 3.7, 1.6, 0.4))];

  const run = compare([a, b]);
  assert.equal(run.status, 0, run.stderr);
  assert.equal(run.stderr, '');
  const lines = run.stdout.split('\n').filter((l) => l !== '');
  assert.equal(lines.length, 1);
  const cli = JSON.parse(lines[0], revive);

  const sa = pageSide(a, chansA), sb = pageSide(b, chansB);
  try {
    const page = comparer.compare(sa, sb).record;
    alike(cli, page, 'record');
    assert.ok(Math.abs(cli.offset.seconds - 3.7) <= cli.offset.step, `offset ${cli.offset.seconds}`);
    assert.equal(cli.offset.confidenceText, 'high');
    assert.ok(cli.differences.clipping.b.passages > 0);
    assert.equal(cli.differences.clipping.a.passages, 0);
    assert.match(cli.summary, /louder and clips in \d+ passages? where A does not/);
    assert.equal(cli.a.file, a);
    assert.equal(cli.b.integrity.level, 'Distorted');

    const csv = compare(['--csv', a, b]);
    assert.equal(csv.status, 0, csv.stderr);
    assert.equal(csv.stdout, comparer.alignedCsv(sa, sb, page.offset.used));
  } finally {
    sa.free();
    sb.free();
  }
});

test('a file that cannot be read: its line on standard error, an error record in its place, exit status 1', () => {
  const a = join(dir, 'short.wav');
  writeWav(a, tune(5, RATE));
  const missing = join(dir, 'missing.wav');
  const run = compare([a, missing]);
  assert.equal(run.status, 1);
  assert.match(run.stderr, /^Could not decode ".*missing\.wav": /);
  const rec = JSON.parse(run.stdout, revive);
  assert.equal(rec.a.file, a);
  assert.equal(rec.b.file, missing);
  assert.ok(rec.b.error);
  assert.equal(rec.offset, null);
});

test('usage: two files and known options, exit status 2; --help exits 0', () => {
  for (const args of [[], ['one.wav'], ['a', 'b', 'c'], ['--a4', '415', 'a', 'b'], ['--frobnicate', 'a', 'b']]) {
    const run = compare(args);
    assert.equal(run.status, 2, args.join(' '));
    assert.match(run.stderr, /^ondaleum compare: .*\nTry 'ondaleum compare --help'\.\n$/);
    assert.equal(run.stdout, '');
  }
  const help = compare(['--help']);
  assert.equal(help.status, 0);
  assert.match(help.stdout, /^Usage: ondaleum compare \[options\] A B\n/);
});
