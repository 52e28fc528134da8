// The views' shared helpers as the page uses them: the generator and grid
// helpers through core.wasm, and the TypeScript wording and peak helpers.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import { join } from 'node:path';

const build = process.env.ONDALEUM_BUILD;
if (!build) throw new Error('set ONDALEUM_BUILD to the build folder');
const app = await import(join(build, 'node/app.mjs'));
const ctx = app.createAppContext(await app.loadCore(await readFile(join(build, 'page/core.wasm'))));
// The helpers as a view receives them, bound to the context's state.
const kit = ctx.kit;

test('rng: the same seed gives the same sequence, every value in [0, 1)', () => {
  const a = kit.rng(0x5eed);
  const b = kit.rng(0x5eed);
  const c = kit.rng(0x7a11);
  const xs = Array.from({ length: 20000 }, () => a());
  assert.deepEqual(Array.from({ length: 20000 }, () => b()), xs);
  assert.ok(xs.every((x) => x >= 0 && x < 1));
  assert.notEqual(c(), xs[0]);
  // The published mulberry32 sequence, so stills look the same everywhere.
  assert.equal(kit.rng(0)(), 0.26642920868471265);
  assert.equal(kit.rng(-1)(), kit.rng(0xffffffff)());
});

test('strongestPeaks keeps valid peaks, strongest first, stable on ties, and leaves its input alone', () => {
  const peaks = [
    { f: 100, a: 0.5 }, { f: 150, a: NaN }, { f: 200, a: 0.9 }, { f: Infinity, a: 1 },
    { f: 250, a: 0.5 }, { f: 300, a: 0 }, { f: -5, a: 0.7 }, { f: 400, a: -1 }, { f: 500, a: 0.2 },
  ];
  const before = structuredClone(peaks);
  assert.deepEqual(kit.strongestPeaks(3, peaks), [{ f: 200, a: 0.9 }, { f: 100, a: 0.5 }, { f: 250, a: 0.5 }]);
  assert.deepEqual(kit.strongestPeaks(10, peaks).map((p) => p.f), [200, 100, 250, 500]);
  assert.deepEqual(peaks, before);
  assert.deepEqual(kit.strongestPeaks(0, peaks), []);
});

test('formatHz and currentTier', () => {
  const cases = [[99.96, '100.0'], [100, '100'], [392.0, '392'], [41.66, '41.7'], [261.5, '262'], [0.05, '0.1'], [NaN, '–']];
  for (const [f, want] of cases) assert.equal(app.formatHz(f), want, `formatHz(${f})`);
  const S = ctx.S;
  const saved = S.tier;
  for (const [tier, name] of [[0, 'Low'], [3, 'Ultra'], [4, 'High'], [-1, 'High'], [1.5, 'High']]) {
    S.tier = tier;
    assert.equal(kit.currentTier().name, name, `tier ${tier}`);
  }
  S.tier = saved;
});

test('soundSubject names the sound for captions', () => {
  const S = ctx.S;
  const cases = [
    ['tones', 'P5', 'tet', 'The 12-TET perfect 5th'],
    ['tones', 'm3', 'just', 'The just minor 3rd'],
    ['tones', 'P8', 'just', 'The octave'],
    ['tones', 'P8', 'tet', 'The octave'],
    ['tones', 'P1', 'just', 'The unison'],
    ['tones', 'phi', 'tet', 'The golden-ratio interval (φ)'],
    ['tones', 'phi', 'just', 'The golden-ratio interval (φ)'],
    ['tones', 'nope', 'tet', 'The sound'],
    ['file', 'phi', 'just', 'Your audio'],
    ['file', 'nope', 'tet', 'Your audio'],
  ];
  for (const [source, intervalId, tuning, want] of cases) {
    Object.assign(S, { source, intervalId, tuning });
    assert.equal(kit.soundSubject(), want, `${source} ${intervalId} ${tuning}`);
  }
  Object.assign(S, { source: 'tones', intervalId: 'P5', tuning: 'tet' });
});

test('chladniSymmetryGrid: a radial grid vanishes, angular structure stays; SYM_GRID is shared', () => {
  const G = 100;
  const c = (G - 1) / 2;
  const radial = new Float32Array(G * G);
  const angular = new Float32Array(G * G);
  for (let y = 0; y < G; y++) {
    for (let x = 0; x < G; x++) {
      radial[y * G + x] = Math.exp(-Math.hypot(x - c, y - c) / 15);
      angular[y * G + x] = 1 + Math.cos(6 * Math.atan2(y - c, x - c));
    }
  }
  const g = kit.chladniSymmetryGrid(radial, G);
  assert.equal(g.n, 64);
  assert.ok(g.data.every((v) => Math.abs(v) < 0.03), `max |v| = ${Math.max(...g.data.map(Math.abs))}`);
  assert.equal(kit.chladniSymmetryGrid(Array.from(angular), G), g, 'one shared grid');
  assert.ok(g.data.some((v) => Math.abs(v) > 0.5));
  // A plain resample keeps the mean; a too small grid gives zeros.
  assert.ok(Math.abs(kit.resampleSym(new Float32Array(16).fill(2), 4).data[2080] - 2) < 1e-6);
  assert.ok(kit.resampleSym([1], 1).data.every((v) => v === 0));
  assert.equal(kit.RING_TABLE.n.reduce((a, b) => a + b, 0), 4096);
});
