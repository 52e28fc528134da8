// The real window, in WebKitGTK under Xvfb, driven through WebDriver as a
// person uses it: the start-up readouts, the tones heard on a null sink, the
// view menu, files of each format decoded by GStreamer and heard, and links.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { copyFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { colours, listeningOn, openWindow, until, windowPid } from './webdriver.mjs';

const fixtures = new URL('../browser/fixtures/', import.meta.url).pathname;
const shots = process.env.ONDALEUM_SCREENSHOTS;  // a folder to keep the screenshots in, for looking at

let lab;
before(async () => {
  lab = await openWindow();
  await lab.waitFor(() => window.ondaleum && document.getElementById('kvInt').textContent !== '–', 'the page to start', 30000);
});
after(() => lab?.close());

const pills = () => lab.script(() => Array.from(document.querySelectorAll('#pills .pill'), (p) => p.textContent));
const audio = () => lab.script(() => window.ondaleum.audio);
const transport = () => lab.script(() => window.ondaleum.transport);

test('the session is on the lab itself', async () => {
  assert.equal(lab.capabilities.browserName, 'Ondaleum');
  assert.equal(lab.capabilities.browserVersion, '0.2');  // WebKit leaves out a micro version of 0
  assert.match(await lab.url(), /^ondaleum:\/\/app\/index\.html/);
  assert.equal(await lab.title(), 'Ondaleum Lab · Resonance Garden');
  // WebKit's own inspector server, on the loop-back address the driver named,
  // is the only socket the program listens on.
  const ports = listeningOn(windowPid(lab.desktop));
  assert.equal(ports.length, 1);
  assert.match(ports[0], /^127\.0\.0\.1:\d+$/);
});

test('the start-up readouts are those of the page in Chromium', async () => {
  assert.equal(await lab.text('#kvInt'), 'Perfect 5th · C4–G4');
  assert.equal(await lab.text('#score'), '86');
  assert.deepEqual(await pills(), ['◆Harmonious', '✓Clean']);
  assert.equal(await lab.text('#kvHz'), '261.63 · 392.00 Hz');
  const png = await lab.screenshot(shots && join(shots, 'start.png'));
  assert.ok(colours(png) > 500, 'the window shows the page');
});

test('Play tones starts the audio context and the pair is heard on the sink', async () => {
  const rec = lab.record();
  await lab.click('#play');
  const peak = await rec.hear();
  const a = await audio();
  assert.equal(a.context?.state, 'running');
  assert.deepEqual(a.tone?.freqs.map(Math.round), [262, 392]);
  assert.ok(peak > 1000, `peak ${peak} on the sink`);
  await lab.click('#play');
  await until(async () => (await audio()).tone === null, 'the tones to stop');
});

test('the view menu switches the pattern view', async () => {
  for (const mode of ['spectrum', 'chladni', 'rose', 'interference', 'resonance']) {
    await lab.click(`#visualizationMode option[value="${mode}"]`);
    await lab.waitFor((m) => window.ondaleum.S.mode === m && document.getElementById('visualizer').dataset.mode === m,
      `the ${mode} view`, 5000, mode);
    await new Promise((r) => setTimeout(r, 300));  // a few frames drawn
    const png = await lab.shot('#plate');
    if (shots) writeFileSync(join(shots, `view-${mode}.png`), png);
    assert.ok(colours(png) > 20, `the ${mode} view draws (${colours(png)} colours)`);
  }
  // WebKit's WebGL 2 works under the page's policy: Interference drew with
  // its GPU path. The Garden times its per-pixel program first and, where
  // the renderer runs on the processor (a machine without a GPU), draws on
  // its 2D path.
  const paths = Object.fromEntries((await lab.script(() => window.ondaleum.views)).map((v) => [v.id, v.path]));
  assert.equal(paths.interference, 'gpu');
  assert.ok(['gpu', '2d'].includes(paths.resonance), `the Garden drew on ${paths.resonance}`);
});

// A 3 s 440 Hz sine at 44.1 kHz, 16-bit mono.
function toneWav(path) {
  const rate = 44100, n = rate * 3, b = Buffer.alloc(44 + 2 * n);
  b.write('RIFF', 0); b.writeUInt32LE(36 + 2 * n, 4); b.write('WAVEfmt ', 8); b.writeUInt32LE(16, 16);
  b.writeUInt16LE(1, 20); b.writeUInt16LE(1, 22); b.writeUInt32LE(rate, 24); b.writeUInt32LE(rate * 2, 28);
  b.writeUInt16LE(2, 32); b.writeUInt16LE(16, 34); b.write('data', 36); b.writeUInt32LE(2 * n, 40);
  for (let i = 0; i < n; i++) b.writeInt16LE(Math.round(12000 * Math.sin(2 * Math.PI * 440 * i / rate)), 44 + 2 * i);
  writeFileSync(path, b);
}

