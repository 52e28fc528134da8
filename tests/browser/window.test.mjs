// The main window in headless Chromium: the insight card at start-up and
// after source and tuning changes, mode and overlay selection, the Garden's
// picture, the expanded view, and keyboard reach.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { openLab } from './harness.mjs';

let lab;
before(async () => {
  lab = await openLab();
  await lab.page.goto(lab.url);
  await lab.page.waitForFunction(() => document.getElementById('kvInt')?.textContent !== '–', null, { timeout: 15000 });
});
after(() => lab?.close());

const text = (id) => lab.page.locator(`#${id}`).textContent();
const texts = (ids) => Promise.all(ids.map(text));
const pills = () => lab.page.$$eval('#pills .pill', (ps) => ps.map((p) => p.textContent));

test('the insight card at start-up', async () => {
  assert.equal(await text('insightStatus'), 'Interval preview');
  assert.deepEqual(await pills(), ['◆Harmonious', '✓Clean']);
  assert.deepEqual(await texts(['score', 'kvInt', 'kvRatio', 'kvHz', 'kvBeat', 'kvRough', 'kvInteg']), [
    '86', 'Perfect 5th · C4–G4', '3 : 2 · Tenney 2.58', '261.63 · 392.00 Hz', '0.89 Hz', '0.14', 'Clean',
  ]);
  const meter = lab.page.locator('#meter');
  assert.equal(await meter.getAttribute('aria-valuenow'), '86');
  assert.equal(await meter.getAttribute('aria-valuetext'), '86 of 100, Harmonious');
  assert.equal(await text('caption'), 'Frequencies set wavelengths; interval ratios shape petals. Amplitude sets brightness.');
  assert.equal(await text('badge'), 'Circular wave model');
  assert.equal(await text('mappingTitle'), 'Resonance Garden');
  assert.match(await text('mappingFormula'), /^kᵢ = 2πfᵢ \/ 343 · τ = audio time \/ 512\nBᵢ = /);
  assert.equal(await lab.page.locator('#plate').getAttribute('aria-label'), 'Resonance Garden visualization of the current sound');
  assert.equal(await lab.page.title(), 'Ondaleum Lab · Resonance Garden');
  assert.deepEqual(lab.consoleErrors, []);
});

test('the view menu lists eleven views in three groups', async () => {
  const groups = await lab.page.$$eval('#visualizationMode optgroup', (gs) =>
    gs.map((g) => [g.label, Array.from(g.querySelectorAll('option'), (o) => o.value)]));
  assert.deepEqual(groups, [
    ['Sound measurements', ['spectrum', 'terrain']],
    ['Wave models', ['resonance', 'interference', 'chladni', 'water']],
    ['Mathematical patterns', ['fourier', 'harmonograph', 'phyllotaxis', 'rose', 'turing']],
  ]);
});

// Samples the plate: a corner pixel and the colour variety and bright share of its middle.
const probePlate = () => lab.page.evaluate(() => {
  const c = document.getElementById('plate');
  const x = c.getContext('2d');
  const { width: W, height: H } = c;
  const corner = Array.from(x.getImageData(2, 2, 1, 1).data);
  const mid = x.getImageData(Math.round(W * 0.3), Math.round(H * 0.3), Math.round(W * 0.4), Math.round(H * 0.4)).data;
  const colours = new Set();
  let bright = 0;
  for (let i = 0; i < mid.length; i += 4) {
    colours.add((mid[i] << 16) | (mid[i + 1] << 8) | mid[i + 2]);
    if (mid[i + 1] > 80) bright++;
  }
  return { corner, colours: colours.size, bright, cells: mid.length / 4 };
});

function assertField(probe) {
  assert.deepEqual(probe.corner, [11, 15, 23, 255]);
  assert.ok(probe.colours > 500, `varied colours in the disc (${probe.colours})`);
  // Contour lines, not a wash: some bright pixels, most of the disc dark.
  assert.ok(probe.bright > probe.cells * 0.01 && probe.bright < probe.cells * 0.6, `bright share ${probe.bright}/${probe.cells}`);
}

test('the Garden draws a lit disc on the plate background', async () => {
  await lab.page.waitForTimeout(300);
  assertField(await probePlate());
});

test('just tuning gives an exact beat', async () => {
  await lab.page.check('#tu-just');
  assert.equal(await text('kvBeat'), '0 Hz (exact)');
  assert.equal(await text('kvRatio'), '3 : 2 · Tenney 2.58');
  await lab.page.check('#tu-tet');
  assert.equal(await text('kvBeat'), '0.89 Hz');
});

test('the golden ratio names the root and the cents above it', async () => {
  await lab.page.selectOption('#interval', 'phi');
  assert.match(await text('kvInt'), /^Golden ratio φ · C4 \+ 833¢$/);
  await lab.page.selectOption('#interval', 'P5');
});

