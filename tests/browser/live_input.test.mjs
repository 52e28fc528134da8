// The live input source in headless Chromium: its fake capture device plays
// a WAV the test writes, and the lab must name what it hears, release the
// device when the source is left, and come back working from a refusal, a
// missing device and a device that goes away.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { openLab } from './harness.mjs';
import { wavFile } from './wav.mjs';

const FAKE = ['--use-fake-device-for-media-stream', '--use-fake-ui-for-media-stream'];
const labs = [];
after(() => Promise.all(labs.map((l) => l.close())));

async function open(options, init) {
  const lab = await openLab(options);
  labs.push(lab);
  if (init) await lab.page.addInitScript(init);
  await lab.page.goto(lab.url);
  await lab.page.waitForFunction(() => window.ondaleum?.S.version >= 1, null, { timeout: 15000 });
  return lab;
}

async function listenTo(sines, onset = 0) {
  const wav = await wavFile({ seconds: 3, sines, onset });
  return open({ args: [...FAKE, `--use-file-for-fake-audio-capture=${wav}`] });
}

const RADIO = { 'Audio file': 'src-file', 'Interval Lab': 'src-tones', 'Live input': 'src-live' };
const choose = (lab, label) => lab.page.locator(`#${RADIO[label]}`).click();
const text = (lab, id) => lab.page.locator(`#${id}`).textContent();

/** Waits until the live analysis names the pitch classes `pcs` (in any order). */
function heard(lab, pcs) {
  return lab.page.waitForFunction((want) => {
    const S = window.ondaleum.S;
    const got = S.pcs.map((p) => p.pc).sort((a, b) => a - b);
    return S.source === 'live' && got.length === want.length && got.every((pc, i) => pc === want[i]);
  }, [...pcs].sort((a, b) => a - b), { timeout: 15000 });
}

test('a 440 Hz input names A at about 440 Hz, unheard at the speakers, and leaving releases it', async () => {
  // Chromium plays the file from its start at each opening: 1.2 s of silence, then the tone.
  const lab = await listenTo([[440, 0.5]], 1.2);
  await choose(lab, 'Live input');
  await heard(lab, [9]);
  // The readouts follow the analysis at their own rate.
  await lab.page.waitForFunction(() => document.getElementById('kvInt').textContent === 'strongest pitch A', null, { timeout: 5000 });
  const S = await lab.page.evaluate(() => window.ondaleum.S);
  assert.ok(Math.abs(S.f1 - 440) < 3, `f1 ${S.f1}`);
  const input = await lab.page.evaluate(() => window.ondaleum.input);
  assert.equal(input.state, 'listening');
  assert.equal(input.track.readyState, 'live');
  assert.equal(input.output, 0, 'the input never reaches the speakers');
  assert.match(await text(lab, 'liveNote'), /^Listening/);
  assert.ok(await lab.page.locator('#liveNote').isVisible());
  assert.match(await text(lab, 'liveAnnouncement'), /^Listening.*Nothing is recorded\.$/);
  assert.equal(await text(lab, 'insightStatus'), 'Live');
  // The track panel has nothing to scan and says so.
  assert.ok(await lab.page.locator('#trLiveNote').isVisible());
  // The readout shows the same estimate as S.f1, taken a few frames later,
  // so it is held to the same 3 Hz.
  const hz = await text(lab, 'kvHz');
  const m = hz.match(/^(\d+\.\d\d) · (\d+\.\d\d) Hz$/);
  assert.ok(m && Math.abs(m[1] - 440) < 3 && Math.abs(m[2] - 440) < 3, `kvHz ${hz}`);
  assert.equal(await text(lab, 'kvBeat'), '≈ 0 Hz');
  await lab.page.screenshot({ path: process.env.ONDALEUM_LIVE_SHOT || '/tmp/ondaleum-live-input.png' });

  await choose(lab, 'Interval Lab');
  const back = await lab.page.evaluate(() => ({ input: window.ondaleum.input, S: window.ondaleum.S }));
  assert.equal(back.input.track.readyState, 'ended', 'the device is released at once');
  assert.equal(back.input.state, 'idle');
  assert.equal(back.input.output, 1);
  assert.equal(back.S.source, 'tones');
  assert.equal(await text(lab, 'kvHz'), '261.63 · 392.00 Hz');
  assert.ok(!(await lab.page.locator('#liveNote').isVisible()));
  assert.ok(!(await lab.page.locator('#trLiveNote').isVisible()));

  // Opened again after the tones sounded, the input must not report their
  // spectrum, still in the analyser, as its own during its silent start.
  await lab.page.locator('#play').click();
  await lab.page.waitForTimeout(600);
  await choose(lab, 'Live input');
  await lab.page.waitForFunction(() => window.ondaleum.input.state === 'listening');
  const seen = await lab.page.evaluate(() => new Promise((done) => {
    const pcs = new Set();
    const end = performance.now() + 700;
    (function look() {
      for (const p of window.ondaleum.S.pcs) pcs.add(p.pc);
      if (performance.now() < end) requestAnimationFrame(look);
      else done([...pcs]);
    })();
  }));
  assert.deepEqual(seen, [], 'nothing is named before the input sounds');
  await heard(lab, [9]);
  assert.deepEqual(lab.consoleErrors, []);
});