test('a file of each format given to the file input decodes and is heard', async () => {
  const dir = lab.desktop.dir;
  toneWav(join(dir, 'tone.wav'));
  for (const f of ['two-tones.mp3', 'two-tones.flac', 'two-tones.ogg']) copyFileSync(join(fixtures, f), join(dir, f));
  // The MP3 decoder adds its padding to the length.
  for (const [name, seconds] of [['tone.wav', 3], ['two-tones.mp3', 1.07], ['two-tones.flac', 0.3], ['two-tones.ogg', 1]]) {
    await lab.setFiles('#file', [join(dir, name)]);
    await lab.waitFor((n) => document.getElementById('fname').textContent.startsWith(`${n} · `), `${name} to decode`, 15000, name);
    const t = await transport();
    assert.ok(t.loaded && Math.abs(t.duration - seconds) < 0.01, `${name}: ${JSON.stringify(t)}`);
    const rec = lab.record();
    await lab.click('#fplay');
    const peak = await rec.hear();
    assert.ok(peak > 1000, `${name}: peak ${peak} on the sink`);
    await until(async () => !(await transport()).playing, `${name} to end`, (seconds + 3) * 1000);
  }
  if (shots) await lab.screenshot(join(shots, 'file.png'));
  await lab.click('#src-tones');
});

test('an outside link goes to the default application and the page stays', async () => {
  const before = await lab.url();
  // One link as the page's own links are (its script turns the click into a
  // navigation the shell refuses), one asking for a new window (the shell's
  // opener takes it).
  await lab.script(() => {
    for (const [id, href, blank] of [['out1', 'https://example.org/one', false], ['out2', 'https://example.org/two', true]]) {
      const a = document.createElement('a');
      Object.assign(a, { id, href, textContent: id });
      if (blank) a.target = '_blank';
      document.querySelector('.footer').append(a, ' ');
    }
  });
  await lab.click('#out1');
  await lab.click('#out2');
  const opened = await until(async () => (lab.opened().length >= 2 ? lab.opened() : null), 'the opener', 5000);
  assert.deepEqual(opened.sort(), ['https://example.org/one', 'https://example.org/two']);
  assert.equal(await lab.url(), before);
  assert.equal(await lab.text('#kvInt'), 'Perfect 5th · C4–G4');
});

test('the user guide opens in a second window; the lab keeps its work, and the guide\'s way back brings it forward', async () => {
  await lab.click('#trDemo');
  await lab.waitFor(() => window.ondaleum.track.state() === 'ready', 'the example analysed', 60000);
  await lab.script(() => {
    const m = document.getElementById('visualizationMode');
    m.value = 'chladni';
    m.dispatchEvent(new Event('change', { bubbles: true }));
  });
  const state = () => lab.script(() => ({
    url: location.href, mode: window.ondaleum.S.mode, loaded: window.ondaleum.transport.loaded,
    track: window.ondaleum.track.state(), label: document.getElementById('fname').textContent,
  }));
  const before = await state();
  const labHandle = await lab.call('GET', '/window');
  await lab.click('footer a[href="guide.html"]');
  const handles = await until(async () => {
    const h = await lab.call('GET', '/window/handles');
    return h.length === 2 ? h : null;
  }, 'a second window', 10000);
  assert.deepEqual(await state(), before, 'the lab is as it was');
  assert.equal(lab.opened().length, 2, 'the guide is not handed to the default application');
  await lab.call('POST', '/window', { handle: handles.find((h) => h !== labHandle) });
  await until(async () => /\/guide\.html$/.test(await lab.url()), 'the guide', 10000);
  assert.equal(await lab.text('h1'), 'Ondaleum Lab guide');
  if (shots) await lab.screenshot(join(shots, 'guide.png'));
  await lab.click('a.open-lab');
  await new Promise((r) => setTimeout(r, 1000));
  assert.match(await lab.url(), /\/guide\.html$/, 'the guide stays in its window');
  assert.equal((await lab.call('GET', '/window/handles')).length, 2, 'no second lab');
  await lab.call('POST', '/window', { handle: labHandle });
  assert.deepEqual(await state(), before, 'the lab is still as it was');
});
