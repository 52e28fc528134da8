// Sand, water and Turing growth through core.wasm, as the page calls them:
// the worked values of the native tests, so the binding and the
// WebAssembly build are checked too.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import { join } from 'node:path';

const build = process.env.ONDALEUM_BUILD;
if (!build) throw new Error('set ONDALEUM_BUILD to the build folder');
const { loadCore, bindChladni, bindWater, bindTuring } = await import(join(build, 'node/core.mjs'));
const w = await loadCore(await readFile(join(build, 'page/core.wasm')));
const ch = bindChladni(w);
const wa = bindWater(w);
const tu = bindTuring(w);

const near = (got, want, tol, what) => assert.ok(Math.abs(got - want) <= tol, `${what}: got ${got}, want ${want} ± ${tol}`);

test('sand: the unison on A4 names its two modes and nothing beats', () => {
  ch.setSound([{ f: 440, a: 2 }], 1);
  const info = ch.captionInfo(2);
  assert.equal(info.usable, 1);
  assert.deepEqual(info.modes.map((m) => [m.m, m.n]), [[2, 2], [0, 4]]);
  near(info.modes[0].f, 333, 0.5, '(2,2)');
  near(info.modes[1].f, 646.5, 1, '(0,4)');
  assert.equal(info.beat, null);
  ch.frame(2, 0, 450, 450);
  assert.equal(ch.side(), 128);
  assert.equal(ch.grainCount(), 12000);
});

test('sand: beats of 2 and 10 Hz, none at 50 Hz', () => {
  for (const [df, depth] of [[2, 0.98], [10, 0.64], [50, null]]) {
    ch.setSound([{ f: 440, a: 1 }, { f: 440 + df, a: 1 }], 10 + df);
    const { beat } = ch.captionInfo(2);
    if (depth === null) assert.equal(beat, null);
    else {
      assert.equal(beat.df, df);
      near(beat.depth, depth, 0.01, `depth at ${df} Hz`);
    }
  }
});

test('sand: a still field of an empty list is zeros and leaves the live plate alone', () => {
  ch.setSound([{ f: 333, a: 1 }], 100);
  const before = Float32Array.from(ch.chladniEnergyGrid(64, 0));
  const empty = ch.chladniStillField([], 100);
  assert.equal(empty.length, 10000);
  assert.ok(empty.every((v) => v === 0));
  const one = ch.chladniStillField([{ f: 333, a: 1 }, { f: NaN, a: 1 }], 16.9);
  assert.equal(one.length, 256);
  assert.ok(one.some((v) => v > 0));
  assert.deepEqual(ch.chladniEnergyGrid(64, 0), before);
});

test('sand: a tier change keeps the first grains', () => {
  ch.setSound([{ f: 333, a: 1 }], 200);
  ch.frame(2, 0, 300, 300);
  const high = ch.grains();
  ch.frame(0, 1 / 60, 300, 300);
  const low = ch.grains();
  assert.equal(low.x.length, 3000);
  // Two grain steps moved them a little, no more.
  for (let i = 0; i < 3000; i += 97) near(low.x[i], high.x[i], 0.05, `grain ${i}`);
});

test('water: 440 Hz makes 220 Hz ripples 2.44 mm apart; beats pulse the weaker partial', () => {
  wa.sync([{ f: 440, a: 2 }], 1, 2);
  const s = wa.summary();
  assert.equal(s.active, 1);
  assert.equal(s.dominantF, 440);
  near(s.crest * 1e3, 2.44, 0.005, 'crest (mm)');
  assert.equal(s.crawl, false);
  wa.sync([{ f: 440, a: 1 }, { f: 450, a: 0.8 }], 2, 2);
  assert.deepEqual(wa.partials().map((p) => p.nu), [0.5, 3.5]);
  assert.equal(wa.summary().crawl, true);
  wa.frame(0.25);
  const px = new Uint32Array(192 * 192);
  wa.copyPixels(px);
  assert.equal(px[0], 0);
  assert.equal(px[96 * 192 + 96] >>> 24, 255);
});

test('turing: harmony sets feed and kill, disc counts per grid', () => {
  const cases = [[90, 1, 0.0545, 0.062], [30, 0, 0.0367, 0.0649]];
  for (const [h, mix, F, k] of cases) {
    const p = tu.params(h);
    near(p.mix, mix, 1e-12, 'mix');
    near(p.F, F, 1e-12, 'F');
    near(p.k, k, 1e-12, 'k');
  }
  assert.ok(tu.params(69).mix >= 0.65);
  assert.ok(tu.params(68).mix < 0.65);
  assert.deepEqual([96, 112, 128, 160].map((G) => tu.discCount(G)), [8, 8, 12, 16]);
});

test('turing: seeds from the shared plate and grows', () => {
  tu.setSound([{ f: 440, a: 2 }], 300);
  for (let f = 0; f < 60; f++) tu.frame(2, f / 60, 90, 300, false);
  const st = tu.state();
  assert.equal(st.seeded, true);
  assert.equal(st.version, 300);
  assert.equal(st.discs, false);
  assert.ok(st.alive > 0.01, `alive ${st.alive}`);
  const sym = new Float32Array(4096);
  tu.copySymmetryGrid(sym);
  assert.ok(sym.some((v) => v > 0));
});
