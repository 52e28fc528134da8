// Opening recordings from outside the page, in the real window (WebKitGTK
// under Xvfb, a session bus of the test's own): `ondaleum FILE` on the
// command line, a second `ondaleum FILE` while the window is open (handed to
// it through GApplication's single instance), and a file dropped on the
// window by an XDND drag synthesised under Xvfb (a small GTK drag source,
// moved with XTest), as a file manager drops one. WebKitWebDriver offers no
// file drop.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawn, spawnSync } from 'node:child_process';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { exe, openWindow, sleep, until } from './webdriver.mjs';

const shots = process.env.ONDALEUM_SCREENSHOTS;  // a folder to keep the screenshots in, for looking at

/** A 16-bit mono WAV of a sine tone. */
function wav(path, seconds, hz, rate = 44100) {
  const n = Math.round(rate * seconds);
  const b = Buffer.alloc(44 + 2 * n);
  b.write('RIFF', 0); b.writeUInt32LE(36 + 2 * n, 4); b.write('WAVEfmt ', 8); b.writeUInt32LE(16, 16);
  b.writeUInt16LE(1, 20); b.writeUInt16LE(1, 22); b.writeUInt32LE(rate, 24); b.writeUInt32LE(rate * 2, 28);
  b.writeUInt16LE(2, 32); b.writeUInt16LE(16, 34); b.write('data', 36); b.writeUInt32LE(2 * n, 40);
  for (let i = 0; i < n; i++) b.writeInt16LE(Math.round(12000 * Math.sin(2 * Math.PI * hz * i / rate)), 44 + 2 * i);
  writeFileSync(path, b);
  return path;
}

let lab;
let files;
before(async () => {
  const dir = join(process.env.TMPDIR ?? '/tmp', `ondaleum-open-${process.pid}`);
  mkdirSync(join(dir, 'a folder.wav'), { recursive: true });
  writeFileSync(join(dir, 'noise.wav'), 'not a recording');
  files = {
    first: wav(join(dir, 'first take.wav'), 3, 440),
    second: wav(join(dir, 'second.wav'), 2, 330, 48000),
    dropped: wav(join(dir, 'dropped.wav'), 4, 550),
    missing: join(dir, 'missing.wav'), noise: join(dir, 'noise.wav'), folder: join(dir, 'a folder.wav'),
  };
  lab = await openWindow({ sound: false, bus: true, args: ['--automation', files.first, files.missing, files.noise] });
  await lab.waitFor(() => window.ondaleum, 'the page to start', 30000);
});
after(() => lab?.close());

/** What the page shows of the loaded file, once `name` is the file shown. */
async function shown(name) {
  await lab.waitFor((n) => document.getElementById('fname').textContent.startsWith(n) &&
    document.getElementById('fname').textContent !== `${n}…`, `${name} to be shown`, 20000, name);
  return lab.script(() => ({
    label: document.getElementById('fname').textContent,
    loaded: window.ondaleum.transport.loaded,
    duration: Math.round(window.ondaleum.transport.duration),
    play: !document.getElementById('fplay').disabled,
    source: window.ondaleum.S.source,
    track: window.ondaleum.track.state(),
    ignored: document.getElementById('trIgnored').hidden ? '' : document.getElementById('trIgnored').textContent,
  }));
}

/** Runs `ondaleum ARGS` as a second instance on the window's session bus. */
function second(...args) {
  return spawnSync(exe, args, { env: lab.desktop.env, encoding: 'utf8', timeout: 20000 });
}

function visibleWindows() {
  const r = spawnSync('xdotool', ['search', '--onlyvisible', '--name', '^Ondaleum$'], { env: lab.desktop.env, encoding: 'utf8' });
  return r.stdout.split('\n').filter(Boolean).length;
}

test('ondaleum FILE opens the window with the file decoded, ready to play and its analysis started', async () => {
  const got = await shown('first take.wav');
  assert.equal(got.label, 'first take.wav · 0:03 · 44.1 kHz');
  assert.deepEqual({ ...got, label: undefined, track: undefined }, {
    label: undefined, loaded: true, duration: 3, play: true, source: 'file', track: undefined,
    ignored: 'Opened first take.wav. The lab plays one file at a time, so missing.wav and noise.wav were not opened.',
  });
  assert.ok(['scanning', 'ready'].includes(got.track), `the whole-track analysis started (${got.track})`);
  await lab.waitFor(() => window.ondaleum.track.state() === 'ready', 'the analysis to finish', 30000);
  if (shots) await lab.screenshot(join(shots, 'open-first.png'));
});

