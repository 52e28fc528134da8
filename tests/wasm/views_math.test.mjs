// The mathematical and measurement views' kernels through core.wasm, as the
// page calls them: worked values that the native tests also pin, so the
// binding layouts and the WebAssembly build are checked too.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import { join } from 'node:path';

const build = process.env.ONDALEUM_BUILD;
const { loadCore, bindMath, bindSpectrum, bindInterference } = await import(join(build, 'node/core.mjs'));
const w = await loadCore(await readFile(join(build, 'page/core.wasm')));
const m = bindMath(w);
const sp = bindSpectrum(w);
const wi = bindInterference(w);

test('raster helpers: fold, stepDt, splat at the edge, finish', () => {
  assert.equal(m.fold(0, 440), 1);
  assert.equal(m.fold(440, NaN), 1);
  assert.equal(m.fold(440, 660), 1.5);
  assert.equal(m.stepDt(0.2, false), 0.05);
  assert.equal(m.stepDt(0.2, true), 0);
  const g = new Float32Array(64 * 64);
  m.rasterize(g, { splat: [[0.3, 30, 1], [30, 63.8, 1]] });
  assert.ok(g.every((v) => v === 0));
  m.rasterize(g, { splat: [[20.5, 20.5, 1], [40.5, 22.5, 3]], finish: true });
  assert.equal(Math.min(...g), 0);
  assert.equal(Math.max(...g), 1);
});

test('harmonograph: the just fifth rests at 60°, a new ratio resets the roll', () => {
  const h = m.harmonograph();
  h.build(3, 2, 1.5);
  h.step(0, 1 / 60, false);
  const s = h.state();
  assert.ok(Math.abs(s.drawPhase - Math.PI / 3) < 1e-12);
  const pts = h.points(s.drawPhase, 600, 600);
  assert.equal(pts.length, 4800);
  assert.ok(Math.abs(pts[0] - (300 + 252 * Math.sin(Math.PI / 3))) < 1e-3);
  h.step(m.beatRate(30), 0.05, false);
  assert.ok(Math.abs(h.state().roll - 2 * Math.PI * 6 * 0.05 / 3) < 1e-12);
  h.build(4, 3, 4 / 3);
  assert.equal(h.state().roll, 0);
  const grid = h.symmetryGrid(new Float32Array(4096));
  assert.equal(Math.max(...grid), 1);
  h.free();
});

test('sunflower: convergents and the seed head', () => {
  const dens = (x, d) => m.convergents(x, d).map((c) => c.k);
  assert.deepEqual(dens((1 + Math.sqrt(5)) / 2 - 1, 50), [2, 3, 5, 8, 13, 21, 34]);
  assert.deepEqual(dens(Math.SQRT2 - 1, 50), [2, 5, 12, 29]);
  assert.deepEqual(m.convergents(0.875, 50), [{ h: 7, k: 8 }]);
  const p = m.phyllotaxis();
  p.layout(1, 3, 900, 1.5, false);
  const seeds = p.seeds();
  assert.equal(seeds.n, 1300);
  assert.equal(p.state().alpha, 180);
  assert.ok(Math.abs(seeds.x[1] + 0.46 * 900 / Math.sqrt(1300)) < 1e-3);
  p.free();
});

test('rose: petals of 16:15 and the fallback fraction', () => {
  const r = m.rose();
  assert.equal(r.build(16, 15, NaN), true);
  const s = r.state();
  assert.deepEqual([s.petals, s.odd, s.pointCount], [32, false, 64 * 32 + 1]);
  assert.equal(r.points().length, 2 * s.pointCount);
  assert.equal(r.build(0, 0, (1 + Math.sqrt(5)) / 2), true);
  assert.deepEqual([r.state().p, r.state().q, r.state().fallback], [21, 13, true]);
  r.free();
});

test('bands: one ideal 440 Hz tone, and an unavailable record', () => {
  const s = sp.logBands({ source: 'analytic', available: true, silent: false, rmsDb: null }, [{ f: 440, a: 1 }]);
  const shares = Array.from(s.power.slice(29, 35), (v) => Math.round(v * 1000) / 1000);
  assert.deepEqual(shares, [0, 0.006, 0.31, 0.637, 0.048, 0]);
  assert.equal(Math.round(s.strongestHz), 452);
  assert.equal(s.source, 'analytic');
  const none = sp.logBands({ source: 'measured', available: false }, []);
  assert.equal(none.source, 'unavailable');
  assert.equal(sp.logBands(null, []).available, false);
  const measured = new Float64Array(2049);
  measured[20] = 1;
  const m1 = sp.logBands({ source: 'measured', rmsDb: -12, power: measured, binHz: 21.5 }, []);
  assert.equal(m1.source, 'measured');
  assert.ok(Math.abs(m1.power.reduce((a, b) => a + b, 0) - 1) < 1e-6);
});

test('terrain history: pause adds nothing, a new session clears', () => {
  const h = sp.bandHistory();
  const snap = sp.logBands({ source: 'analytic' }, [{ f: 440, a: 1 }]);
  assert.equal(h.push(snap, 1, 'file:1', 1), true);
  for (let i = 0; i < 10; i++) assert.equal(h.push(snap, 1, 'file:1', 2 + i), false);
  assert.equal(h.push(snap, 1.1, 'file:1', 20), true);
  const rows = h.rows();
  assert.equal(rows.size, 2);
  assert.ok(Math.abs(rows.heights[32] - sp.bandHeight(snap.power[32])) < 1e-6);
  h.push(snap, 1.2, 'file:2', 21);
  assert.equal(h.rows().size, 1);
  h.free();
});

test('interference and orbits: selection, GPU inputs, the field and the trail', () => {
  const peaks = [100, 200, 300, 400, 500, 600, 700].map((f, i) => ({ f, a: [0.9, 0.8, 0.2, 0.7, 0.2, 0.6, 0.5][i] }));
  const fo = wi.prepareOrbit(peaks, { rms: null });
  assert.deepEqual(fo.waves.map((x) => x.f), [100, 200, 300, 400, 600, 700]);
  const cut = wi.cutoff(wi.gridSide(0));
  const model = wi.prepareInterference([{ f: 2100, a: 1 }, { f: 1900, a: 0.9 }, { f: 200, a: 0.1 }], { maxHz: cut, rms: 0.3 });
  assert.deepEqual(model.waves.map((x) => x.f), [200, 1900]);
  assert.ok(Math.abs(model.gain - 0.933) < 0.001);
  const u = wi.gpuWaves(model, 2, new Float32Array(24));
  assert.equal(u[8], 0);
  const field = wi.field();
  field.setModel(model);
  assert.equal(field.paint(96, 2), true);
  assert.equal(field.paint(96, 2), false);
  const px = new Uint32Array(96 * 96);
  field.copyPixels(px);
  assert.ok(px.some((v) => v !== 0xff170f0b));
  const silent = wi.prepareInterference(peaks, { rms: 0 });
  assert.equal(silent.waves.length, 0);
  assert.equal(wi.gpuPixel(silent, 0, 1, 1, 9, 9), 0xff170f0b);
  const one = wi.prepareOrbit([{ f: 440, a: 1 }], {});
  const trail = wi.orbitTrace(one, 10, 4, 400);
  assert.equal(trail.length, 800);
  assert.ok(Math.abs(Math.hypot(trail[0], trail[1]) - 1) < 1e-5);
  const z = wi.orbitPointAt(one, 10);
  assert.ok(Math.abs(z.x - trail[798]) < 1e-5 && Math.abs(z.y - trail[799]) < 1e-5);
  field.free();
});
