// The whole-track scan of ten minutes of 48 kHz stereo through core.wasm in
// Node (as the worker runs it: copy into module memory, then the scan to
// its end), next to the native scan and FFTW's bare transforms from
// <build>/track/track_bench. Input as bench/track_bench_input.hpp.
//
//   cmake --build <b> --target track_bench core_wasm page
//   ONDALEUM_BUILD=<b> node bench/track_bench.mjs [rounds]
// Each round runs the WebAssembly scans and then the native ones; the
// ratios are given for the best figures and round by round.
import { readFile } from 'node:fs/promises';
import { existsSync } from 'node:fs';
import { spawn } from 'node:child_process';
import { createInterface } from 'node:readline';
import { join, resolve } from 'node:path';

const build = process.env.ONDALEUM_BUILD && resolve(process.env.ONDALEUM_BUILD);
if (!build) throw new Error('set ONDALEUM_BUILD to the build folder');
const reps = Number(process.argv[2] ?? 3);  // rounds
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

// The native figures come from <build>/track/track_bench in "serve" mode,
// one round per request, taken in turn with the WebAssembly rounds: this
// machine's speed drifts from minute to minute, and figures taken side by
// side give fairer ratios.
const nativePath = join(build, 'track/track_bench');
let native = null;
if (existsSync(nativePath)) {
  const child = spawn(nativePath, ['serve'], { stdio: ['pipe', 'pipe', 'inherit'] });
  const lines = createInterface({ input: child.stdout })[Symbol.asyncIterator]();
  const next = async () => {
    const { value, done } = await lines.next();
    if (done) throw new Error('track_bench ended early');
    return value;
  };
  await next();  // "ready", once the input is built
  native = {
    async round() {
      child.stdin.write('\n');
      const [, scan, , fftw, , own] = (await next()).split(' ');
      return { scan: Number(scan), fftw: Number(fftw), own: Number(own) };
    },
    close() { child.stdin.end(); },
  };
}

const wasmMs = [];
const rounds = [];
let frames = 0;
for (let rep = 0; rep < reps; rep++) {
  // After the idle wait for the native round this machine runs slowly for a
  // while, and the native round has left the caches cold: with native
  // rounds in between, an untimed scan and then the better of two (the
  // native rounds do the same).
  const scanOnce = () => {
    const t0 = performance.now();
    let last;
    for (const step of track.scanSteps({ id: rep, rate: 48000, lossless: true, chans })) last = step;
    frames = last.message.r.frames;
    return performance.now() - t0;
  };
  if (native) scanOnce();
  wasmMs.push(native ? Math.min(scanOnce(), scanOnce()) : scanOnce());
  if (native) rounds.push(await native.round());
}
native?.close();

const best = (a) => Math.min(...a);
const median = (a) => [...a].sort((x, y) => x - y)[Math.floor(a.length / 2)];
const line = (label, a) => console.log(`${label} ms: best ${best(a).toFixed(1)} median ${median(a).toFixed(1)}`);
console.log(`frames ${frames} (600 s, 48 kHz stereo), ${reps} rounds`);
line('wasm scan (copy into module memory included)', wasmMs);
if (!native) {
  console.log(`(build ${nativePath} for the native and FFTW figures)`);
} else {
  const scan = rounds.map((r) => r.scan);
  const fftw = rounds.map((r) => r.fftw);
  line('native scan', scan);
  line('fftw r2c', fftw);
  line('own rfft', rounds.map((r) => r.own));
  // Ratios of the best figures, and the median of each round's own ratio.
  const perRound = (f) => median(rounds.map(f)).toFixed(2);
  console.log(`native scan / fftw: ${(best(scan) / best(fftw)).toFixed(2)} (round by round ${perRound((r) => r.scan / r.fftw)}; target ≤ 3)`);
  console.log(`wasm scan / native scan: ${(best(wasmMs) / best(scan)).toFixed(2)} (round by round ${perRound((r, i) => wasmMs[i] / r.scan)}; target ≤ 1.5)`);
}
