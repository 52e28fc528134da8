// What wording a finished scan costs: the words record (every second's
// description, the sections, insight, verdict and the 600-row table) of a
// ten-minute 48 kHz scan, built in core.wasm as the "done" step does, and
// its JSON parse on the page side. The scan itself runs once, untimed.
//
//   ONDALEUM_BUILD=<b> node bench/track_words_bench.mjs [repeats]
import { readFile } from 'node:fs/promises';
import { join, resolve } from 'node:path';
import { performance } from 'node:perf_hooks';

const build = process.env.ONDALEUM_BUILD && resolve(process.env.ONDALEUM_BUILD);
if (!build) throw new Error('set ONDALEUM_BUILD to the build folder');
const reps = Number(process.argv[2] ?? 20);
const { loadCore, WasmCore } = await import(join(build, 'node/core.mjs'));
const { fourSections } = await import('../tests/fixtures/four_sections.mjs');
const wasm = await loadCore(await readFile(join(build, 'page/core.wasm')));
const x = wasm.exports;

const rate = 48000, seconds = 600;
const piece = fourSections(rate);
const h = x.tg_scan_new(1, rate, 440, 1, 0, 8192, 256, 40, 9000, 4096, 1, rate * seconds);
const at = x.tg_scan_channel(h, 0) >> 2;
for (let s = 0; s < seconds; s += 20) wasm.f32.set(piece, at + s * rate);
const t0 = performance.now();
while (x.tg_scan_advance(h) & 1);
const scanMs = performance.now() - t0;
x.tg_scan_result_json(h, scanMs);

const label = WasmCore.utf8('A ten-minute track.wav');
const ptr = wasm.alloc(label.length);
wasm.put(ptr, label);
const build_ = [], parse = [];
let bytes = 0;
for (let i = 0; i < reps; i++) {
  const a = performance.now();
  const len = x.tg_scan_words_json(h, 0, ptr, label.length);
  const b = performance.now();
  const words = JSON.parse(wasm.textOut(len));
  const c = performance.now();
  build_.push(b - a);
  parse.push(c - b);
  bytes = len;
  if (words.report.rows.length !== seconds) throw new Error('short table');
}
x.tg_scan_free(h);
const best = (v) => Math.min(...v).toFixed(2);
const median = (v) => [...v].sort((p, q) => p - q)[v.length >> 1].toFixed(2);
console.log(`scan of ${seconds} s at ${rate} Hz (untimed context): ${scanMs.toFixed(0)} ms`);
console.log(`words record: ${(bytes / 1024).toFixed(0)} KiB of JSON`);
console.log(`  built in core.wasm: best ${best(build_)} ms, median ${median(build_)} ms`);
console.log(`  parsed on the page: best ${best(parse)} ms, median ${median(parse)} ms`);
