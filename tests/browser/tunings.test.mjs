// Tunings from files in headless Chromium: a Scala file of 31-tone equal
// temperament picked through the "From a file…" control, its degree 18
// followed through the readouts, the chart and the tones; a broken file and
// a file too large to be a scale refused with their messages; a shipped
// scale that repeats at 3:1; and 12-TET again.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtemp, readFile, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { openLab } from './harness.mjs';

const build = process.env.ONDALEUM_BUILD;
const { loadCore, bindCore } = await import(join(build, 'node/core.mjs'));
const core = bindCore(await loadCore(await readFile(join(build, 'page/core.wasm'))));

let lab;
let dir;
before(async () => {
  dir = await mkdtemp(join(tmpdir(), 'ondaleum-tunings-'));
  lab = await openLab();
  await lab.page.goto(lab.url);
  await lab.page.waitForFunction(() => window.ondaleum?.S.version >= 1, null, { timeout: 15000 });
});
after(() => lab?.close());

const state = () => lab.page.evaluate(() => window.ondaleum.S);
const text = (sel) => lab.page.textContent(sel);
const near = (got, want, tol, what) => assert.ok(Math.abs(got - want) <= tol, `${what}: got ${got}, want ${want} ± ${tol}`);

/** n equal steps of the octave as a Scala file, with markup in its description. */
function edo(n) {
  const lines = ['! 31-tet.scl', `<b>${n}</b>-tone equal temperament, écrite ici`, String(n)];
  for (let k = 1; k < n; k++) lines.push((k * 1200 / n).toFixed(6));
  lines.push('2/1', '');
  return lines.join('\r\n');
}

async function pick(name, body) {
  const path = join(dir, name);
  await writeFile(path, body);
  await lab.page.setInputFiles('#scaleFile', path);
}

test('31-tone equal temperament from a file: degree 18 and everything that follows it', async () => {
  const page = lab.page;
  await page.locator('#tu-scale').check({ force: true });
  assert.equal(await page.isVisible('#scaleCtl'), true);
  assert.equal((await state()).scale.name, '19-tone equal temperament', 'a shipped scale to start with');
  const shipped = await page.$$eval('#scaleList option', (os) => os.map((o) => o.textContent));
  assert.deepEqual(shipped, ['19-tone equal temperament', '31-tone equal temperament', 'Quarter-comma meantone',
    'Pythagorean', '5-limit just major', 'Bohlen–Pierce']);

  await pick('31-tet.scl', edo(31));
  await page.waitForFunction(() => window.ondaleum.S.scale?.name === '31-tet.scl');
  // The description is the file's text, never markup.
  assert.equal(await text('#scaleDesc'), '<b>31</b>-tone equal temperament, écrite ici · 31 notes, repeating at 2/1 (1200.0¢)');
  assert.equal(await page.locator('#scaleDesc b').count(), 0);
  assert.equal(await text('#scaleMsg'), '');
  const options = await page.$$eval('#interval option', (os) => os.map((o) => o.textContent));
  assert.equal(options.length, 32);
  assert.equal(options[0], 'Degree 0 · 0.0¢ · 1/1');
  assert.equal(options[18], 'Degree 18 · 696.8¢');
  assert.equal(options[31], 'Degree 31 · 1200.0¢ · 2/1');

  await page.selectOption('#interval', '18');
  const S = await state();
  const f1 = 440 * 2 ** (-9 / 12);
  const cents = Number((18 * 1200 / 31).toFixed(6));  // as the file writes it
  const f2 = f1 * 2 ** (cents / 1200);
  near(S.f2, f2, 1e-9, 'f2');
  assert.deepEqual([S.ratio.p, S.ratio.q], [3, 2]);
  near(S.ratio.c, cents - 1200 * Math.log2(1.5), 1e-9, 'cents from 3:2');
  near(S.beatHz, Math.abs(2 * f2 - 3 * f1), 1e-9, 'beat');
  const peaks = core.mergePeaks([...core.tonePartials(f1, 'harm'), ...core.tonePartials(f2, 'harm')]);
  const harmony = core.harmonyScore(core.roughness(peaks), Math.log2(6), 1);
  near(S.harmony, harmony, 1e-9, 'harmony');
  assert.ok(harmony < 86.5, `the 31-tone fifth (${harmony}) is rougher than the 12-TET one`);

  assert.equal(await text('#kvInt'), 'Degree 18 · C4 + 696.8¢');
  assert.equal(await text('#kvHz'), `${f1.toFixed(2)} · ${f2.toFixed(2)} Hz`);
  assert.equal(await text('#kvHz'), '261.63 · 391.27 Hz');
  assert.equal(await text('#kvRatio'), '3 : 2 · Tenney 2.58');
  assert.equal(await text('#kvBeat'), `${S.beatHz.toFixed(2)} Hz`);
  assert.equal(await text('#score'), String(Math.floor(harmony + 0.5)));

  // The chart's marker sits at 696.8 cents on its 0–1200 axis; the table lists the degrees.
  await page.locator('#chartCard > summary').click();
  await page.waitForSelector('#chart svg');
  near(Number(await page.getAttribute('#chart svg circle:last-of-type', 'cx')), 30 + (294 * cents) / 1200, 0.06, 'marker');
  assert.equal(await text('#tbl tr.current td:first-child'), 'Degree 18');
  assert.match(await text('#tbl caption'), /· 31-tet\.scl ·/);

  // The caption names the degree; the tones played are the pair of the readouts.
  await page.selectOption('#visualizationMode', 'harmonograph');
  await page.waitForFunction(() => document.getElementById('caption')?.textContent.includes('Degree 18 of 31-tet.scl'));
  await page.click('#play');
  const tone = await page.evaluate(() => window.ondaleum.audio.tone);
  near(tone.freqs[0], f1, 1e-3, 'lower tone');
  near(tone.freqs[1], f2, 1e-3, 'upper tone');
  await page.click('#play');
});

