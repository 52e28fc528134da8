// `ondaleum analyze` as a user runs it: the binary on files this test
// writes. Its numbers must be the page's (the scan through core.wasm on the
// same samples), and bad files must each get their line, their record and
// exit status 1 while the good files in the same call are still analysed.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdtempSync, mkdirSync, writeFileSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

const build = process.env.ONDALEUM_BUILD;
const exe = process.env.ONDALEUM_EXE;
const writer = process.env.ONDALEUM_AUDIO_WRITER;
if (!build || !exe || !writer) throw new Error('set ONDALEUM_BUILD, ONDALEUM_EXE and ONDALEUM_AUDIO_WRITER');
const { loadCore, bindTrack } = await import(join(build, 'node/core.mjs'));
const wasm = await loadCore(readFileSync(join(build, 'page/core.wasm')));
const track = bindTrack(wasm);

const dir = mkdtempSync(join(tmpdir(), 'ondaleum-cli-'));
process.on('exit', () => rmSync(dir, { recursive: true, force: true }));

const revive = (_k, v) => (v === 'NaN' ? NaN : v === 'Infinity' ? Infinity : v === '-Infinity' ? -Infinity : v);

function analyze(args) {
  const r = spawnSync(exe, ['analyze', ...args], { encoding: 'utf8', maxBuffer: 1 << 28 });
  const lines = r.stdout.split('\n').filter((l) => l !== '');
  const records = lines.map((l) => (l.startsWith('{') ? JSON.parse(l, revive) : l));
  return { status: r.status, records, stdout: r.stdout, stderr: r.stderr };
}

// 16-bit PCM WAV of interleaved integer samples.
function wav16(path, ints, rate, channels) {
  const data = Buffer.alloc(ints.length * 2);
  ints.forEach((v, i) => data.writeInt16LE(v, 2 * i));
  const h = Buffer.alloc(44);
  h.write('RIFF', 0); h.writeUInt32LE(36 + data.length, 4); h.write('WAVE', 8); h.write('fmt ', 12);
  h.writeUInt32LE(16, 16); h.writeUInt16LE(1, 20); h.writeUInt16LE(channels, 22); h.writeUInt32LE(rate, 24);
  h.writeUInt32LE(rate * 2 * channels, 28); h.writeUInt16LE(2 * channels, 32); h.writeUInt16LE(16, 34);
  h.write('data', 36); h.writeUInt32LE(data.length, 40);
  writeFileSync(path, Buffer.concat([h, data]));
}

function flac16(path, ints, rate, channels) {
  const input = Buffer.alloc(ints.length * 2);
  ints.forEach((v, i) => input.writeInt16LE(v, 2 * i));
  const r = spawnSync(writer, [path, String(rate), String(channels)], { input });
  assert.equal(r.status, 0, r.stderr?.toString());
}

// Twelve seconds of stereo in four parts (a chord of triangle waves, a
// quieter one, a clipped cluster, a high one), quantised to 16 bits.
function material(rate) {
  const L = 12 * rate;
  const tri = (n, period) => 4 * Math.abs((n % period) / period - 0.5) - 1;
  const periods = [[100, 150, 200], [100, 126, 150], [113, 120, 127], [200, 300, 400]];
  const levels = [0.25, 0.125, 0.5, 0.0625];
  const ints = new Int16Array(2 * L);
  const q = (x) => Math.max(-32768, Math.min(32767, Math.round(x * 32768)));
  for (let i = 0; i < L; i++) {
    const part = Math.floor(i / rate / 3) % 4;
    const [p0, p1, p2] = periods[part];
    const a = tri(i, p0), b = tri(i, p1), c = tri(i, p2);
    let l = levels[part] * (a + 0.5 * b + 0.25 * c);
    if (part === 2) l = Math.min(Math.max(l * 2, -0.9), 0.9);
    ints[2 * i] = q(l);
    ints[2 * i + 1] = q(levels[part] * (0.5 * a + b + 0.25 * c));
  }
  const left = new Float32Array(L), right = new Float32Array(L);
  for (let i = 0; i < L; i++) { left[i] = ints[2 * i] / 32768; right[i] = ints[2 * i + 1] / 32768; }
  return { ints, chans: [left, right] };
}