test('440 + 660 Hz names A and E at 3:2', async () => {
  const lab = await listenTo([[440, 0.35], [660, 0.35]]);
  await choose(lab, 'Live input');
  await heard(lab, [9, 4]);
  await lab.page.waitForFunction(() => window.ondaleum.S.ratio?.p === 3, null, { timeout: 5000 });
  const S = await lab.page.evaluate(() => window.ondaleum.S);
  assert.deepEqual([S.ratio.p, S.ratio.q], [3, 2]);
  assert.ok(Math.abs(S.f1 - 440) < 3 && Math.abs(S.f2 - 660) < 3, `${S.f1} ${S.f2}`);
  await lab.page.waitForFunction(() => document.getElementById('kvRatio').textContent.startsWith('3 : 2'), null, { timeout: 5000 });
  // The file source takes over from the input as the Interval Lab does.
  await choose(lab, 'Audio file');
  const input = await lab.page.evaluate(() => window.ondaleum.input);
  assert.equal(input.track.readyState, 'ended');
  assert.equal(await lab.page.evaluate(() => window.ondaleum.S.source), 'file');
});

// Each failure leaves the lab on the source chosen before, saying what
// happened, with the Interval Lab still playing.
const failures = [
  {
    name: 'a refused permission',
    options: { args: ['--use-fake-device-for-media-stream', '--deny-permission-prompts'] },
    message: 'Microphone access was refused. Choose Live input again to ask once more.',
  },
  {
    name: 'no input device',
    options: {},
    init: () => {
      navigator.mediaDevices.getUserMedia = () => Promise.reject(new DOMException('Requested device not found', 'NotFoundError'));
    },
    message: 'No audio input device was found. Connect one and choose Live input again.',
  },
  {
    name: 'the device going away',
    options: { args: FAKE },
    init: () => {
      const get = navigator.mediaDevices.getUserMedia.bind(navigator.mediaDevices);
      navigator.mediaDevices.getUserMedia = async (c) => {
        const s = await get(c);
        // The device is unplugged once the lab listens.
        setTimeout(() => s.getAudioTracks()[0].dispatchEvent(new Event('ended')), 800);
        return s;
      };
    },
    message: 'The audio input device went away. Choose Live input again to listen.',
  },
  {
    name: 'the window hidden while listening',
    options: { args: FAKE },
    init: () => {
      const get = navigator.mediaDevices.getUserMedia.bind(navigator.mediaDevices);
      navigator.mediaDevices.getUserMedia = async (c) => {
        const s = await get(c);
        setTimeout(() => {
          Object.defineProperty(document, 'visibilityState', { value: 'hidden', configurable: true });
          document.dispatchEvent(new Event('visibilitychange'));
          // Shown again, so the rest of the test sees a visible page.
          setTimeout(() => {
            Object.defineProperty(document, 'visibilityState', { value: 'visible', configurable: true });
            document.dispatchEvent(new Event('visibilitychange'));
          }, 100);
        }, 800);
        return s;
      };
    },
    message: 'Live input stopped while the window was hidden. Choose Live input again to listen.',
  },
];

for (const f of failures) {
  test(`${f.name}: the message, and a working page`, async () => {
    const lab = await open(f.options, f.init);
    await choose(lab, 'Live input');
    await lab.page.waitForFunction((m) => document.getElementById('liveNote').textContent === m, f.message, { timeout: 10000 });
    assert.ok(await lab.page.locator('#liveNote').isVisible());
    assert.equal(await text(lab, 'liveAnnouncement'), f.message);
    const state = await lab.page.evaluate(() => ({ S: window.ondaleum.S, input: window.ondaleum.input }));
    assert.equal(state.S.source, 'tones');
    assert.equal(state.input.state, 'idle');
    assert.notEqual(state.input.track?.readyState, 'live');
    assert.ok(await lab.page.locator('#src-tones').isChecked());
    assert.equal(await text(lab, 'kvHz'), '261.63 · 392.00 Hz');
    await lab.page.locator('#play').click();
    await lab.page.waitForFunction(() => window.ondaleum.audio.tone !== null);
    assert.equal(await text(lab, 'play'), 'Stop');
    // Choosing another source clears the message.
    await choose(lab, 'Audio file');
    assert.ok(!(await lab.page.locator('#liveNote').isVisible()));
  });
}

test('an answer that arrives after the user moved on is released unused', async () => {
  const lab = await open({ args: FAKE }, () => {
    const get = navigator.mediaDevices.getUserMedia.bind(navigator.mediaDevices);
    // The user answers only when the test says so, after moving on.
    navigator.mediaDevices.getUserMedia = (c) => new Promise((done) => {
      window.answer = () => get(c).then((s) => { window.answered = s; done(s); });
    });
  });
  await choose(lab, 'Live input');
  assert.match(await text(lab, 'liveNote'), /^Waiting for the input device/);
  await choose(lab, 'Interval Lab');
  await lab.page.evaluate(() => window.answer());
  await lab.page.waitForFunction(() => window.answered !== undefined, null, { timeout: 5000 });
  await lab.page.waitForTimeout(100);
  const after = await lab.page.evaluate(() => ({
    track: window.answered.getAudioTracks()[0].readyState, input: window.ondaleum.input, source: window.ondaleum.S.source,
  }));
  assert.equal(after.track, 'ended');
  assert.equal(after.input.state, 'idle');
  assert.notEqual(after.input.output, 0, 'the speakers are not left muted');
  assert.equal(after.source, 'tones');
  assert.ok(!(await lab.page.locator('#liveNote').isVisible()));
});