test('the file source without a file waits for audio', async () => {
  await lab.page.check('#src-file');
  assert.equal(await text('insightStatus'), 'Waiting');
  assert.equal(await text('insightContext'), 'Upload audio to see sound insights.');
  assert.deepEqual(await pills(), ['○Not heard yet', '○No file yet']);
  assert.deepEqual(await texts(['score', 'kvInt', 'kvRatio', 'kvHz', 'kvBeat', 'kvRough', 'kvInteg']), Array(7).fill('–'));
  assert.equal(await text('caption'), 'Upload audio to start the visualization.');
  assert.equal(await lab.page.locator('#meter').getAttribute('aria-valuetext'), 'No sound analysed yet');
  assert.ok(await lab.page.locator('#fileCtl').isVisible());
  assert.ok(!(await lab.page.locator('#tonesCtl').isVisible()));
  await lab.page.waitForTimeout(200);
  assert.ok((await probePlate()).colours < 5, 'no sound, plain background');
  await lab.page.check('#src-tones');
  assert.equal(await text('insightStatus'), 'Interval preview');
  assert.equal(await text('kvInt'), 'Perfect 5th · C4–G4');
  // Back on the tones, the field returns.
  await lab.page.waitForTimeout(200);
  assertField(await probePlate());
});

test('an unregistered or unknown mode selects the Garden', async () => {
  for (const mode of ['constructor', 'no-such-view']) {
    await lab.page.evaluate((m) => {
      const sel = document.getElementById('visualizationMode');
      if (!Array.from(sel.options).some((o) => o.value === m)) sel.add(new Option(m, m));
      sel.value = m;
      sel.dispatchEvent(new Event('change', { bubbles: true }));
    }, mode);
    assert.equal(await lab.page.evaluate(() => window.ondaleum.S.mode), 'resonance', mode);
    assert.equal(await lab.page.inputValue('#visualizationMode'), 'resonance');
    assert.equal(await lab.page.getAttribute('#visualizer', 'data-mode'), 'resonance');
  }
});

test('overlay chips press one at a time', async () => {
  await lab.page.click('#geometryTools summary');
  await lab.page.click('#overlays [data-overlay="flower"]');
  const pressed = await lab.page.$$eval('#overlays [data-overlay]', (cs) => cs.map((c) => c.getAttribute('aria-pressed')));
  assert.deepEqual(pressed, ['false', 'false', 'true', 'false', 'false']);
  assert.equal(await lab.page.evaluate(() => window.ondaleum.S.overlay), 'flower');
  await lab.page.click('#overlays [data-overlay="none"]');
  await lab.page.click('#geometryTools summary');
});

test('keyboard: controls in order, radios by arrow keys', async () => {
  const page = lab.page;
  await page.evaluate(() => document.activeElement?.blur());
  await page.focus('#trPick');
  const order = [];
  for (let i = 0; i < 18; i++) {
    order.push(await page.evaluate(() => {
      const e = document.activeElement;
      return e.id || (e.tagName === 'SUMMARY' ? `summary:${e.parentElement.id}` : e.tagName);
    }));
    await page.keyboard.press('Tab');
  }
  // Top to bottom, main column before the rack (the Interval Lab first in
  // it); one stop per radio group;
  // the disabled analysis button is skipped.
  assert.deepEqual(order, [
    'trPick', 'trDemo', 'saveImage', 'expandVisualization', 'visualizationMode', 'summary:geometryTools',
    'summary:patternTheory', 'src-tones', 'play', 'trLink', 'root', 'interval', 'tu-tet', 'a4-440', 'tb-harm',
    'limitFlashing', 'summary:', 'selfTestLink',
  ]);
  // The tuning group answers the arrow keys.
  await page.focus('#tu-tet');
  await page.keyboard.press('ArrowRight');
  assert.equal(await text('kvBeat'), '0 Hz (exact)');
  await page.keyboard.press('ArrowLeft');
  assert.equal(await text('kvBeat'), '0.89 Hz');
  // A chip is a button: Enter presses it.
  await page.click('#geometryTools summary');
  await page.focus('#overlays [data-overlay="seed"]');
  await page.keyboard.press('Enter');
  assert.equal(await page.evaluate(() => window.ondaleum.S.overlay), 'seed');
  await page.click('#overlays [data-overlay="none"]');
  await page.click('#geometryTools summary');
});

test('live regions: status and the theory panel are polite', async () => {
  assert.equal(await lab.page.getAttribute('#insightStatus', 'aria-live'), 'polite');
  assert.equal(await lab.page.getAttribute('#patternTheory .tool-body', 'aria-live'), 'polite');
});

