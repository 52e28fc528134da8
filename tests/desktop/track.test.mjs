// The example track in the real window (WebKitGTK under Xvfb, through
// WebDriver): clicked as a person clicks it, scanned on the worker the page
// starts from its own blob: program under the window's content security
// policy, and shown as a finished result.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { colours, openWindow } from './webdriver.mjs';

const shots = process.env.ONDALEUM_SCREENSHOTS;  // a folder to keep the screenshots in, for looking at

let lab;
before(async () => {
  lab = await openWindow({ sound: false });
  await lab.waitFor(() => window.ondaleum && document.getElementById('kvInt').textContent !== '–', 'the page to start', 30000);
});
after(() => lab?.close());

test('the example track runs end to end on the worker in the window', async () => {
  await lab.click('#trDemo');
  await lab.waitFor(() => ['ready', 'error'].includes(window.ondaleum.track.state()), 'the example to be analysed', 60000);
  const got = await lab.script(() => {
    const t = window.ondaleum.track;
    const r = t.result();
    return {
      state: t.state(),
      stage: document.getElementById('trStage').textContent,
      path: t.path(),
      warnings: t.log().messages,
      starts: r && r.sections.map((s) => s.start),
      pcs: r && r.sections.map((s) => [...s.pcs].sort((a, b) => a - b)),
      passages: r && r.clips.ranges.map((p) => Math.floor(p.start)),
      level: r && r.integ.level,
    };
  });
  assert.deepEqual(got, {
    state: 'ready', stage: got.stage, path: 'worker', warnings: [],
    starts: [0, 5, 10, 15], pcs: [[0, 7], [0, 4, 7], [0, 1, 2], [0, 7]], passages: [15], level: 'Distorted',
  });
  const png = await lab.shot('#trackPanel');
  if (shots) (await import('node:fs')).writeFileSync(join(shots, 'track-example.png'), png);
  assert.ok(colours(png) > 50, 'the panel shows its result');
});

test('a long WAV, FLAC, AIFF and Ogg Vorbis are decoded in pieces at their own rate (an Ogg whole where the pieces disagree) and analysed in the window', async () => {
  const { mkdtempSync, rmSync, writeFileSync } = await import('node:fs');
  const { tmpdir } = await import('node:os');
  const { tenMinuteAs, tenMinuteWav } = await import('../browser/wav.mjs');
  const dir = mkdtempSync(join(tmpdir(), 'ondaleum-long-'));
  try {
    // 23 MB of decoded samples each: over the size decoded in pieces.
    const wav = join(dir, 'minute.wav');
    writeFileSync(wav, tenMinuteWav(60));
    const others = [];
    for (const ext of ['flac', 'aiff', 'ogg']) others.push(await tenMinuteAs(join(dir, `minute.${ext}`), 60));
    for (const path of [wav, ...others]) {
      const name = path.slice(dir.length + 1);
      await lab.setFiles('#file', [path]);
      await lab.waitFor((n) => window.ondaleum.track.state() === 'ready' && document.getElementById('fname').textContent.startsWith(n),
        `${name} to be analysed`, 90000, name);
      const got = await lab.script(() => ({
        label: document.getElementById('fname').textContent,
        duration: window.ondaleum.transport.duration,
        rate: window.ondaleum.transport.rate,
        analysed: window.ondaleum.track.result().duration,
        warnings: window.ondaleum.track.log().messages,
      }));
      if (name.endsWith('.ogg') && got.warnings.length > 0) {
        // This engine's Vorbis decoder starts a piece on other samples than
        // the whole file's: the overlap check sees it, and the file is
        // decoded whole at the engine's rate instead of spliced wrongly.
        assert.equal(got.warnings.length, 1, got.warnings.join('\n'));
        assert.match(got.warnings[0], /Ogg pieces disagree|Ogg piece .* does not overlap/);
        assert.ok(Math.abs(got.duration - 60) < 0.01 && Math.abs(got.analysed - 60) < 0.01, JSON.stringify(got));
        continue;
      }
      // An Ogg Vorbis header's rate is not read: its label says what it was decoded at.
      const rate = name.endsWith('.ogg') ? 'decoded at 48 kHz' : '48 kHz';
      assert.deepEqual(got, { label: `${name} · 1:00 · ${rate}`, duration: 60, rate: 48000, analysed: 60, warnings: [] });
    }
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
});
