// The self-test's runner over a fake lab: the user's file and source are put
// back after a run, a user who picks another source mid-run keeps it, a
// second start is refused while one runs, and cancelling stops at once.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { join } from 'node:path';

const build = process.env.ONDALEUM_BUILD;
if (!build) throw new Error('set ONDALEUM_BUILD to the build folder');
const { createSelfTestRunner, fileRateFor, SELF_TEST_TEXT } = await import(join(build, 'node/app.mjs'));

const core = {
  count: () => 3,
  readAt: () => 0.5,
  settleAt: () => 0.2,
  name: (i) => `case ${i}`,
  wav: () => new Uint8Array(8),
  judge: (i) => [{ quantity: 'q', expected: 'e', measured: 'm', tolerance: 't', pass: i !== 1 }],
  summary: (p, n) => `${n - p} of ${n} failed`,
};

/** A lab whose loads decode on the next poll and whose playback moves 0.1 s a poll. */
function fakeLab({ loaded = null, source = 'tones', onPoll = () => {} } = {}) {
  const calls = [];
  const lab = {
    S: { source, a4: 440, pcs: [], f1: 0, f2: 0, ratio: null, beatHz: 0, harmony: 0 },
    name: loaded ? 'mine.wav' : '', loaded, pos: 0, polls: 0, pending: null,
  };
  const host = {
    S: lab.S, core,
    audio: () => ({ sampleRate: 48000 }),
    binHz: () => 48000 / 8192,
    loadFile: (f) => { lab.pending = f; calls.push(['loadFile', f.name]); },
    fileName: () => lab.name,
    loaded: () => lab.loaded,
    useBuffer: (buf, label) => { calls.push(['useBuffer', buf, label]); },
    startFile: () => { lab.S.source = 'file'; lab.pos = 0; },
    stopFile: () => {},
    seek: () => {},
    position: () => lab.pos,
    heard: () => true,
    scanState: () => 'ready',
    scanResult: () => null,
    setSource: (s) => { lab.S.source = s; calls.push(['setSource', s]); },
    sleep: async () => {
      lab.polls++;
      lab.pos += 0.1;
      if (lab.pending) {
        lab.name = lab.pending.name;
        lab.loaded = { buf: `buffer of ${lab.name}`, info: { label: lab.name } };
        lab.pending = null;
      }
      onPoll(lab);
    },
  };
  return { lab, host, calls };
}

test('the user\'s file and source come back after a run', async () => {
  const mine = { buf: 'my buffer', info: { label: 'Mine · 0:03 · 48 kHz', nativeRate: 48000, lossless: true } };
  const { host, calls, lab } = fakeLab({ loaded: mine, source: 'tones' });
  const runner = createSelfTestRunner(host);
  const out = await runner.run();
  assert.equal(out.finished, true);
  assert.deepEqual(out.cases.map((c) => c.pass), [true, false, true]);
  assert.equal(out.summary, '1 of 3 failed');
  assert.deepEqual([out.contextRate, out.fileRate], [48000, 44100]);
  assert.deepEqual(calls.filter((c) => c[0] !== 'loadFile'),
    [['useBuffer', 'my buffer', 'Mine · 0:03 · 48 kHz'], ['setSource', 'tones']]);
  assert.equal(out.restored, SELF_TEST_TEXT.reloaded('Mine · 0:03 · 48 kHz') + SELF_TEST_TEXT.source(true));
  assert.equal(lab.S.source, 'tones');
});

test('the live input is not opened again by the test, and the run says so', async () => {
  const { host, calls } = fakeLab({ source: 'live' });
  const out = await createSelfTestRunner(host).run({ only: [0] });
  assert.equal(out.restored, SELF_TEST_TEXT.leftLoaded + SELF_TEST_TEXT.liveStopped);
  assert.ok(!calls.some((c) => c[0] === 'setSource'));
});

test('without a file before, the run says its last signal stays loaded', async () => {
  const { host, calls } = fakeLab({ source: 'file' });
  const out = await createSelfTestRunner(host).run({ only: [2] });
  assert.deepEqual(out.cases.map((c) => c.index), [2]);
  assert.equal(out.restored, SELF_TEST_TEXT.leftLoaded);
  assert.deepEqual(calls, [['loadFile', 'self-test-3.wav']]);
});

test('a source chosen during the run stops it and is kept; the user\'s file comes back', async () => {
  const { host, calls } = fakeLab({
    loaded: { buf: 'b', info: { label: 'Mine' } },
    onPoll: (lab) => { if (lab.polls === 10) lab.S.source = 'tones'; },
  });
  const out = await createSelfTestRunner(host).run();
  assert.equal(out.finished, false);
  assert.equal(out.summary, SELF_TEST_TEXT.interrupted);
  // The user's file comes back; their source stays.
  assert.equal(out.restored, SELF_TEST_TEXT.reloaded('Mine') + SELF_TEST_TEXT.sourceKept);
  assert.deepEqual(calls.filter((c) => c[0] !== 'loadFile'), [['useBuffer', 'b', 'Mine']]);
  assert.equal(host.S.source, 'tones');
});

test('a file the user picks during the run stops it and stays loaded', async () => {
  const { host, calls } = fakeLab({
    loaded: { buf: 'b', info: { label: 'Mine' } },
    onPoll: (lab) => { if (lab.polls === 10) lab.name = 'other.flac'; },
  });
  const out = await createSelfTestRunner(host).run();
  assert.equal(out.summary, SELF_TEST_TEXT.interrupted);
  assert.equal(out.restored, SELF_TEST_TEXT.kept);
  assert.ok(!calls.some((c) => c[0] === 'useBuffer' || c[0] === 'setSource'));
});

test('one run at a time, and cancel stops it', async () => {
  let runner;
  const { host } = fakeLab({ onPoll: (lab) => { if (lab.polls === 3) runner.cancel(); } });
  runner = createSelfTestRunner(host);
  const first = runner.run();
  assert.equal((await runner.run()).summary, SELF_TEST_TEXT.busy);
  const out = await first;
  assert.equal(out.summary, SELF_TEST_TEXT.cancelled);
  assert.equal(out.cases.length, 0);
  assert.equal(runner.running(), false);
  assert.deepEqual([fileRateFor(44100), fileRateFor(48000)], [48000, 44100]);
});
