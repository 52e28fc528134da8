// The scan run against a stand-in worker and a fake clock: the ping before
// any audio, the 3 s fallback with the same messages in the same order,
// cancellation while asking and while running locally, and worker failures
// before and after the audio was handed over.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { join } from 'node:path';

const build = process.env.ONDALEUM_BUILD;
if (!build) throw new Error('set ONDALEUM_BUILD to the build folder');
const { runScan, workerLoop, WORKER_ANSWER_MS, KEEP_WORKER_BYTES } = await import(join(build, 'node/scan.mjs'));

// A scan of a few steps, each costing 5 ms on the fake clock.
function* fakeScan(clock, q) {
  yield { message: { type: 'integrity', id: q.id, integ: { level: 'Clean', flags: [] } }, transfer: [] };
  for (let i = 0; i < 6; i++) {
    clock.t += 5;
    yield i % 2 === 0 ? { message: { type: 'progress', id: q.id, stage: 'frames', frac: i / 6 }, transfer: [] } : { pause: true };
  }
  yield { message: { type: 'done', id: q.id, r: { n: q.chans.length } }, transfer: [q.chans[0].buffer] };
}

/** A fake environment: timers and tasks run only when the test says so. */
function harness({ worker = 'answers', module = {} } = {}) {
  const clock = { t: 0 };
  const tasks = [];
  const timers = new Map();
  let nextTimer = 1;
  const workers = [];
  const env = {
    startWorker() {
      if (worker === 'none') throw new Error('blocked by policy');
      const w = {
        sent: [], terminated: false, onmessage: null, onerror: null, onmessageerror: null,
        postMessage(m, transfer = []) {
          this.sent.push({ m, transfer });
          if (worker === 'silent' || this.terminated) return;
          if (m.type === 'ping') tasks.push(() => this.onmessage?.({ data: { type: 'pong' } }));
          else if (worker === 'answers') tasks.push(() => workerLoop((msg) => this.onmessage?.({ data: msg }), async () => (q) => fakeScan(clock, q))(m));
        },
        terminate() { this.terminated = true; },
      };
      workers.push(w);
      return w;
    },
    module: () => module,
    localScan: (q) => fakeScan(clock, q),
    slices: { now: () => clock.t, later: (cb) => tasks.push(cb) },
    setTimer: (cb, ms) => { const id = nextTimer++; timers.set(id, { cb, at: clock.t + ms }); return id; },
    clearTimer: (id) => timers.delete(id),
  };
  return {
    env, clock, workers, timers,
    async drain() {
      for (let i = 0; i < 1000 && tasks.length; i++) {
        await tasks.shift()();
        await new Promise((r) => setImmediate(r));
      }
    },
    fire(ms) {
      clock.t += ms;
      for (const [id, t] of [...timers]) if (t.at <= clock.t) { timers.delete(id); t.cb(); }
    },
  };
}

const kinds = (msgs) => msgs.map((m) => (m.type === 'progress' ? `progress ${m.stage}` : m.type));

test('a worker that answers gets the audio only after "pong", moved, and is terminated on "done"', async () => {
  const h = harness();
  const got = [];
  const paths = [];
  let copies = 0;
  runScan(h.env, { id: 7, rate: 48000 }, () => { copies++; return [new Float32Array(4), new Float32Array(4)]; },
    (m) => got.push(m), (p) => paths.push(p));
  const w = h.workers[0];
  assert.deepEqual(w.sent.map((s) => s.m.type), ['ping']);
  assert.equal(copies, 0, 'no audio copied before the answer');
  await h.drain();
  assert.equal(copies, 1);
  const scan = w.sent[1];
  assert.equal(scan.m.type, 'scan');
  assert.equal(scan.m.module, h.env.module(), 'the compiled module travels with the scan');
  assert.equal(scan.transfer.length, 2, 'both channels are moved');
  assert.deepEqual(paths, ['worker']);
  assert.deepEqual(kinds(got), ['integrity', 'progress frames', 'progress frames', 'progress frames', 'done']);
  assert.ok(w.terminated);
  assert.equal(h.timers.size, 0, 'the answer timer is stopped');
});

