// The track report mounted on the lab's real markup and styles in Chromium,
// over a real scan of a synthetic four-section track, with a fake panel
// host: the verdict and its chips, the insight's lifecycle, the gallery's
// stills and the per-second table built on opening. Screenshots of the
// opened report at 1440 and 640 px go to <build>/screenshots/.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdir, readFile } from 'node:fs/promises';
import { createRequire } from 'node:module';
import { join, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';
import { build } from 'esbuild';
import { chromium } from 'playwright-core';
import { CHROMIUM_ARGS, startServer } from './harness.mjs';

const root = join(dirname(fileURLToPath(import.meta.url)), '../..');
const require = createRequire(import.meta.url);
const shots = join(process.env.ONDALEUM_BUILD ?? '.', 'screenshots');

test('the report of a scanned track: verdict, chips, insight, stills and table', async () => {
  const bundle = await build({
    entryPoints: [join(root, 'tests/browser/track_report_page.ts')], bundle: true, write: false, format: 'iife',
    target: ['es2022'], absWorkingDir: root, logLevel: 'warning',
  });
  const server = await startServer();
  const browser = await chromium.launch({ executablePath: '/usr/bin/chromium', args: CHROMIUM_ARGS, headless: true });
  try {
    // The lab's page without its own script (no controller of its own), so
    // the report alone, under a fake host, owns the panel's results.
    const html = (await (await fetch(server.url)).text()).replace(/<script\b[^>]*>[\s\S]*?<\/script>/g, '');
    const context = await browser.newContext({ viewport: { width: 1440, height: 960 }, bypassCSP: true });
    await context.route(server.url, (route) => route.fulfill({ body: html, contentType: 'text/html; charset=utf-8' }));
    const page = await context.newPage();
    const errors = [];
    page.on('pageerror', (e) => errors.push(String(e)));
    page.on('console', (m) => { if (m.type() === 'error') errors.push(m.text()); });
    await page.goto(server.url);
    await page.addScriptTag({ content: bundle.outputFiles[0].text });
    await page.evaluate(async () => { window.lab = await window.mountReport(); });

    // Verdict: pills, hero, moments, the one clipped passage, closing note.
    const verdict = await page.evaluate(() => {
      const v = document.getElementById('trVerdict');
      return {
        pills: [...v.querySelectorAll('.pill')].map((p) => p.textContent),
        hero: v.querySelector('.verdict-hero').textContent,
        blocks: [...v.querySelectorAll('.verdict-block h3')].map((h) => h.textContent),
        chips: [...v.querySelectorAll('button.chip')].map((b) => ({ text: b.textContent, label: b.getAttribute('aria-label') })),
        closing: v.lastElementChild.textContent,
      };
    });
    assert.deepEqual(verdict.pills.slice(1), ['✕Distorted']);
    assert.match(verdict.pills[0], /Harmonious$/);
    assert.match(verdict.hero, /^\d+\/ 100 track harmony · range \d+–\d+$/);
    assert.deepEqual(verdict.blocks, ['Tensest moments', 'Calmest moments', 'Signal integrity']);
    // A chip's name starts with what it shows, so a person using speech input
    // reaches it by saying that; what activating it does follows.
    for (const c of verdict.chips) assert.ok(c.label.startsWith(`${c.text}. Play `), c.label);
    const clipped = verdict.chips.filter((c) => c.label.includes('. Play the clipped passage at '));
    assert.equal(clipped.length, 1);
    assert.match(clipped[0].text, /^0:15–0:20 · /);
    assert.match(verdict.closing, /Scanned in \d+\.\d s, in your browser\.$/);

    // Every chip plays from its moment through the host.
    const seeks = await page.evaluate(() => {
      for (const b of document.querySelectorAll('#trVerdict button.chip')) b.click();
      return window.lab.seeks.slice();
    });
    assert.equal(seeks.length, verdict.chips.length);
    assert.ok(Math.abs(seeks.at(-1) - 15) < 0.05, `clipped passage at ${seeks.at(-1)}`);

    // Insight: shown closed; a finished playback opens and announces it; a new start resets the status.
    const insight = await page.evaluate(() => {
      const b = document.getElementById('trackInsight');
      const status = () => document.getElementById('trackInsightStatus').textContent;
      const before = { hidden: b.hidden, open: b.open, status: status(), score: document.getElementById('trackHarmonyScore').textContent };
      window.lab.report.ended();
      const after = { open: b.open, completed: b.dataset.completed, status: status(),
        said: document.getElementById('trackInsightAnnouncement').textContent };
      window.lab.report.playstate(true);
      const again = { open: b.open, completed: b.dataset.completed, status: status() };
      window.lab.report.reset();
      const reset = { hidden: b.hidden, open: b.open, said: document.getElementById('trackInsightAnnouncement').textContent };
      window.lab.setState('scanning');
      window.lab.report.ended();
      const scanning = { hidden: b.hidden, said: document.getElementById('trackInsightAnnouncement').textContent };
      window.lab.setState('ready');
      window.lab.report.show(window.lab.r, {});
      const arrived = { hidden: b.hidden, open: b.open, status: status() };
      return { before, after, again, reset, scanning, arrived };
    });
    assert.deepEqual(insight.before, { hidden: false, open: false, status: 'Whole-track result', score: insight.before.score });
    assert.match(insight.before.score, /^\d+$/);
    assert.equal(insight.after.open, true);
    assert.equal(insight.after.completed, 'true');
    assert.equal(insight.after.status, 'Playback finished');
    assert.match(insight.after.said, /^Playback finished\. The whole-track result is open below the timeline\. Overall harmony \d+ of 100\./);
    assert.deepEqual(insight.again, { open: true, completed: 'false', status: 'Whole-track result' });
    assert.deepEqual(insight.reset, { hidden: true, open: false, said: '' });
    assert.deepEqual(insight.scanning, { hidden: true, said: 'Playback finished. Preparing the whole-track result.' });
    assert.deepEqual(insight.arrived, { hidden: false, open: true, status: 'Playback finished' });

    // Gallery: four cards, the one at the playback position marked, each still drawn and not blank.
    await page.evaluate(() => { document.getElementById('analysis').open = true; window.lab.report.redraw(); });
    await page.waitForFunction(() => window.lab.report.gallery.cards().every((c) => c.side > 0 && c.sym), null, { timeout: 10000 });
    const gallery = await page.evaluate(() => {
      const cards = [...document.querySelectorAll('#trSections > li')];
      const lit = cards.map((li) => {
        const cv = li.querySelector('canvas');
        const d = cv.getContext('2d').getImageData(0, 0, cv.width, cv.height).data;
        let bright = 0;
        for (let i = 0; i < d.length; i += 4) if (d[i] + d[i + 1] + d[i + 2] > 200) bright++;
        return bright / (cv.width * cv.height);
      });
      const first = cards.map((li) => li.classList.contains('current'));
      window.lab.report.markSection(2);
      return {
        titles: cards.map((li) => li.querySelector('.section-title').textContent),
        captions: cards.map((li) => li.querySelector('.section-caption').textContent),
        labels: cards.map((li) => li.querySelector('button').getAttribute('aria-label')),
        lit, first, marked: cards.map((li) => li.classList.contains('current')),
      };
    });
    assert.deepEqual(gallery.titles, ['A · 0:00–0:05', 'B · 0:05–0:10', 'C · 0:10–0:15', 'D · 0:15–0:20']);
    gallery.captions.forEach((c, i) => assert.match(c, /^Harmony \d+ · [A-G♯ ]+ · [CD]\d+ symmetry$/, `card ${i}`));
    assert.match(gallery.labels[1],
      /^B · 0:05–0:10, Harmony \d+ · C E G · [CD]\d+ symmetry\. Section B, 0:05 to 0:10, harmony \d+, notes C E G, symmetry [CD]\d+\. Play from 0:05\.$/);
    gallery.lit.forEach((f, i) => assert.ok(f > 0.01 && f < 0.95, `still ${i}: ${f} of its pixels lit`));
    assert.deepEqual(gallery.first, [false, true, false, false]);
    assert.deepEqual(gallery.marked, [false, false, true, false]);
    const cardSeek = await page.evaluate(() => {
      document.querySelectorAll('#trSections button')[3].click();
      return window.lab.seeks.at(-1);
    });
    assert.equal(cardSeek, 15);

    // The table exists only once opened, with a row per second, and is built once per result.
    const table = await page.evaluate(async () => {
      const t = document.getElementById('trTable');
      const before = t.rows.length;
      const box = document.getElementById('trValues');
      box.open = true;
      await new Promise((r) => box.addEventListener('toggle', r, { once: true }));
      const body = t.tBodies[0];
      box.open = false;
      await new Promise((r) => box.addEventListener('toggle', r, { once: true }));
      box.open = true;
      await new Promise((r) => box.addEventListener('toggle', r, { once: true }));
      return {
        before, same: t.tBodies[0] === body,
        head: [...t.tHead.rows[0].cells].map((c) => c.textContent),
        rows: [...body.rows].map((tr) => [...tr.cells].map((c) => c.textContent)),
        numeric: [...body.rows[0].cells].map((c) => c.classList.contains('num')),
      };
    });
    assert.equal(table.before, 0);
    assert.ok(table.same, 'opened twice, built once');
    assert.deepEqual(table.head, ['Time', 'Harmony', 'Band', 'Pitches / interval', 'Roughest pair (share)', 'Clipped samples']);
    assert.equal(table.rows.length, 20);
    assert.ok(table.rows.every((r) => r.length === 6));
    assert.deepEqual(table.rows.map((r) => r[0]).slice(0, 3), ['0:00', '0:01', '0:02']);
    assert.equal(table.rows[2][3], 'C4 G4 · P5 3:2');
    assert.equal(table.rows[3][5], '0');
    assert.notEqual(table.rows[16][5], '0');
    assert.deepEqual(table.numeric, [true, true, false, false, false, true]);

    // The opened report passes every WCAG 2.2 A and AA rule.
    await page.evaluate(await readFile(require.resolve('axe-core/axe.min.js'), 'utf8'));
    const violations = await page.evaluate(async () => {
      const tags = ['wcag2a', 'wcag2aa', 'wcag21a', 'wcag21aa', 'wcag22a', 'wcag22aa'];
      const res = await window.axe.run('#trackPanel', {
        runOnly: { type: 'tag', values: tags }, resultTypes: ['violations'],
      });
      return res.violations.map((v) => `${v.id}: ${v.help} — ${v.nodes.map((n) => n.target.join(' ')).join(', ')}`);
    });
    assert.deepEqual(violations, []);

    await mkdir(shots, { recursive: true });
    for (const width of [1440, 640]) {
      await page.setViewportSize({ width, height: 960 });
      await page.evaluate(() => { window.lab.report.redraw(); window.lab.charts.redraw(); });
      await page.waitForFunction(() => window.lab.report.gallery.idle(), null, { timeout: 10000 });
      await page.waitForTimeout(300);
      await page.locator('#trackPanel').screenshot({ path: join(shots, `track-report-${width}.png`) });
    }
    assert.deepEqual(await page.evaluate(() => window.lab.warnings), []);
    assert.deepEqual(errors, []);
  } finally {
    await browser.close();
    server.stop();
  }
});