// The page's scan, and its words, through core.wasm.
function pageScan(chans, rate) {
  let done;
  // The samples are 16-bit, as the page learns from the file's header.
  for (const step of track.scanSteps({ type: 'scan', id: 1, rate, a4: 440, lossless: true, step: 2 ** -15, chans })) {
    if (step.message?.type === 'done') done = step.message.r;
  }
  return { r: done, words: done.words };
}

function close(want, got, what) {
  if (Number.isNaN(want)) return assert.ok(Number.isNaN(got), `${what}: want NaN, got ${got}`);
  if (want === got) return;
  assert.ok(Math.abs(want - got) <= 1e-9 * Math.abs(want), `${what}: want ${want}, got ${got}`);
}

// Equal records, numbers within 1e-9 relative (the native and WebAssembly
// builds may differ in the last bits of a logarithm or of a long sum).
function alike(got, want, what) {
  if (typeof want === 'number') return close(want, got, what);
  if (want === null || typeof want !== 'object') return assert.equal(got, want, what);
  assert.equal(typeof got, 'object', what);
  assert.deepEqual(Object.keys(got).sort(), Object.keys(want).sort(), what);
  for (const k of Object.keys(want)) alike(got[k], want[k], `${what}.${k}`);
}

test('the numbers, sections, integrity and verdict of a WAV and a FLAC are the page\'s', () => {
  const rate = 44100;
  const { ints, chans } = material(rate);
  wav16(join(dir, 'music.wav'), ints, rate, 2);
  flac16(join(dir, 'music.flac'), ints, rate, 2);
  const { r, words } = pageScan(chans, rate);
  const run = analyze(['-j', '2', join(dir, 'music.wav'), join(dir, 'music.flac')]);
  assert.equal(run.status, 0, run.stderr);
  assert.equal(run.stderr, '');
  assert.equal(run.records.length, 2);
  for (const rec of run.records) {
    assert.equal(rec.rate, rate);
    assert.equal(rec.channels, 2);
    assert.equal(rec.duration, r.duration);
    assert.equal(rec.seconds.T, r.T);
    for (const key of ['harmony', 'rough', 'rmsDb']) {
      for (let s = 0; s < r.T; s++) close(r.sec[key][s], rec.seconds[key][s], `${rec.file} ${key}[${s}]`);
    }
    assert.deepEqual(rec.integrity, r.integ);
    assert.deepEqual(rec.clipped.ranges, r.clips.ranges);
    alike(rec.insight, r.insight, 'insight');
    assert.deepEqual(
      rec.sections.map((s) => ({ start: s.start, end: s.end, harmony: s.harmony, pcs: s.pcs, pf: s.pf, f: s.f, a: s.a })),
      r.sections.map((s) => ({ ...s, pf: [...s.pf], f: [...s.f], a: [...s.a] })));
    assert.deepEqual(rec.sections.map((s) => s.letter), r.sections.map((_, i) => 'ABCDEFGHIJKL'[i]));
    alike(rec.verdict, words.report.verdict, 'verdict');
    alike({ ...rec.texts, scope: '' }, { ...words.report.insight, scope: '' }, 'texts');
    assert.deepEqual(rec.sections.map((s) => [s.letter, s.notes, s.band]), words.sections.map((s) => [s.letter, s.notes, s.band]));
    assert.equal(rec.texts.scope, `${rec.file} · Calculated from the complete recording, including passages you skip.`);
  }
  assert.equal(run.records[0].integrity.level, 'Distorted');
  assert.ok(run.records[0].clipped.ranges.length > 0);

  // The table the page builds is the CSV's, figures ungrouped.
  const csv = analyze(['--csv', join(dir, 'music.wav')]);
  assert.equal(csv.status, 0, csv.stderr);
  const rows = csv.records.slice(1).map((line) => line.split(',').slice(1, 7));
  assert.deepEqual(rows, words.report.rows.map((row) => [...row.slice(0, 5), row[5].replaceAll('\u00a0', '')]));
});