test('the visualization expands into a dialog with the transport and comes back on Escape', async () => {
  const page = lab.page;
  await page.click('#expandVisualization');
  assert.equal(await page.getAttribute('#expandVisualization', 'aria-expanded'), 'true');
  assert.equal(await text('expandVisualization'), 'Close');
  assert.equal(await page.getAttribute('#expandVisualization', 'aria-label'), 'Close expanded visualization');
  assert.ok(await page.evaluate(() => document.getElementById('visualizationDialog').open));
  assert.ok(await page.evaluate(() => !!document.querySelector('#expandedVisualization #visualizer')
    && !!document.querySelector('#expandedVisualization #play')));
  // The analysis cannot open a second dialog, and is disabled while the panel is empty.
  assert.ok(await page.locator('#expandAnalysis').isDisabled());
  await page.keyboard.press('Escape');
  await page.waitForFunction(() => document.querySelector('.main-col')?.firstElementChild?.id === 'visualizer');
  assert.ok(!(await page.evaluate(() => document.getElementById('visualizationDialog').open)));
  assert.ok(await page.evaluate(() => document.querySelector('.main-col > section[aria-label="Playback controls"]') !== null));
  assert.equal(await page.getAttribute('#expandVisualization', 'aria-label'), 'Expand visualization');
  assert.equal(await text('expandVisualization'), 'Expand');
});

test('switching views and opening and closing the expanded view leave nothing behind', async () => {
  const page = lab.page;
  const owned = () => page.evaluate(() => window.ondaleum.owned);
  const before = await owned();
  assert.ok(before > 0, 'the page owns its listeners and observers');
  const ids = await page.$$eval('#visualizationMode option', (os) => os.map((o) => o.value));
  for (let round = 0; round < 3; round++) {
    for (const id of [...ids, 'resonance']) await page.selectOption('#visualizationMode', id);
    await page.click('#expandVisualization');
    assert.ok(await owned() > before, 'the open dialog holds its focus trap');
    await page.keyboard.press('Escape');
    // The dialog's close event (which puts everything back) comes after `open` clears.
    await page.waitForFunction(() => document.getElementById('expandVisualization').textContent === 'Expand');
  }
  assert.equal(await owned(), before);
  assert.equal(await page.evaluate(() => window.ondaleum.S.mode), 'resonance');
  assert.deepEqual((await page.evaluate(() => window.ondaleum.log)).messages, []);
});

test('the expanded visualization fits its pattern, caption and transport in the window; nothing overflows sideways', async () => {
  const page = lab.page;
  for (const [w, h] of [[1440, 960], [900, 900], [1000, 640], [800, 640], [320, 640]]) {
    await page.setViewportSize({ width: w, height: h });
    assert.equal(await page.evaluate(() => document.documentElement.scrollWidth), w, `no sideways scroll at ${w} × ${h}`);
    await page.click('#expandVisualization');
    const box = await page.evaluate(() => {
      const b = (sel) => document.querySelector(sel).getBoundingClientRect();
      const plate = b('#plateWrap');
      const transport = b('#expandedVisualization section[aria-label="Playback controls"]');
      const caption = b('#caption');
      return { plate: [plate.width, plate.height], bottom: Math.max(transport.bottom, caption.bottom), vh: innerHeight };
    });
    assert.ok(box.bottom <= box.vh, `${w} × ${h}: everything above ${box.vh} (bottom at ${box.bottom})`);
    assert.ok(box.plate[0] >= 90 && Math.abs(box.plate[0] - box.plate[1]) < 1, `${w} × ${h}: a square pattern ${box.plate}`);
    await page.keyboard.press('Escape');
    await page.waitForFunction(() => document.getElementById('expandVisualization').textContent === 'Expand');
  }
  await page.setViewportSize({ width: 1440, height: 960 });
});

test('the energy card scores the interval preview from its estimated partials', async () => {
  const ids = ['vibeLabel', 'vibeScore', 'vibeEmotions', 'vibeContext'];
  assert.deepEqual(await texts(ids), ['Balanced vibe', '64', 'Focused · Settled', 'Interval preview · Estimated partial reference']);
  assert.equal(await lab.page.getAttribute('#vibeCard', 'data-vibe'), 'balanced');
  assert.equal(await lab.page.getAttribute('#vibeMeter', 'aria-valuenow'), '64');
  assert.match(await text('vibeReason'), /suggest moderate arousal\./);
  assert.match(await text('vibeRms'), / dBFS est\.$/);
});

