// The user guide in a real browser: its anchors, the glossary search and the
// two-note explorer, whose numbers come from core.wasm.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { openLab } from './harness.mjs';

let lab;
before(async () => { lab = await openLab(); });
after(() => lab?.close());

async function openGuide(hash = '') {
  await lab.page.goto(lab.url + 'guide.html' + hash);
  await lab.page.waitForFunction(() => document.documentElement.dataset.explorer === 'ready', null, { timeout: 15000 });
}

const text = (id) => lab.page.evaluate((i) => document.getElementById(i).textContent, id);
const shownCards = () => lab.page.$$eval('.terms .term', (cs) => cs.filter((c) => !c.hidden).map((c) => c.id));

test('the guide opens on its defaults: 30 cards, the 220/330 Hz example, no fold note, no fallback notice', async () => {
  await openGuide();
  assert.equal(await lab.page.title(), 'Ondaleum Lab guide · Terms & calculations');
  assert.equal((await shownCards()).length, 30);
  assert.equal(await text('termCount'), '30 of 30 terms');
  assert.equal(await lab.page.isHidden('#noTerms'), true);
  assert.equal(await text('exampleRatio'), '3 : 2');
  assert.equal(await text('exampleDeviation'), '0.000¢ from the ratio');
  assert.equal(await text('exampleCents'), '701.96¢');
  assert.equal(await text('exampleBeat'), '0.000 Hz');
  assert.equal(await text('exampleHarmonics'), '|2 × 330 − 3 × 220|');
  assert.match(await text('waveWindow'), /^The same 18\.18 ms window/);
  assert.equal(await lab.page.isHidden('#foldNote'), true);
  assert.equal(await lab.page.isHidden('#exploreFallback'), true);
  assert.equal(await lab.page.getAttribute('[data-preset="just-fifth"]', 'aria-pressed'), 'true');
  assert.deepEqual(lab.consoleErrors, []);
});

test('glossary search', async (t) => {
  await openGuide();
  const cases = [
    { query: 'flat tops', shown: ['clipping'] },
    { query: 'clipping', shown: ['signal-integrity', 'clipping'] },
    { query: '  CLIPPING  ', shown: ['signal-integrity', 'clipping'] },
    { query: 'hertz cycles', shown: ['frequency'] },
    { query: 'zzyzx', shown: [] },
  ];
  for (const c of cases) {
    await t.test(JSON.stringify(c.query), async () => {
      await lab.page.fill('#termSearch', c.query);
      assert.deepEqual(await shownCards(), c.shown);
      assert.equal(await text('termCount'), `${c.shown.length} of 30 terms`);
      assert.equal(await lab.page.isHidden('#noTerms'), c.shown.length !== 0);
    });
  }
  await t.test('an accented query matches the unaccented text', async () => {
    await lab.page.fill('#termSearch', 'résonance');
    const accented = await shownCards();
    await lab.page.fill('#termSearch', 'resonance');
    assert.ok(accented.length > 0);
    assert.deepEqual(accented, await shownCards());
    await lab.page.fill('#termSearch', 'Tímbre');
    assert.ok((await shownCards()).includes('timbre'));
  });
  await t.test('an empty query shows every card', async () => {
    await lab.page.fill('#termSearch', '   ');
    assert.equal((await shownCards()).length, 30);
  });
});

test('a hidden card that the address or a link points at clears the search', async () => {
  await openGuide();
  await lab.page.fill('#termSearch', 'ratio');
  assert.equal(await lab.page.isHidden('#clipping'), true);
  await lab.page.evaluate(() => { location.hash = '#clipping'; });
  await lab.page.waitForFunction(() => !document.getElementById('clipping').hidden);
  assert.equal(await lab.page.inputValue('#termSearch'), '');
  assert.equal(await text('termCount'), '30 of 30 terms');
  assert.equal(await lab.page.evaluate(() => document.querySelector(':target')?.id), 'clipping');

  // The glossary's introduction links to the roughness card.
  await lab.page.fill('#termSearch', 'clipping');
  await lab.page.click('#dictionary > p a[href="#roughness"]');
  await lab.page.waitForFunction(() => !document.getElementById('roughness').hidden);
  assert.equal(await lab.page.inputValue('#termSearch'), '');
});