test('bad inputs: one line each on standard error, an error record in place, exit status 1', () => {
  const rate = 8000;
  const good = new Int16Array(2 * rate).map((_, i) => Math.round(8000 * Math.sin(i * 0.2)));
  wav16(join(dir, 'good.wav'), good, rate, 1);
  mkdirSync(join(dir, 'folder.wav'));
  writeFileSync(join(dir, 'empty.wav'), '');
  const whole = readFileSync(join(dir, 'good.wav'));
  writeFileSync(join(dir, 'truncated.wav'), whole.subarray(0, whole.length / 2));
  let seed = 1;
  writeFileSync(join(dir, 'random.wav'), Buffer.from(Array.from({ length: 65536 }, () => (seed = (seed * 1103515245 + 12345) >>> 0) >>> 24)));
  writeFileSync(join(dir, 'text.mp3'), 'This is a text file, not a recording.\n'.repeat(200));
  wav16(join(dir, 'long.wav'), new Int16Array(660 * 1000), 1000, 1);  // eleven minutes at 1 kHz

  const table = [
    ['missing.wav', 'no such file'],
    ['folder.wav', 'it is a directory'],
    ['empty.wav', 'the file is empty'],
    ['truncated.wav', 'the file is truncated (it ends before the samples its header announces)'],
    ['random.wav', 'not a recognised audio format'],
    ['text.mp3', 'not a recognised audio format'],
  ];
  // Eleven minutes: longer than the window's panel takes, analysed whole here.
  const names = ['good.wav', ...table.map(([n]) => n), 'long.wav', 'good.wav'];
  const run = analyze(['-j', '3', ...names.map((n) => join(dir, n))]);
  assert.equal(run.status, 1);
  assert.deepEqual(run.stderr.split('\n').filter(Boolean), table.map(([n, why]) =>
    `Could not decode "${join(dir, n)}": ${why}`));
  assert.deepEqual(run.records.map((r) => r.file), names.map((n) => join(dir, n)));
  table.forEach(([n, why], i) => assert.deepEqual(run.records[i + 1], { file: join(dir, n), error: why }));
  for (const r of [run.records[0], run.records.at(-1)]) {
    assert.equal(r.error, undefined);
    assert.equal(r.rate, rate);
  }
  const long = run.records.at(-2);
  assert.equal(long.error, undefined);
  assert.deepEqual([long.duration, long.seconds.T, long.integrity.level], [660, 660, 'Clean']);
});

test('the lossy fixtures decode whole: an MP3 and an Ogg whose counts are the decoder\'s estimates', () => {
  const fixtures = new URL('../browser/fixtures/', import.meta.url).pathname;
  const run = analyze([join(fixtures, 'two-tones.mp3'), join(fixtures, 'two-tones.ogg')]);
  assert.equal(run.status, 0, run.stderr);
  for (const r of run.records) {
    assert.equal(r.error, undefined, r.file);
    assert.equal(r.why, 'lossy', r.file);
    assert.ok(r.duration >= 1, r.file);
  }
});

test('CSV, usage errors, help and version', () => {
  const csv = analyze(['--csv', join(dir, 'good.wav'), join(dir, 'missing.wav')]);
  assert.equal(csv.status, 1);
  assert.equal(csv.records[0], 'file,Time,Harmony,Band,Pitches / interval,Roughest pair (share),Clipped samples,Error');
  assert.equal(csv.records.length, 1 + 2 + 1);
  assert.ok(csv.records[1].startsWith(`${join(dir, 'good.wav')},0:00,`));
  assert.equal(csv.records[3], `${join(dir, 'missing.wav')},,,,,,,no such file`);

  for (const args of [[], ['--a4', '441', 'x.wav'], ['--nonsense', 'x.wav']]) {
    const r = analyze(args);
    assert.equal(r.status, 2);
    assert.equal(r.stdout, '');
    assert.match(r.stderr, /Try 'ondaleum analyze --help'/);
  }
  const help = analyze(['--help']);
  assert.equal(help.status, 0);
  assert.match(help.stdout, /^Usage: ondaleum analyze \[options\] FILE/);
  const version = analyze(['--version']);
  assert.match(version.stdout, /^Ondaleum \d+\.\d+\.\d+\n$/);
});

