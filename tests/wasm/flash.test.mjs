// The flash detector through core.wasm as the page's guard calls it: the
// same judgements the native table pins, so the binding's layout and the
// guard's lifetime are checked too.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import { join } from 'node:path';

const build = process.env.ONDALEUM_BUILD;
const { loadCore, bindFlash } = await import(join(build, 'node/core.mjs'));
const flash = bindFlash(await loadCore(await readFile(join(build, 'page/core.wasm'))));

const N = 42;
const cell = 900 / N;
const grey = (v) => new Uint8Array(N * N * 4).fill(v);

// Whole-stage black/white at `hz` flashes a second for three seconds at 60 fps.
function play(hz) {
  const guard = flash.flashGuard(N, N, cell, cell);
  const meter = flash.flashGuard(N, N, cell, cell);
  let limited = 0, shown = 0, most = 0;
  for (let f = 0; f < 180; f++) {
    const t = f / 60;
    const frame = grey(Math.floor(t * 2 * hz) % 2 ? 255 : 0);
    const share = guard.admit(frame, t, true);
    if (share < 255) limited++;
    // What is shown: the shown frame blended toward the new one by share/255.
    shown = Math.round(shown + ((frame[0] - shown) * share) / 255);
    meter.admit(grey(shown), t, false);
    most = Math.max(most, meter.flashes());
  }
  guard.free();
  meter.free();
  return { limited, most };
}

test('a whole-stage flash at 10 Hz is limited to three a second, at 2 Hz left alone', () => {
  const fast = play(10);
  assert.ok(fast.limited > 0);
  assert.ok(fast.most <= 3, `${fast.most} flashes shown in a second`);
  assert.deepEqual(play(2), { limited: 0, most: 2 });
});

test('a grid that cannot be judged gives no guard; a freed guard passes every frame', () => {
  assert.equal(flash.flashGuard(0, 4, 1, 1), null);
  assert.equal(flash.flashGuard(4, 4, NaN, 1), null);
  const g = flash.flashGuard(N, N, cell, cell);
  g.free();
  assert.equal(g.admit(grey(255), 0, true), 255);
  assert.equal(g.flashes(), 0);
});