test('a second ondaleum FILE hands the file to the open window and ends', async () => {
  const r = second(files.second);
  assert.equal(r.status, 0, r.stderr);
  const got = await shown('second.wav');
  assert.equal(got.label, 'second.wav · 0:02 · 48 kHz');
  assert.equal(got.ignored, '', 'the note about the earlier files went with their load');
  assert.ok(got.loaded && got.play && ['scanning', 'ready'].includes(got.track));
  assert.equal(visibleWindows(), 1, 'still one lab window');
  if (shots) await lab.screenshot(join(shots, 'open-second.png'));
});

test('a file that cannot be read gets the window\'s own message', async () => {
  for (const [path, name] of [[files.missing, 'missing.wav'], [files.noise, 'noise.wav'], [files.folder, 'a folder.wav']]) {
    const r = second(path);
    assert.equal(r.status, 0, r.stderr);
    // A file the decoder refuses also says why ("…: not a recognised audio format").
    await lab.waitFor((n) => document.getElementById('fname').textContent.startsWith(`Could not decode ${n}`), `the message for ${name}`, 20000, name);
    const got = await lab.script(() => ({ loaded: window.ondaleum.transport.loaded, track: window.ondaleum.track.state() }));
    assert.deepEqual(got, { loaded: false, track: 'error' }, name);
  }
});

test('a file dropped on the window (XDND) loads', async () => {
  const source = spawn(process.env.ONDALEUM_DRAG_SOURCE, ['1560', '100', files.dropped],
    { env: lab.desktop.env, stdio: ['ignore', 'pipe', 'inherit'] });
  let said = '';
  source.stdout.on('data', (b) => { said += b; });
  try {
    await until(async () => said.includes('ready'), 'the drag source', 10000);
    await sleep(300);
    const x = (...a) => spawnSync('xdotool', a.map(String), { env: lab.desktop.env });
    // Press on the source, move past GTK's drag threshold and across to the
    // lab window in steps (each motion is an XDND position), release.
    x('mousemove', 1620, 160); await sleep(100);
    x('mousedown', 1);
    for (let i = 1; i <= 12; i++) {
      x('mousemove', Math.round(1620 - i * 80), Math.round(160 + i * 25));
      await sleep(80);
    }
    await sleep(300);
    const marked = () => lab.script(() => document.getElementById('trDrop').classList.contains('dragover'));
    assert.equal(await marked(), true, 'the import bar shows where the drop goes');
    x('mouseup', 1);
    await until(async () => said.includes('dropped'), 'the drag to end', 10000);
  } finally {
    source.kill();
  }
  const got = await shown('dropped.wav');
  assert.equal(got.label, 'dropped.wav · 0:04 · 44.1 kHz');
  assert.ok(got.loaded && got.play && ['scanning', 'ready'].includes(got.track));
  assert.equal(await lab.script(() => document.getElementById('trDrop').classList.contains('dragover')), false);
  if (shots) await lab.screenshot(join(shots, 'open-dropped.png'));
});

test('while a comparison is open, a file handed to the window becomes recording B and A stays', async () => {
  await lab.waitFor(() => window.ondaleum.track.state() === 'ready', 'the analysis of A', 30000);
  assert.equal(await lab.script(() => { window.ondaleum.track.compare.open(); return window.ondaleum.track.compare.isOpen(); }), true);
  const r = second(files.first);
  assert.equal(r.status, 0, r.stderr);
  await lab.waitFor(() => window.ondaleum.track.compare.record() !== null, 'the comparison with B', 30000);
  const got = await lab.script(() => {
    const c = window.ondaleum.track.compare.record();
    return { a: c.a.file, b: c.b.file, shown: document.getElementById('fname').textContent };
  });
  assert.deepEqual(got, { a: 'dropped.wav', b: 'first take.wav', shown: 'dropped.wav · 0:04 · 44.1 kHz' });
  if (shots) await lab.screenshot(join(shots, 'open-compare-b.png'));
  await lab.script(() => window.ondaleum.track.compare.close());
});
