// The scan driver's two ways of running the steps, with an injected clock
// and scheduler: slices end at the first pause point after their time, a
// stopped run posts nothing more and frees the scan, and a scan that throws
// ends in an "error" message.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { join } from 'node:path';

const build = process.env.ONDALEUM_BUILD;
if (!build) throw new Error('set ONDALEUM_BUILD to the build folder');
const { runToEnd, runSliced } = await import(join(build, 'node/app.mjs'));

// A fake scan: each pause costs `cost` ms on the clock; messages in between.
function* fakeScan(clock, { pauses = 20, cost = 3, fail = false } = {}, freed = { value: false }) {
  try {
    yield { message: { type: 'integrity', id: 1, integ: { level: 'Clean', flags: [] } }, transfer: [] };
    for (let i = 0; i < pauses; i++) {
      clock.t += cost;
      if (fail && i === 5) throw new Error('out of memory');
      yield i % 4 === 0 ? { message: { type: 'progress', id: 1, stage: 'frames', frac: i / pauses }, transfer: [] } : { pause: true };
    }
    yield { message: { type: 'done', id: 1, r: {} }, transfer: [new ArrayBuffer(8)] };
  } finally {
    freed.value = true;
  }
}

function host(clock) {
  const queue = [];
  return { queue, now: () => clock.t, later: (cb) => queue.push(cb), run() { let n = 0; while (queue.length) { queue.shift()(); n++; } return n; } };
}

test('runToEnd and runSliced post the same messages in the same order', () => {
  const a = [];
  const clockA = { t: 0 };
  runToEnd(fakeScan(clockA), (m, tr) => a.push([m.type, tr.length]));
  const b = [];
  const clockB = { t: 0 };
  const h = host(clockB);
  runSliced(fakeScan(clockB), (m, tr) => b.push([m.type, tr.length]), h, 1, 8);
  const slices = h.run();
  assert.deepEqual(b, a);
  assert.deepEqual(a.at(-1), ['done', 1]);
  // 3 ms between steps: a slice ends at the first bare pause 8 ms or more
  // after it began (a progress message never ends one), so most slices take
  // three or four steps.
  assert.equal(slices, 6);
});

test('a stopped run posts nothing more and frees the scan', () => {
  const clock = { t: 0 };
  const freed = { value: false };
  const h = host(clock);
  const got = [];
  const stop = runSliced(fakeScan(clock, {}, freed), (m) => got.push(m.type), h, 1, 8);
  h.queue.shift()();  // one slice
  stop();
  h.run();
  assert.ok(freed.value, 'the generator was closed');
  assert.ok(!got.includes('done'));
  stop(); // twice is harmless
});

test('a scan that throws ends in an error message, in either way of running', () => {
  for (const sliced of [false, true]) {
    const clock = { t: 0 };
    const got = [];
    const post = (m) => got.push(m);
    if (sliced) {
      const h = host(clock);
      runSliced(fakeScan(clock, { fail: true }), post, h, 42);
      h.run();
    } else {
      runToEnd(fakeScan(clock, { fail: true }), post, 42);
    }
    assert.deepEqual(got.at(-1), { type: 'error', id: 42, message: 'out of memory' }, sliced ? 'sliced' : 'to the end');
  }
});