test('odd inputs: each one stderr line in its own words, the exit status, and every output line valid JSON', () => {
  const odd = join(dir, 'odd');
  mkdirSync(odd);
  const rate = 8000;
  const tone = Int16Array.from({ length: 12 * rate }, (_, i) => Math.round(8000 * Math.sin(i * 0.05)));
  const raw = Buffer.from(tone.buffer);
  const write = (name) => {
    const r = spawnSync(writer, [join(odd, name), String(rate), '1'], { input: raw });
    assert.equal(r.status, 0, r.stderr?.toString());
    return readFileSync(join(odd, name));
  };
  const mp3 = write('whole.mp3');
  const flac = write('whole.flac');
  // A deterministic scramble of part of a file.
  const damaged = (bytes, from, length) => {
    const out = Buffer.from(bytes);
    let seed = 9;
    for (let i = from; i < from + length; i++) out[i] = (seed = (seed * 1103515245 + 12345) >>> 0) >>> 24;
    return out;
  };
  writeFileSync(join(odd, 'half.mp3'), mp3.subarray(0, mp3.length / 2));
  writeFileSync(join(odd, 'damaged.mp3'), damaged(mp3, mp3.length / 3, 3000));
  // Noise that starts with five silent MPEG frames: the decoder finds them and nothing after.
  const noise = damaged(Buffer.alloc(60000), 0, 60000);
  for (let k = 0; k < 5; k++) {
    noise.fill(0, k * 417, (k + 1) * 417);
    Buffer.from([0xff, 0xfb, 0x90, 0x64]).copy(noise, k * 417);
  }
  writeFileSync(join(odd, 'noise.mp3'), noise);
  writeFileSync(join(odd, 'damaged.flac'), damaged(flac, flac.length / 2, 2000));
  // An ID3v2.4 tag (one title frame, padding) before the FLAC, as some taggers write.
  const tag = Buffer.alloc(256);
  Buffer.from('ID3\x04\x00\x00\x00\x00\x01\x76TIT2\x00\x00\x00\x05\x00\x00\x03abcd', 'latin1').copy(tag);
  writeFileSync(join(odd, 'tagged.flac'), Buffer.concat([tag, flac]));
  wav16(join(odd, 'long.wav'), new Int16Array(600500), 1000, 1);  // 600.5 s
  // Names no UTF-8 reader can take as they are: made by the shell, byte for byte.
  const sh = (script) => spawnSync('sh', ['-c', script, 'sh', odd, exe], { encoding: 'utf8', timeout: 20000 });
  assert.equal(sh('cp "$1/whole.flac" "$1/$(printf "caf\\351 \\377.flac")" && mkfifo "$1/pipe.wav"').status, 0);

  const damagedWhy = 'the audio data is damaged (the decoder lost its place in the stream)';
  const table = [
    // name as the shell writes it, name as the message shows it, stderr reason (null: analysed)
    ['pipe.wav', '"DIR/pipe.wav"', 'it is not a regular file (a pipe, device or socket)'],
    ['$(printf "caf\\351 \\377.flac")', '"DIR/caf\\xe9 \\xff.flac"', null],
    ['$(printf "two\\nlines.wav")', '"DIR/two\\nlines.wav"', 'no such file'],
    ['half.mp3', '"DIR/half.mp3"', 'the file is truncated (it ends before the frames its header announces)'],
    ['damaged.mp3', '"DIR/damaged.mp3"', 'the MP3 data is damaged (its frames could not be decoded)'],
    ['noise.mp3', '"DIR/noise.mp3"', 'no MP3 audio found (the bytes only look like MP3 frames in places)'],
    ['damaged.flac', '"DIR/damaged.flac"', damagedWhy],
    ['tagged.flac', '"DIR/tagged.flac"', null],
    ['long.wav', '"DIR/long.wav"', null],
  ];
  for (const [name, shown, why] of table) {
    // One file a run, so a hang or a stray line is pinned on its case.
    const r = sh(`exec "$2" analyze "$1/${name}"`);
    assert.equal(r.error, undefined, `${shown} did not finish: ${r.error}`);
    assert.equal(r.status, why ? 1 : 0, `${shown}: ${r.stderr}`);
    const message = why ? [`Could not decode ${shown}: ${why}`] : [];
    assert.deepEqual(r.stderr.split('\n').filter(Boolean), message.map((m) => m.replace('DIR', odd)), shown);
    const lines = r.stdout.split('\n').filter(Boolean);
    assert.equal(lines.length, 1, shown);
    const record = JSON.parse(lines[0]);  // throws on invalid JSON
    if (why) assert.equal(record.error, why, shown);
    else assert.equal(record.duration, name === 'long.wav' ? 600.5 : 12, shown);
  }
  // The name in the record: bytes that are not UTF-8 become U+FFFD, the rest stays.
  const named = JSON.parse(sh('exec "$2" analyze "$1/$(printf "caf\\351 \\377.flac")"').stdout);
  assert.equal(named.file, join(odd, 'caf\uFFFD \uFFFD.flac'));
});