test('a worker handed back after "done" serves the next scan; one that failed or was cancelled is ended', async () => {
  const h = harness();
  const kept = [];
  h.env.releaseWorker = (w) => kept.push(w);
  const start = h.env.startWorker.bind(h.env);
  h.env.startWorker = () => kept.pop() ?? start();
  const chans = () => [new Float32Array(4)];
  const got = [];
  runScan(h.env, { id: 1, rate: 48000 }, chans, (m) => got.push(m));
  await h.drain();
  assert.deepEqual(kept, [h.workers[0]], 'the finished worker is handed back');
  assert.equal(h.workers[0].terminated, false);
  assert.equal(h.workers[0].onmessage, null, 'and no longer heard');
  runScan(h.env, { id: 2, rate: 48000 }, chans, (m) => got.push(m));
  await h.drain();
  assert.equal(h.workers.length, 1, 'the second scan ran on the same worker');
  assert.deepEqual(got.filter((m) => m.type === 'done').map((m) => m.id), [1, 2]);
  assert.deepEqual(h.workers[0].sent.map((x) => x.m.type), ['ping', 'scan', 'ping', 'scan']);

  // A worker whose memory grew for a long recording is ended, so the memory goes with it.
  runScan(h.env, { id: 3, rate: 48000 }, () => [new Float32Array(KEEP_WORKER_BYTES / 4 + 1)], (m) => got.push(m));
  await h.drain();
  assert.deepEqual(got.filter((m) => m.type === 'done').map((m) => m.id), [1, 2, 3]);
  assert.ok(h.workers[0].terminated, 'the worker that scanned a long recording is ended');
  assert.deepEqual(kept, []);

  const run = runScan(h.env, { id: 4, rate: 48000 }, chans, () => {});
  run.cancel();
  assert.ok(h.workers[1].terminated, 'a cancelled scan ends its worker');
  assert.deepEqual(kept, []);
});

test('without an answer in 3 s, or without a worker, the scan runs locally with the same messages', async () => {
  const viaWorker = harness();
  const a = [];
  runScan(viaWorker.env, { id: 1, rate: 8000 }, () => [new Float32Array(2)], (m) => a.push(m));
  await viaWorker.drain();

  for (const worker of ['silent', 'none']) {
    const h = harness({ worker });
    const b = [];
    const paths = [];
    runScan(h.env, { id: 1, rate: 8000 }, () => [new Float32Array(2)], (m) => b.push(m), (p) => paths.push(p));
    if (worker === 'silent') {
      await h.drain();
      assert.equal(b.length, 0);
      h.fire(WORKER_ANSWER_MS - 1);
      await h.drain();
      assert.equal(b.length, 0, 'still waiting just before 3 s');
      h.fire(1);
      assert.ok(h.workers[0].terminated, 'the silent worker is abandoned');
    }
    await h.drain();
    assert.deepEqual(paths, ['local'], worker);
    assert.deepEqual(kinds(b), kinds(a), worker);
    assert.deepEqual(b.at(-1).r, a.at(-1).r, worker);
  }
});

test('cancel while asking prevents the fallback; cancel while local stops the slices', async () => {
  const asking = harness({ worker: 'silent' });
  const got = [];
  const run = runScan(asking.env, { id: 1, rate: 8000 }, () => { throw new Error('must not copy'); }, (m) => got.push(m));
  run.cancel();
  asking.fire(WORKER_ANSWER_MS);
  await asking.drain();
  assert.deepEqual(got, []);
  assert.ok(asking.workers[0].terminated);

  const local = harness({ worker: 'none' });
  const more = [];
  const r2 = runScan(local.env, { id: 2, rate: 8000 }, () => [new Float32Array(2)], (m) => {
    more.push(m);
    if (m.type === 'progress') r2.cancel();
  });
  await local.drain();
  assert.deepEqual(kinds(more), ['integrity', 'progress frames'], 'nothing after the cancel');
});

test('worker failures: before "pong" the scan runs locally; after it, an error with the failure\'s text or a default', async () => {
  const early = harness({ worker: 'silent' });
  const a = [];
  runScan(early.env, { id: 3, rate: 8000 }, () => [new Float32Array(2)], (m) => a.push(m));
  early.workers[0].onerror({ message: 'script blocked', preventDefault() {} });
  await early.drain();
  assert.equal(a.at(-1).type, 'done');

  for (const [text, expected] of [['out of memory', 'out of memory'], [undefined, 'the analysis worker stopped']]) {
    const h = harness({ worker: 'pongOnly' });
    const b = [];
    runScan(h.env, { id: 4, rate: 8000 }, () => [new Float32Array(2)], (m) => b.push(m));
    await h.drain();
    assert.equal(h.workers[0].sent[1].m.type, 'scan');
    h.workers[0].onerror({ message: text });
    await h.drain();
    assert.deepEqual(b, [{ type: 'error', id: 4, message: expected }]);
    assert.ok(h.workers[0].terminated);
  }
});

test('the worker program answers "ping" alone and turns a failing scan into an error with the id', async () => {
  const out = [];
  const loop = workerLoop((m) => out.push(m), async () => () => { throw new Error('bad request'); });
  await loop({ type: 'ping' });
  await loop({ type: 'scan', id: 9, module: {}, rate: 8000, chans: [] });
  assert.deepEqual(out, [{ type: 'pong' }, { type: 'error', id: 9, message: 'bad request' }]);
});
