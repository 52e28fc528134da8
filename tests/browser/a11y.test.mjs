// An accessibility audit with axe-core, every WCAG 2.0 to 2.2 A and AA rule
// it has, in every state of the session table (page_states.mjs): the lab
// from start-up through its views, dialogs, a file, the track report, the
// self-test, the live input and an error, then the guide. Any violation
// fails its state and is printed in full.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import { createRequire } from 'node:module';
import { openSession, STATES } from './page_states.mjs';

const require = createRequire(import.meta.url);
const axeSource = await readFile(require.resolve('axe-core/axe.min.js'), 'utf8');
const WCAG_22_AA = ['wcag2a', 'wcag2aa', 'wcag21a', 'wcag21aa', 'wcag22a', 'wcag22aa'];

let lab;
before(async () => { lab = await openSession(); });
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
  }, WCAG_22_AA);
}

function report(where, violations) {
  return violations.map((v) => [
    `${where}: ${v.rule} (${v.impact}) ${v.help}`,
    ...v.nodes.map((n) => `  at ${n.target}\n    ${n.html}\n    ${n.why.replace(/\n/g, '\n    ')}`),
  ].join('\n')).join('\n');
}

for (const state of STATES) {
  test(state.name, async () => {
    await state.reach(lab);
    const violations = await audit(lab.page);
    if (state.closes) {
      await lab.page.keyboard.press('Escape');
      await lab.page.waitForFunction((id) => !document.getElementById(id).open, state.closes.dialog, { timeout: 15000 });
    }
    if (violations.length) console.log(report(state.name, violations));
    assert.equal(violations.length, 0, report(state.name, violations));
  });
}
