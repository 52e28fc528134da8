// The work of bench/core_bench.cpp through core.wasm in Node: the live
// analysis chain per frame through the facade (copies included, as the page
// pays them), and the integrity check over ten minutes of 48 kHz stereo,
// both through the facade and as the bare exported call on samples already
// in module memory. Inputs mirror bench/core_bench_input.hpp.
//
//   ONDALEUM_BUILD=<build> node bench/core_bench.mjs [frames]
import { readFile } from 'node:fs/promises';
import { join, resolve } from 'node:path';

const build = process.env.ONDALEUM_BUILD && resolve(process.env.ONDALEUM_BUILD);
if (!build) throw new Error('set ONDALEUM_BUILD to the build folder');
const { loadCore, bindCore } = await import(join(build, 'node/core.mjs'));
const wasm = await loadCore(await readFile(join(build, 'page/core.wasm')));
const core = bindCore(wasm);
const frames = Number(process.argv[2] ?? 20000);

const SPECTRA = 16;
function spectrum(s) {
  const db = new Float32Array(4096);
  let seed = (12345 + s) >>> 0;
  for (let i = 0; i < db.length; i++) {
    seed = (Math.imul(seed, 1664525) + 1013904223) >>> 0;
    db[i] = -100 + (12 * (seed >>> 8)) / 16777216;
  }
  const binHz = 48000 / 8192;
  const r = 220 * (1 + 0.01 * s);
  for (const f0 of [r, r * 2 ** ((3 + (s % 9)) / 12)]) {
    for (let n = 1; n <= 6; n++) {
      const x = (n * f0) / binHz;
      const k = Math.round(x);
      const level = -12 - 20 * Math.log10(n);
      const off = x - k;
      for (let d = -1; d <= 1; d++) {
        const v = level - 6 * (d - off) * (d - off);
        if (k + d > 0 && k + d < 4096 && v > db[k + d]) db[k + d] = v;
      }
    }
  }
  return db;
}

// Kept a separate function, called once per frame, as the page does.
function frame(db, binHz) {
  const peaks = core.pickPeaks(db, binHz, 24);
  const R = core.roughness(peaks);
  const her = core.harmonicEnergyRatio(peaks);
  const thw = core.weightedTenney(peaks);
  return core.harmonyScore(R, thw, her) + peaks.length;
}

const binHz = 48000 / 8192;
const spectra = Array.from({ length: SPECTRA }, (_, s) => spectrum(s));
let check = 0;
for (let i = 0; i < 500; i++) check += frame(spectra[i % SPECTRA], binHz);
let t0 = performance.now();
for (let i = 0; i < frames; i++) check += frame(spectra[i % SPECTRA], binHz);
let t1 = performance.now();
console.log(
  `wasm live chain (facade): ${(((t1 - t0) * 1e3) / frames).toFixed(2)} us/frame over ${frames} frames ` +
    `(frame 0: ${frame(spectra[0], binHz).toFixed(6)})`,
);

const n = 600 * 48000;
const left = new Float32Array(n);
const right = new Float32Array(n);
const w1 = (2 * Math.PI * 220) / 48000;
const w2 = (2 * Math.PI * 330.5) / 48000;
for (let i = 0; i < n; i++) {
  left[i] = 0.3 * Math.sin(w1 * i) + 0.2 * Math.sin(w2 * i) + 0.001;
  right[i] = 0.25 * Math.sin(w1 * i + 0.5) + 0.2 * Math.sin(w2 * i);
}
for (let s = 1; s < 600; s++) for (let k = 0; k < 5; k++) left[s * 48000 + k] = 0.6;

let best = Infinity;
let rec;
for (let rep = 0; rep < 3; rep++) {
  let runs = 0;
  t0 = performance.now();
  rec = core.integrityOf([left, right], () => runs++);
  t1 = performance.now();
  best = Math.min(best, t1 - t0);
}
console.log(
  `wasm integrityOf (facade, copy-in included), 600 s 48 kHz stereo: ${best.toFixed(1)} ms ` +
    `(best of 3; level ${rec.level}, corr ${rec.corr.toFixed(4)})`,
);

// The bare kernel: samples already in module memory, one exported call.
const abi = wasm.exports;
const pl = wasm.alloc(n * 4);
const pr = wasm.alloc(n * 4);
wasm.put(pl, left);
wasm.put(pr, right);
const table = wasm.alloc(16);
const nums = wasm.alloc(32);
const u32 = wasm.u32;
u32[table >> 2] = pl;
u32[(table >> 2) + 1] = pr;
u32[(table >> 2) + 2] = n;
u32[(table >> 2) + 3] = n;
best = Infinity;
for (let rep = 0; rep < 5; rep++) {
  t0 = performance.now();
  abi.core_integrity_of(table, table + 8, 2, 1, nums);
  t1 = performance.now();
  best = Math.min(best, t1 - t0);
}
console.log(`wasm integrityOf (exported call only), 600 s 48 kHz stereo: ${best.toFixed(1)} ms (best of 5)`);
