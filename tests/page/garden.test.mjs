// The Resonance Garden through core.wasm, as the page calls it: the same
// worked values as the native tests, so the binding and the WebAssembly
// build are checked too.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import { join } from 'node:path';

const build = process.env.ONDALEUM_BUILD;
const { loadCore, bindCore, bindGarden } = await import(join(build, 'node/core.mjs'));
const w = await loadCore(await readFile(join(build, 'page/core.wasm')));
const core = bindCore(w);
const g = bindGarden(w);

test('Bessel values and ratios', () => {
  assert.deepEqual(g.besselInto(0, 0, [0, 0, 0, 0]), [1, 1, 0, 0]);
  const v = g.besselInto(10, 3, new Float64Array(4));
  [-0.2459357645, 0.0583793793, -0.2196026861, 0.0434727462].forEach((want, i) => assert.ok(Math.abs(v[i] - want) < 1e-7, `slot ${i}`));
  assert.deepEqual(g.smallRatio(1), { p: 1, q: 1, cents: 0 });
  assert.equal(g.smallRatio(2).p, 2);
  assert.equal(g.smallRatio(25), null);
});

test('the default fifth prepares six waves and a reproducible field', () => {
  const f1 = core.midiHz(60, 440);
  const peaks = core.mergePeaks([...core.tonePartials(f1, 'harm'), ...core.tonePartials(core.intervalHz(f1, 'P5', 'tet'), 'harm')]);
  const m = g.prepare(peaks, 86.5, NaN, 343 * 159 / 16);
  assert.deepEqual(m.waves.map((x) => x.m), [2, 5, 3, 4, 4, 11]);
  assert.deepEqual(m.waves.map((x) => [x.ratio.p, x.ratio.q]), [[1, 1], [3, 2], [2, 1], [3, 1], [3, 1], [9, 2]]);
  const a = g.fieldGrid(m, 33, 0.5);
  const b = g.fieldGrid(m, 33, 0.5);
  assert.deepEqual(a, b);
  assert.equal(a.data[0], 0);  // a corner lies outside the disc
  assert.ok(a.data[16 * 33 + 16] > 0);
  const s = g.fieldAt(m, 0.3, -0.4, 0.5);
  assert.ok(Math.abs(s.energy - (m.coherence * (s.re ** 2 + s.im ** 2) + (1 - m.coherence) * s.incoherent)) < 1e-12);
});
