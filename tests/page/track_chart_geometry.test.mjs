// The track charts' pure geometry and colour table: the time axis step, the
// section keys' targets, the pointer's time and the spectrogram ramp.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { join, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';
import { build } from 'esbuild';

const root = join(dirname(fileURLToPath(import.meta.url)), '../..');
const bundle = await build({
  stdin: {
    contents: "export * from './panel/chart_geometry'; export { rampTable } from './panel/chart_colours';"
      + " export * as zoom from './panel/chart_zoom';"
      + " export { harmonyRuns } from './panel/timeline';",
    resolveDir: root, loader: 'ts',
  },
  bundle: true, write: false, format: 'esm', platform: 'neutral', logLevel: 'warning',
});
const g = await import('data:text/javascript;base64,' + Buffer.from(bundle.outputFiles[0].text).toString('base64'));

test('the time axis has at most ten steps and at least 44 px per step', () => {
  for (const [duration, W, step] of [
    [600, 600, 60], // ten minutes on 600 px: ticks at 0:00, 1:00, … 10:00
    [1.5, 600, 1],
    [20, 1440, 2],
    [20, 300, 5], // 236 px: room for five steps
    [180, 1440, 30],
    [600, 100, 600], // nothing fits: the longest step
  ]) assert.equal(g.axisStep(duration, W), step, `${duration} s on ${W} px`);
});

test('Page Up and Page Down go by section starts', () => {
  const starts = [0, 5, 10, 15];
  for (const [c, up, want] of [
    [10.3, true, 5], // within half a second of a start: the one before
    [10.6, true, 10],
    [4, true, 0],
    [0, true, 0],
    [3, false, 5],
    [5, false, 10],
    [4.995, false, 10], // at a start but for rounding: the next one
    [16, false, 20], // in the last section: the end
    [20, false, 20],
  ]) assert.equal(g.pageTarget(starts, c, 20, up), want, `${up ? 'Page Up' : 'Page Down'} at ${c}`);
});

test('pointer positions and times map onto each other, clamped to the track', () => {
  const W = 564, d = 50; // 500 px of plot: 10 px per second
  assert.equal(g.xOf(0, d, W), 64);
  assert.equal(g.xOf(25, d, W), 314);
  assert.equal(g.xOf(80, d, W), 564);
  assert.equal(g.tAt(314, d, W), 25);
  assert.equal(g.tAt(10, d, W), 0);
  assert.equal(g.tAt(900, d, W), 50);
  assert.equal(g.tAt(50, d, 64), 0); // no plot beside the labels
  assert.equal(g.secondAt(19.99, 20), 19);
  assert.equal(g.secondAt(20, 20), 19);
  assert.equal(g.sectionAt([0, 5, 10], 4.9999999), 1); // start ≤ t + 10⁻⁶
  assert.equal(g.sectionAt([0, 5, 10], 4.99), 0);
});

test('silence breaks the harmony line into runs; a lone second is a run of one', () => {
  assert.deepEqual(g.harmonyRuns([50, 60, NaN, NaN, 70, NaN, 80, 81]), [[0, 1], [4, 4], [6, 7]]);
  assert.deepEqual(g.harmonyRuns([NaN]), []);
  assert.deepEqual(g.harmonyRuns([42]), [[0, 0]]);
});

test('the spectrogram ramp spans the 72 dB below the display top', () => {
  const stops = ['#102030', '#000000', '#ffffff', '#ff0000'];
  const t = g.rampTable(stops, 200);
  const rgb = (v) => [t[v] & 255, (t[v] >>> 8) & 255, (t[v] >>> 16) & 255, t[v] >>> 24];
  assert.deepEqual(rgb(0), [16, 32, 48, 255]); // −120 dB or below: the surface
  assert.deepEqual(rgb(47), [16, 32, 48, 255]); // the bottom of the range
  assert.deepEqual(rgb(98), [0, 0, 0, 255]); // a third of the way: the second stop
  assert.deepEqual(rgb(149), [255, 255, 255, 255]);
  assert.deepEqual(rgb(174), [255, 130, 130, 255]); // 49 % of the way from white to red
  assert.deepEqual(rgb(200), [255, 0, 0, 255]);
  assert.deepEqual(rgb(255), [255, 0, 0, 255]);
});

