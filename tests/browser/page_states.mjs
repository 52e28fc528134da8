// The states a person reaches in the lab and its guide, as one session in
// one browser page reaches them: each row starts where the row before it
// left the page. The accessibility audit and the keyboard walk both run over
// this table, so a new control or panel is covered by adding its state here
// as one row.
//
// A row: `name`; `reach(lab)`, which takes the page from the previous row's
// state to this one and waits until it is there; and, for a row that ends
// with a dialog open, `closes: { dialog, opener }`: after the row's checks
// Escape closes that dialog and focus must be back on `opener`. A row whose
// page keeps changing by itself names, in `moving`, the element that holds
// still while it is checked.
import { openLab } from './harness.mjs';
import { sineWav } from './wav.mjs';
import { writeFile, mkdtemp } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

const VIEWS = [
  'resonance', 'interference', 'chladni', 'water', 'spectrum', 'terrain',
  'fourier', 'harmonograph', 'phyllotaxis', 'rose', 'turing',
];

const LONG = { timeout: 60000, polling: 100 };

/** Opens the lab with Chromium's fake capture device playing a steady fifth. */
export async function openSession() {
  const dir = await mkdtemp(join(tmpdir(), 'ondaleum-states-'));
  const capture = join(dir, 'input.wav');
  await writeFile(capture, sineWav({ seconds: 4, sines: [[220, 0.3], [330, 0.3]] }));
  const lab = await openLab({
    args: ['--use-fake-device-for-media-stream', '--use-fake-ui-for-media-stream', `--use-file-for-fake-audio-capture=${capture}`],
  });
  await lab.page.goto(lab.url);
  await lab.page.waitForFunction(() => document.getElementById('kvInt')?.textContent !== '–', null, LONG);
  return lab;
}

/** Opens a dialog as a keyboard user does: focus on its opener, then Enter. */
async function openByKeyboard(page, opener, dialog) {
  await page.focus(`#${opener}`);
  await page.keyboard.press('Enter');
  await page.waitForFunction((id) => document.getElementById(id).open, dialog, LONG);
}

const untilTrack = (page, state) => page.waitForFunction((s) => window.ondaleum.track.state() === s, state, LONG);

/** Waits for two display frames, so what a change draws or lays out is on screen. */
export const settle = (page) => page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));