test('the pitch clock lights the sounding classes on the circle of fifths', async () => {
  const page = lab.page;
  await page.click('#clockCard summary');
  const cases = [
    ['P5', 'C and G are neighbours on the circle of fifths (1 step).', 'Circle of fifths: C, G sounding', 2],
    ['TT', 'C and F♯ sit opposite each other on the circle of fifths (6 steps), as far apart as two notes get.', 'Circle of fifths: C, F♯ sounding', 2],
    ['P8', 'Only C sounds (unison or octave), so a single point lights up.', 'Circle of fifths: C sounding', 0],
  ];
  for (const [interval, note, label, corners] of cases) {
    await page.selectOption('#interval', interval);
    assert.equal(await text('clockNote'), note);
    assert.equal(await page.getAttribute('#clock', 'aria-label'), label);
    const points = (await page.getAttribute('#clock polygon', 'points')).trim();
    assert.equal(points ? points.split(' ').length : 0, corners, interval);
  }
  await page.selectOption('#interval', 'P5');
  await page.click('#clockCard summary');
});

test('the dissonance chart: labelled dips, the table of intervals, and values by keyboard', async () => {
  const page = lab.page;
  await page.click('#chartCard summary');
  const labels = await page.$$eval('#chart svg text', (ts) => ts.map((t) => [t.textContent, t.getAttribute('font-weight')]));
  assert.deepEqual(labels.filter(([t]) => /^\d+:\d+$/.test(t)).map(([t, w]) => `${t}${w ? '*' : ''}`), ['6:5', '5:4', '4:3', '3:2*', '5:3', '2:1']);
  const rows = await page.$$eval('#tbl tbody tr', (rs) => rs.map((r) => Array.from(r.cells, (c) => c.textContent).join(' ')));
  assert.equal(rows.length, 13);
  assert.deepEqual([rows[0], rows[1], rows[7], rows[12]], ['Unison 0 0.01', 'Minor 2nd 100 1.00', 'Perfect 5th 700 0.14', 'Octave 1200 0.01']);
  assert.equal(await page.textContent('#tbl caption'), 'Lower note 261.63 Hz · 12-TET · 6 harmonics');

  await page.focus('#chart svg');
  const live = () => page.textContent('#chart [aria-live]');
  await page.waitForFunction(() => document.querySelector('#chart [aria-live]').textContent !== '');
  assert.equal(await live(), '700 cents: roughness 0.14, near 3:2');
  await page.keyboard.press('End');
  await page.keyboard.press('ArrowRight');
  assert.match(await live(), /^1200 cents: /);
  await page.keyboard.press('Home');
  await page.keyboard.press('ArrowLeft');
  assert.match(await live(), /^0 cents: /);
  await page.keyboard.press('Escape');
  assert.ok(await page.locator('#chart .chart-tip').isHidden());

  await page.locator('#tb-sine').check({ force: true });
  assert.match(await text('chartNote'), /^With pure sine tones there are no dips/);
  assert.equal((await page.$$eval('#chart svg text', (ts) => ts.filter((t) => /^\d+:\d+$/.test(t.textContent)).length)), 0);
  await page.locator('#tb-harm').check({ force: true });
  await page.click('#chartCard summary');
});

test('geometry overlays draw over the pattern; none and an unmatched snap leave it clear', async () => {
  const page = lab.page;
  const inked = () => page.evaluate(() => {
    const c = document.getElementById('overlay');
    const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
    let n = 0;
    for (let i = 3; i < d.length; i += 4) if (d[i] > 0) n++;
    return n;
  });
  await page.click('#geometryTools summary');
  for (const [chip, drawn] of [['metatron', true], ['seed', true], ['none', false]]) {
    await page.click(`#overlays [data-overlay="${chip}"]`);
    await page.waitForTimeout(100);
    assert.equal((await inked()) > 1000, drawn, chip);
  }
  await page.click('#overlays [data-overlay="auto"]');
  await page.waitForTimeout(100);
  const sym = await page.evaluate(() => window.ondaleum.S.symmetry.n);
  if (![2, 3, 4, 5, 6, 8, 12].includes(sym)) assert.equal(await inked(), 0, 'no figure for an untested order');
  await page.click('#overlays [data-overlay="none"]');
  await page.click('#geometryTools summary');
});

test('sine tones score 65, a high vibe; the just fifth still bolds 3:2 on the chart', async () => {
  const page = lab.page;
  await page.locator('#tb-sine').check({ force: true });
  assert.deepEqual(await texts(['vibeScore', 'vibeLabel']), ['65', 'High vibe']);
  await page.locator('#tb-harm').check({ force: true });
  await page.locator('#tu-just').check({ force: true });
  const bold = await page.$$eval('#chart svg text[font-weight="600"]', (ts) => ts.map((t) => t.textContent));
  assert.deepEqual(bold, ['3:2']);
  await page.locator('#tu-tet').check({ force: true });
});
