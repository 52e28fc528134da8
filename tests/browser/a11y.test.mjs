// An accessibility audit of both pages with axe-core, WCAG 2.2 A and AA
// rules: the main page as it starts, with its expanded visualization open,
// and the guide. Any violation fails the test and is printed in full.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import { createRequire } from 'node:module';
import { openLab } from './harness.mjs';

const require = createRequire(import.meta.url);
const axeSource = await readFile(require.resolve('axe-core/axe.min.js'), 'utf8');
const WCAG_22_AA = ['wcag2a', 'wcag2aa', 'wcag21a', 'wcag21aa', 'wcag22a', 'wcag22aa'];

// Single rules waived for single elements, each with its reason.
const WAIVED = [];

let lab;
before(async () => { lab = await openLab(); });
after(() => lab?.close());

// The pages' policy refuses injected <script> elements; evaluation through
// the browser's debugging protocol is not subject to it.
async function audit(page) {
  if (!(await page.evaluate(() => typeof window.axe === 'object'))) await page.evaluate(axeSource);
  return page.evaluate(async (tags) => {
    const result = await window.axe.run(document, { runOnly: { type: 'tag', values: tags }, resultTypes: ['violations'] });
    return result.violations.map((v) => ({
      rule: v.id,
      impact: v.impact,
      help: v.help,
      nodes: v.nodes.map((n) => ({ target: n.target.join(' '), html: n.html.slice(0, 200), why: n.failureSummary })),
    }));
  }, WCAG_22_AA).then((violations) => violations
    .map((v) => ({ ...v, nodes: v.nodes.filter((n) => !WAIVED.some((w) => w.rule === v.rule && w.target === n.target)) }))
    .filter((v) => v.nodes.length > 0));
}

function report(where, violations) {
  return violations.map((v) => [
    `${where}: ${v.rule} (${v.impact}) ${v.help}`,
    ...v.nodes.map((n) => `  at ${n.target}\n    ${n.html}\n    ${n.why.replace(/\n/g, '\n    ')}`),
  ].join('\n')).join('\n');
}

async function expectClean(where) {
  const violations = await audit(lab.page);
  if (violations.length) console.log(report(where, violations));
  assert.equal(violations.length, 0, report(where, violations));
}

async function openMain() {
  await lab.page.goto(lab.url);
  await lab.page.waitForFunction(() => document.getElementById('kvInt')?.textContent !== '–', null, { timeout: 15000 });
}

test('the main page in its start-up state', async () => {
  await openMain();
  await expectClean('main page');
});

test('the main page with the expanded visualization open', async () => {
  await openMain();
  await lab.page.click('#expandVisualization');
  await lab.page.waitForFunction(() => document.querySelector('dialog[open]') !== null);
  await expectClean('expanded visualization');
});

test('the guide', async () => {
  await lab.page.goto(lab.url + 'guide.html');
  await lab.page.waitForFunction(() => document.documentElement.dataset.explorer === 'ready', null, { timeout: 15000 });
  await expectClean('guide');
  // Every collapsible opened, the explorer's invalid state and an empty
  // glossary show texts and states of their own.
  await lab.page.evaluate(() => { for (const d of document.querySelectorAll('details')) d.open = true; });
  await lab.page.fill('#frequencyOne', '39');
  await lab.page.fill('#termSearch', 'zzyzx');
  await expectClean('guide, opened, with invalid input and no matching terms');
});