test('a broken file and an oversized one are refused with their line or size; the tuning stays', async () => {
  const page = lab.page;
  await pick('broken.scl', 'Broken\n3\n5/4\nfifth\n2/1\n');
  await page.waitForFunction(() => document.getElementById('scaleMsg')?.textContent !== '');
  assert.equal(await text('#scaleMsg'),
    'Could not read broken.scl: Line 4: “fifth” is not a pitch: write cents with a period (386.314) or a ratio (5/4).');
  assert.equal((await state()).scale.name, '31-tet.scl');
  assert.equal(await page.getAttribute('#scaleMsg', 'role'), 'status');

  await pick('huge.scl', `Huge\n1\n2/1\n${'!'.repeat(300 * 1024)}\n`);
  await page.waitForFunction(() => document.getElementById('scaleMsg')?.textContent.includes('huge.scl'));
  assert.equal(await text('#scaleMsg'), 'Could not read huge.scl: the file is 0.3 MB; a scale file may be at most 256 KB.');
  assert.equal((await state()).scale.name, '31-tet.scl');
});

test('Bohlen–Pierce repeats at 3:1 and widens the chart; 12-TET brings back the fourteen intervals', async () => {
  const page = lab.page;
  await page.selectOption('#scaleList', { label: 'Bohlen–Pierce' });
  await page.waitForFunction(() => window.ondaleum.S.scale?.name === 'Bohlen–Pierce');
  assert.equal(await text('#scaleMsg'), '');
  assert.equal(await page.$eval('#scaleList', (s) => s.options[0].textContent), 'From your file: 31-tet.scl');
  await page.selectOption('#interval', '13');
  const S = await state();
  assert.deepEqual(S.ratio, { p: 3, q: 1, th: Math.log2(3), c: 0 });
  assert.equal(S.beatHz, 0);
  assert.equal(await text('#kvBeat'), '0 Hz (exact)');
  assert.match(await page.getAttribute('#chart svg', 'aria-label'), /period \(1905 cents\)/);

  await page.locator('#tu-tet').check({ force: true });
  assert.equal(await page.isVisible('#scaleCtl'), false);
  const names = await page.$$eval('#interval option', (os) => os.map((o) => o.textContent));
  assert.equal(names.length, 14);
  assert.equal(await page.$eval('#interval', (s) => s.value), 'P5');
  const back = await state();
  assert.deepEqual([back.ratio.p, back.ratio.q], [3, 2]);
  near(back.ratio.c, -1.955, 0.001, '12-TET fifth');
  near(back.harmony, 86.5, 0.05, 'harmony');
  assert.equal(await text('#kvInt'), 'Perfect 5th · C4–G4');
  assert.deepEqual(lab.consoleErrors, []);
});