test('a zoomed chart maps its span of the track onto the plot, and steps below a second', () => {
  const W = 564, d = 50; // 500 px of plot
  assert.equal(g.xOf(20, d, W, 10, 30), 314);
  assert.equal(g.xOf(5, d, W, 10, 30), 64); // before the span: clamped to its edge
  assert.equal(g.xRaw(5, W, 10, 30), -61); // unclamped, for pictures that start off the plot
  assert.equal(g.tAt(314, d, W, 10, 30), 20);
  assert.equal(g.axisStep(2, 564, true), 0.2);
  assert.equal(g.axisStep(1.5, 600), 1); // the whole of a short track keeps whole seconds
  // The unzoomed outline bins are the same whichever way they are asked for.
  for (const i of [0, 7, 499]) assert.deepEqual(g.outlineBins(i, 500, 1200, 0, 1200), g.outlineBins(i, 500, 1200));
  assert.deepEqual(g.outlineBins(0, 100, 1200, 600, 650), [600, 600]);
});

test('zoom and pan keep the point under the pointer, the narrowest span and the ends of the scan', () => {
  const z = g.zoom;
  const e = { duration: 100, fmin: 40, fmax: 9000 };
  const all = z.fullView(e);
  const near = (a, b) => Math.abs(a - b) < 1e-9;
  // Time zooms about its anchor: 25 s stays a quarter of the way across.
  let v = z.zoomTime(all, e, 2, 25);
  assert.ok(near(v.t0, 12.5) && near(v.t1, 62.5), JSON.stringify(v));
  assert.ok(z.isZoomed(v, e) && !z.isZoomed(all, e));
  // No narrower than a second; no wider than the track; never past its ends.
  v = z.zoomTime(all, e, 1e6, 99.9);
  assert.ok(near(v.t1 - v.t0, 1) && v.t0 < 99.9 && v.t1 > 99.9 && v.t1 <= 100, JSON.stringify(v));
  assert.deepEqual(z.zoomTime(v, e, 1e-6, 50), all);
  assert.deepEqual(z.panTime(z.withTime(all, e, 10, 20), e, -30), { ...all, t0: 0, t1: 10 });
  // A range dragged right to left is the same range.
  assert.deepEqual(z.withTime(all, e, 30, 20), z.withTime(all, e, 20, 30));
  // Frequency zooms on the log scale: an octave band about 440 Hz keeps 440 Hz at its place.
  v = z.zoomFreq(all, e, Math.log(225) / Math.log(2), 440);
  const at = (f) => Math.log(f / v.f0) / Math.log(v.f1 / v.f0);
  assert.ok(near(v.f1 / v.f0, 2) && near(at(440), Math.log(440 / 40) / Math.log(225)), JSON.stringify(v));
  v = z.zoomFreq(all, e, 1e6, 9000);
  assert.ok(near(v.f1, 9000) && near(v.f1 / v.f0, z.MIN_RATIO), JSON.stringify(v));
  // A cursor outside the view moves the view just enough.
  v = z.showing(z.withFreq(z.withTime(all, e, 10, 20), e, 200, 400), e, 25, 800);
  assert.ok(near(v.t0, 15) && near(v.t1, 25) && near(v.f0, 400) && near(v.f1, 800), JSON.stringify(v));
  // A track shorter than a second cannot be zoomed in time.
  const short = { duration: 0.6, fmin: 40, fmax: 9000 };
  assert.deepEqual(z.zoomTime(z.fullView(short), short, 4, 0.3), z.fullView(short));
});
