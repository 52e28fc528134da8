// The live input's latency in headless Chromium with its fake capture
// device: from a tone's onset at the input to the first readout that names
// it. The device plays a WAV of silence followed by A4; each round opens the
// input afresh (Chromium then plays the file from its start).
//
// The onset is taken where the samples arrive in the page: a probe of the
// bench's own (an audio worklet on the same stream, in a second audio
// context) posts the first block above -40 dBFS; the readout is the moment
// "Interval" first reads "strongest pitch A" (a mutation observer). Both are
// page clock times, so the figure includes the analyser's window filling, the
// live analysis, the render loop's readout rate and the message from the
// audio thread (a few ms).
//
//   ONDALEUM_BUILD=<build> node bench/live_input_bench.mjs [rounds]   (default 10)
import { join } from 'node:path';
import { wavFile } from '../tests/browser/wav.mjs';

const out = process.env.ONDALEUM_BUILD ? join(process.cwd(), process.env.ONDALEUM_BUILD) : null;
if (!out) throw new Error('set ONDALEUM_BUILD to the build folder');
process.env.ONDALEUM_EXE ??= join(out, 'src/ondaleum');
const rounds = Number(process.argv[2] ?? 10);
const { openLab } = await import('../tests/browser/harness.mjs');

const wav = await wavFile({ seconds: 4, onset: 0.6, sines: [[440, 0.5]] });
const lab = await openLab({
  args: ['--use-fake-device-for-media-stream', '--use-fake-ui-for-media-stream', `--use-file-for-fake-audio-capture=${wav}`],
});

// The probe, installed before the page's own scripts.
await lab.page.addInitScript(() => {
  const probe = { onset: null, named: null };
  window.__probe = probe;
  const worklet = `registerProcessor('onset', class extends AudioWorkletProcessor {
    constructor() { super(); this.done = false; }
    process(inputs) {
      const ch = inputs[0] && inputs[0][0];
      if (!this.done && ch) {
        let m = 0;
        for (let i = 0; i < ch.length; i++) m = Math.max(m, Math.abs(ch[i]));
        if (m > 0.01) { this.done = true; this.port.postMessage(m); }
      }
      return true;
    }
  });`;
  const get = navigator.mediaDevices.getUserMedia.bind(navigator.mediaDevices);
  // Ready before the first round, so the probe hears the stream from its start.
  const ac = new AudioContext();
  const ready = ac.audioWorklet.addModule(URL.createObjectURL(new Blob([worklet], { type: 'text/javascript' })));
  probe.ready = false;
  ready.then(() => { probe.ready = true; });
  navigator.mediaDevices.getUserMedia = async (c) => {
    const s = await get(c);
    probe.opened = performance.now();
    await ready;
    const node = new AudioWorkletNode(ac, 'onset');
    node.port.onmessage = () => { if (probe.onset === null) probe.onset = performance.now(); };
    const src = ac.createMediaStreamSource(s);
    src.connect(node);
    s.getAudioTracks()[0].addEventListener('ended', () => src.disconnect());
    return s;
  };
  addEventListener('DOMContentLoaded', () => {
    const el = document.getElementById('kvInt');
    new MutationObserver(() => {
      if (probe.named === null && el.textContent === 'strongest pitch A') probe.named = performance.now();
    }).observe(el, { childList: true, characterData: true, subtree: true });
  });
});

try {
  await lab.page.goto(lab.url);
  await lab.page.waitForFunction(() => window.ondaleum?.S.version >= 1 && window.__probe.ready, null, { timeout: 15000 });
  const got = [];
  for (let i = 0; i < rounds; i++) {
    await lab.page.evaluate(() => { window.__probe.onset = null; window.__probe.named = null; });
    await lab.page.locator('#src-live').click();
    await lab.page.waitForFunction(() => window.__probe.named !== null && window.__probe.onset !== null, null, { timeout: 10000 }).catch(async (e) => {
      console.error(await lab.page.evaluate(() => ({ probe: window.__probe, int: document.getElementById("kvInt").textContent, note: document.getElementById("liveNote").textContent, log: window.ondaleum.log })), lab.consoleErrors);
      throw e;
    });
    const p = await lab.page.evaluate(() => window.__probe);
    got.push(p.named - p.onset);
    console.log(`  round ${i + 1}: onset ${(p.onset - p.opened).toFixed(1)} ms after the stream opened, named ${(p.named - p.opened).toFixed(1)} ms`);
    await lab.page.locator('#src-tones').click();
  }
  got.sort((a, b) => a - b);
  const q = (f) => got[Math.min(got.length - 1, Math.floor(f * got.length))];
  const mean = got.reduce((a, b) => a + b, 0) / got.length;
  console.log(`live input, tone onset to the first readout naming it (${rounds} rounds, 60 Hz display):`);
  console.log(`  p50 ${q(0.5).toFixed(1)} ms  p95 ${q(0.95).toFixed(1)} ms  mean ${mean.toFixed(1)} ms  min ${got[0].toFixed(1)} ms  (target < 150 ms)`);
} finally {
  await lab.close();
}
