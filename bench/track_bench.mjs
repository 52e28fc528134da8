// The whole-track scan of ten minutes of 48 kHz stereo through core.wasm in
// Node (as the worker runs it: copy into module memory, then the scan to
// its end), next to the native scan and FFTW's bare transforms from
// <build>/track/track_bench. Input as bench/track_bench_input.hpp.
//
//   cmake --build <b> --target track_bench core_wasm page
//   ONDALEUM_BUILD=<b> node bench/track_bench.mjs [reps]
import { readFile } from 'node:fs/promises';
import { existsSync } from 'node:fs';
import { execFileSync } from 'node:child_process';
import { join, resolve } from 'node:path';

const build = process.env.ONDALEUM_BUILD && resolve(process.env.ONDALEUM_BUILD);
if (!build) throw new Error('set ONDALEUM_BUILD to the build folder');
const reps = Number(process.argv[2] ?? 3);
const { loadCore, bindTrack } = await import(join(build, 'node/core.mjs'));
const track = bindTrack(await loadCore(await readFile(join(build, 'page/core.wasm'))));

function input(rate, seconds) {
  const L = Math.floor(rate * seconds);
  const T = 4096;
  const table = new Float64Array(T);
  for (let i = 0; i < T; i++) table[i] = Math.sin((2 * Math.PI * i) / T);
  const chords = [[60, 64, 67], [57, 60, 64], [65, 69, 72], [67, 71, 74], [60, 61, 62], [55, 62, 67]];
  const levels = [0.3, 0.15, 0.5, 0.08];
  const left = new Float32Array(L);
  const right = new Float32Array(L);
  const phase = new Float64Array(9);
  let seed = 12345;
  for (let i = 0; i < L; i++) {
    const t = i / rate;
    const chord = chords[Math.floor(t / 4) % 6];
    const level = levels[Math.floor(t / 37) % 4];
    let l = 0, r = 0;
    for (let n = 0; n < 3; n++) {
      const f = 440 * 2 ** ((chord[n] - 69) / 12);
      for (let k = 0; k < 3; k++) {
        const j = 3 * n + k;
        phase[j] += ((k + 1) * f) / rate;
        phase[j] -= Math.floor(phase[j]);
        const v = table[Math.floor(phase[j] * T) % T] / (k + 1);
        l += v * (n === 0 ? 0.6 : 0.4);
        r += v * (n === 0 ? 0.4 : 0.6);
      }
    }
    seed = (Math.imul(seed, 1664525) + 1013904223) >>> 0;
    const noise = ((seed >>> 8) / 16777216 - 0.5) * 0.01;
    left[i] = (level * l) / 3 + noise;
    right[i] = (level * r) / 3 - noise;
  }
  return [left, right];
}

const chans = input(48000, 600);
const times = [];
let frames = 0;
for (let rep = 0; rep < reps; rep++) {
  const t0 = performance.now();
  let last;
  for (const step of track.tgScan({ id: rep, rate: 48000, lossless: true, chans })) last = step;
  times.push(performance.now() - t0);
  frames = last.message.r.frames;
}
times.sort((a, b) => a - b);
const wasmBest = times[0];
console.log(`frames ${frames}`);
console.log(`wasm scan ms: best ${wasmBest.toFixed(1)} median ${times[Math.floor(times.length / 2)].toFixed(1)} (copy into module memory included)`);

const native = join(build, 'track/track_bench');
if (existsSync(native)) {
  const out = execFileSync(native, [String(reps)], { encoding: 'utf8' });
  process.stdout.write(out);
  const best = (label) => Number(new RegExp(`${label} ms: best ([0-9.]+)`).exec(out)?.[1]);
  const nativeBest = best('native scan');
  const fftwBest = best('fftw r2c');
  console.log(`native scan / fftw: ${(nativeBest / fftwBest).toFixed(2)} (target ≤ 3)`);
  console.log(`wasm scan / native scan: ${(wasmBest / nativeBest).toFixed(2)} (target ≤ 1.5)`);
} else {
  console.log(`(build ${native} for the native and FFTW figures)`);
}