test('the explorer: fields, presets, folding and invalid input', async (t) => {
  await openGuide();
  const setFields = async (one, two) => {
    await lab.page.fill('#frequencyOne', String(one));
    await lab.page.fill('#frequencyTwo', String(two));
  };
  const cases = [
    { one: 220, two: 331, ratio: '3 : 2', deviation: /^\+5\.\d{3}¢ from the ratio$/, beat: '2.000 Hz', harmonics: '|2 × 331 − 3 × 220|' },
    { one: 220, two: 660, ratio: '3 : 2', beat: '0.000 Hz', harmonics: '|2 × 330 − 3 × 220|', cents: '701.96¢', fold: /660 Hz to 330 Hz/ },
    { one: 440, two: 220, ratio: '2 : 1', beat: '0.000 Hz', harmonics: '|1 × 440 − 2 × 220|', cents: '1200.00¢' },
    { one: 220, two: 219, ratio: '1 : 1', deviation: /^\+7\.\d{3}¢ from the ratio$/, beat: '1.000 Hz', harmonics: '|1 × 220 − 1 × 219|' },
    // Fifty cents above unison: 1 : 1 and 16 : 15 both lie more than 20 cents away.
    { one: 100, two: 102.93, ratio: 'No match', deviation: /^No simple ratio within ±20¢$/, beat: '—', harmonics: 'A ratio is needed for this readout' },
  ];
  for (const c of cases) {
    await t.test(`${c.one} and ${c.two} Hz`, async () => {
      await setFields(c.one, c.two);
      assert.equal(await text('exampleRatio'), c.ratio);
      assert.equal(await text('exampleBeat'), c.beat);
      assert.equal(await text('exampleHarmonics'), c.harmonics);
      if (c.deviation) assert.match(await text('exampleDeviation'), c.deviation);
      if (c.cents) assert.equal(await text('exampleCents'), c.cents);
      assert.equal(await lab.page.isHidden('#foldNote'), !c.fold);
      if (c.fold) assert.match(await text('foldNote'), c.fold);
      assert.equal(await lab.page.isHidden('#frequencyError'), true);
      assert.equal(await lab.page.$$eval('[data-preset][aria-pressed="true"]', (b) => b.length), 0, 'typing un-presses the presets');
    });
  }

  await t.test('100 and 9000 Hz: the second wave is too dense to draw', async () => {
    await setFields(100, 9000);
    assert.equal(await text('labelOne'), 'First · 100 Hz');
    assert.equal(await text('labelTwo'), 'Second · 9000 Hz · too many cycles to plot at this scale');
    assert.equal((await lab.page.getAttribute('#waveOne', 'points')).split(' ').length, 641);
    assert.equal(await lab.page.getAttribute('#waveTwo', 'points'), '');
    assert.equal(await text('waveWindow'), 'The same 40.00 ms window for both waves. These are mathematical sine waves.');
    assert.equal(await text('waveDescription'), 'First frequency 100 hertz, second frequency 9000 hertz, over 40.00 milliseconds.');
  });

  for (const bad of ['39', '9000.5', '']) {
    await t.test(`first frequency ${JSON.stringify(bad)} is refused`, async () => {
      await setFields(bad, 330);
      assert.equal(await lab.page.isVisible('#frequencyError'), true);
      assert.equal(await text('frequencyError'), 'Enter two frequencies between 40 and 9,000 Hz.');
      assert.equal(await lab.page.getAttribute('#frequencyOne', 'aria-invalid'), 'true');
      assert.equal(await lab.page.getAttribute('#frequencyTwo', 'aria-invalid'), 'false');
      for (const id of ['exampleRatio', 'exampleCents', 'exampleBeat']) assert.equal(await text(id), '—');
      assert.equal(await text('exampleDeviation'), 'Enter valid frequencies');
      assert.equal(await text('exampleHarmonics'), 'No calculation');
      assert.equal(await text('waveWindow'), 'Waiting for valid frequencies.');
      assert.equal(await text('waveDescription'), 'Enter two valid frequencies to draw the waves.');
      assert.equal(await lab.page.getAttribute('#waveOne', 'points'), '');
      assert.equal(await text('labelOne'), '');
      assert.equal(await lab.page.isHidden('#foldNote'), true);
    });
  }

  await t.test('a preset with an invalid first frequency focuses the field and changes nothing', async () => {
    await setFields(39, 330);
    await lab.page.click('[data-preset="octave"]');
    assert.equal(await lab.page.evaluate(() => document.activeElement.id), 'frequencyOne');
    assert.equal(await lab.page.inputValue('#frequencyTwo'), '330');
    assert.equal(await lab.page.getAttribute('[data-preset="octave"]', 'aria-pressed'), 'false');
  });

  const presets = [
    { preset: 'unison', two: '200', ratio: '1 : 1' },
    { preset: 'just-fifth', two: '300', ratio: '3 : 2' },
    { preset: 'tempered-fifth', two: '299.661415', ratio: '3 : 2', deviation: /^\u22121\.955¢ from the ratio$/ },
    { preset: 'close-pair', two: '202', ratio: '1 : 1', beat: '2.000 Hz' },
    { preset: 'octave', two: '400', ratio: '2 : 1' },
  ];
  for (const p of presets) {
    await t.test(`preset ${p.preset} from 200 Hz`, async () => {
      await lab.page.fill('#frequencyOne', '200');
      await lab.page.click(`[data-preset="${p.preset}"]`);
      assert.equal(await lab.page.inputValue('#frequencyTwo'), p.two);
      assert.deepEqual(await lab.page.$$eval('[data-preset][aria-pressed="true"]', (b) => b.map((x) => x.dataset.preset)), [p.preset]);
      assert.equal(await text('exampleRatio'), p.ratio);
      if (p.deviation) assert.match(await text('exampleDeviation'), p.deviation);
      if (p.beat) assert.equal(await text('exampleBeat'), p.beat);
    });
  }
});