export const STATES = [
  { name: 'start-up', reach: async () => {} },
  {
    name: 'tones playing',
    async reach({ page }) {
      await page.click('#play');
      await page.waitForFunction(() => window.ondaleum.S.playing && window.ondaleum.audio.context?.state === 'running', null, LONG);
    },
  },
  ...VIEWS.map((id) => ({
    name: `view ${id}, tones playing`,
    async reach({ page }) {
      await page.selectOption('#visualizationMode', id);
      await page.waitForFunction((m) => window.ondaleum.S.mode === m, id, LONG);
      await settle(page);
    },
  })),
  {
    name: 'Interval Lab tuned from a file: a shipped scale chosen',
    async reach({ page }) {
      await page.check('#tu-scale', { force: true });
      await page.selectOption('#scaleList', { label: '31-tone equal temperament' });
      await page.waitForFunction(() => window.ondaleum.S.scale?.name === '31-tone equal temperament', null, LONG);
      await settle(page);
    },
  },
  {
    name: 'Interval Lab tuned from a file: a broken scale file refused',
    async reach({ page }) {
      await page.setInputFiles('#scaleFile', { name: 'broken.scl', mimeType: 'text/plain', buffer: Buffer.from('Broken\n3\n5/4\nfifth\n2/1\n') });
      await page.waitForFunction(() => document.getElementById('scaleMsg').textContent !== '', null, LONG);
    },
  },
  {
    name: 'expanded visualization',
    reach: ({ page }) => openByKeyboard(page, 'expandVisualization', 'visualizationDialog'),
    closes: { dialog: 'visualizationDialog', opener: 'expandVisualization' },
  },
  {
    name: 'a file loaded and playing',
    async reach({ page }) {
      const buffer = sineWav({ rate: 44100, seconds: 6, sines: [[261.63, 0.3], [392, 0.3]] });
      await page.setInputFiles('#file', { name: 'fifth.wav', mimeType: 'audio/wav', buffer });
      await page.waitForFunction(() => window.ondaleum.transport.loaded && !document.getElementById('fplay').disabled, null, LONG);
      await page.click('#fplay');
      await page.waitForFunction(() => window.ondaleum.transport.playing, null, LONG);
    },
  },
  {
    name: 'example track analysed: report, insight, gallery and table open',
    async reach({ page }) {
      await page.click('#trDemo');
      await untilTrack(page, 'ready');
      await page.evaluate(() => {
        for (const id of ['analysis', 'trValues', 'trackInsight']) document.getElementById(id).open = true;
        for (const d of document.querySelectorAll('#trackInsight details')) d.open = true;
      });
      await page.waitForFunction(() => document.querySelectorAll('#trTable tbody tr').length > 0
        && document.querySelectorAll('#trSections button').length > 0, null, LONG);
      await settle(page);
    },
  },
  {
    name: 'expanded track analysis',
    reach: ({ page }) => openByKeyboard(page, 'expandAnalysis', 'analysisDialog'),
    closes: { dialog: 'analysisDialog', opener: 'expandAnalysis' },
  },
  {
    name: 'comparing the example with a second recording',
    async reach({ page }) {
      await page.click('#trCompare');
      const buffer = sineWav({ rate: 44100, seconds: 8, sines: [[261.63, 0.3], [329.63, 0.3]] });
      await page.setInputFiles('#cmpFile', { name: 'third.wav', mimeType: 'audio/wav', buffer });
      await page.waitForFunction(() => window.ondaleum.track.compare.record() !== null, null, LONG);
      await settle(page);
    },
  },
  {
    name: 'comparison closed: the example\'s analysis again',
    async reach({ page }) {
      await page.click('#cmpClose');
      await page.waitForFunction(() => !document.getElementById('trackPanel').hidden, null, LONG);
    },
  },
  {
    name: 'self-test running',
    // Each case loads a file into the transport and the track panel.
    moving: 'selfTestDialog',
    async reach({ page }) {
      // Opening puts focus on "Run self-test"; the whole run lasts long
      // enough for both checks of this state.
      await openByKeyboard(page, 'selfTestLink', 'selfTestDialog');
      await page.keyboard.press('Enter');
      await page.waitForFunction(() => window.ondaleum.selfTest.running(), null, LONG);
      // The pressed button is disabled for the run and hands focus to Cancel.
      const focused = await page.evaluate(() => document.activeElement?.id || document.activeElement?.tagName);
      if (focused !== 'selfTestCancel') throw new Error(`running, focus is on ${focused}, not on Cancel`);
    },
  },
  {
    name: 'self-test finished',
    async reach({ page }) {
      await page.waitForFunction(() => !window.ondaleum.selfTest.running()
        && document.getElementById('selfTestSummary').textContent !== '', null, { timeout: 240000, polling: 250 });
      // The run ends by loading the user's file again, which the panel scans anew.
      await untilTrack(page, 'ready');
      await settle(page);
    },
    closes: { dialog: 'selfTestDialog', opener: 'selfTestLink' },
  },
  {
    name: 'live input chosen',
    async reach({ page }) {
      await page.click('#src-live');
      await page.waitForFunction(() => window.ondaleum.input.state === 'listening', null, LONG);
      await page.waitForFunction(() => document.getElementById('kvInt').textContent !== '–', null, LONG);
    },
  },
  {
    name: 'an error shown (a file that is not audio)',
    async reach({ page }) {
      await page.setInputFiles('#file', { name: 'notes.wav', mimeType: 'audio/wav', buffer: Buffer.from('not audio at all') });
      await untilTrack(page, 'error');
      await settle(page);
    },
  },
  {
    name: 'the guide',
    async reach(lab) {
      await lab.page.goto(lab.url + 'guide.html');
      await lab.page.waitForFunction(() => document.documentElement.dataset.explorer === 'ready', null, LONG);
    },
  },
  {
    name: 'the guide, its search and explorer used',
    async reach({ page }) {
      await page.fill('#termSearch', 'ratio');
      await page.click('button[data-preset="close-pair"]');
      await page.evaluate(() => { for (const d of document.querySelectorAll('details')) d.open = true; });
      await settle(page);
    },
  },
  {
    name: 'the guide, a search that matches nothing and a frequency out of range',
    async reach({ page }) {
      await page.fill('#termSearch', 'zzyzx');
      await page.fill('#frequencyOne', '39');
      await page.waitForFunction(() => !document.getElementById('noTerms').hidden && !document.getElementById('frequencyError').hidden, null, LONG);
    },
  },
];