test('the anchors the main page links to land on their sections, with and without smooth scrolling', async () => {
  for (const reducedMotion of ['reduce', 'no-preference']) {
    await lab.page.emulateMedia({ reducedMotion });
    for (const anchor of ['visualization-views', 'calculations', 'whole-track-insight', 'clipping']) {
      await lab.page.goto('about:blank');
      await openGuide('#' + anchor);
      // Wait until the scroll has come to rest.
      await lab.page.evaluate(() => new Promise((resolve) => {
        let last = -1;
        const tick = () => (scrollY === last ? resolve() : ((last = scrollY), setTimeout(tick, 250)));
        tick();
      }));
      const at = await lab.page.evaluate((id) => ({
        target: document.querySelector(':target')?.id, top: document.getElementById(id).getBoundingClientRect().top, scrollY,
      }), anchor);
      assert.equal(at.target, anchor);
      assert.ok(at.scrollY > 0 && Math.abs(at.top) < 40, `${reducedMotion}: ${anchor} at the top of the window: ${JSON.stringify(at)}`);
    }
  }
  await lab.page.emulateMedia({ reducedMotion: null });
  // And the main page's links point at them.
  await lab.page.goto(lab.url);
  const hrefs = await lab.page.$$eval('a[href^="guide.html"]', (as) => as.map((a) => a.getAttribute('href')));
  for (const h of ['guide.html#visualization-views', 'guide.html#calculations', 'guide.html']) assert.ok(hrefs.includes(h), h);
});

test('every in-page link of the guide has a target, and outside links leave the guide in place', async () => {
  await openGuide();
  const missing = await lab.page.$$eval('a[href^="#"]', (as) => as.map((a) => a.getAttribute('href').slice(1)).filter((id) => !document.getElementById(id)));
  assert.deepEqual(missing, []);
  const before = lab.outside.length;
  await lab.page.click('#sources a[href^="https:"]');
  await lab.page.waitForTimeout(300);
  assert.equal(lab.page.url(), lab.url + 'guide.html');
  assert.equal(lab.outside.length, before + 1, 'handed on as one navigation');
});
