// The keyboard walk, in every state of the session table (page_states.mjs):
// Tab from the top of the page (or round an open modal dialog) until focus
// comes back where it started, then Shift+Tab the same way back. Every
// control must be reached once, in reading order, in view, with a visible
// focus ring, and the way back must be the way there reversed. A state that
// ends with a dialog open then closes it with Escape, and focus must be back
// on what opened it.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { openSession, STATES } from './page_states.mjs';

let lab;
before(async () => { lab = await openSession(); });
after(() => lab?.close());

// Runs in the page: what a keyboard user can reach, and a recorder of where
// each key press put focus.
function installWalker() {
  if (window.walker) return;
  const CONTROLS = 'a[href], area[href], button, input:not([type="hidden"]), select, textarea, summary, iframe, '
    + '[tabindex], [contenteditable=""], [contenteditable="true"], audio[controls], video[controls]';
  const els = [];
  const idOf = (e) => {
    let i = els.indexOf(e);
    if (i < 0) i = els.push(e) - 1;
    return i;
  };
  const scope = () => document.querySelector('dialog:modal') ?? document.body;
  const rendered = (e) => !e.closest('[inert]') && e.checkVisibility({ checkVisibilityCSS: true }) && e.getClientRects().length > 0;
  const inClosedDetails = (e) => {
    for (let d = e.parentElement?.closest('details'); d; d = d.parentElement?.closest('details')) {
      if (!d.open && !(e.tagName === 'SUMMARY' && e.parentElement === d)) return true;
    }
    return false;
  };
  /** Every control a keyboard user must reach: enabled, shown, one stop per radio group. */
  function controls() {
    const found = [...scope().querySelectorAll(CONTROLS)].filter((e) => !e.disabled && e.tabIndex >= 0
      && !(e.tagName === 'SUMMARY' && e.parentElement?.querySelector(':scope > summary') !== e)
      && !inClosedDetails(e) && rendered(e));
    return found.filter((e) => {
      if (!(e instanceof HTMLInputElement && e.type === 'radio' && e.name)) return true;
      const group = found.filter((x) => x instanceof HTMLInputElement && x.type === 'radio' && x.name === e.name);
      return e === (group.find((x) => x.checked) ?? group[0]);
    });
  }
  // A box that scrolls and holds no control of its own is a stop too, so
  // its content can be scrolled from the keyboard.
  const scroller = (e) => {
    const s = getComputedStyle(e);
    const scrolls = (o) => o === 'auto' || o === 'scroll';
    return ((scrolls(s.overflowY) && e.scrollHeight > e.clientHeight) || (scrolls(s.overflowX) && e.scrollWidth > e.clientWidth))
      && !e.querySelector(CONTROLS);
  };
  const describe = (e) => {
    if (!e || e === document.body) return '(nothing)';
    const name = e.getAttribute('aria-label') ?? e.labels?.[0]?.textContent ?? e.textContent;
    return `${e.tagName.toLowerCase()}${e.id ? `#${e.id}` : ''} “${(name ?? '').trim().replace(/\s+/g, ' ').slice(0, 50)}”`;
  };
  const look = (e) => {
    const s = getComputedStyle(e);
    return { outline: `${s.outlineStyle} ${s.outlineWidth} ${s.outlineColor}`, shadow: s.boxShadow,
      drawn: (s.outlineStyle !== 'none' && parseFloat(s.outlineWidth) >= 1 && !/, 0\)$|transparent/.test(s.outlineColor))
        || s.boxShadow !== 'none' };
  };
  // A radio button is drawn by its label; a control drawn by itself shows its own ring.
  const drawers = (e) => [e, ...(e.labels ?? [])];
  const unfocused = new Map();
  const ring = (e) => drawers(e).some((d) => {
    const now = look(d);
    const was = unfocused.get(d);
    return now.drawn && (!was || now.outline !== was.outline || now.shadow !== was.shadow);
  });
  // Some part of the element is the topmost thing on screen.
  const inView = (e) => {
    // Each of its boxes: a link that wraps has one per line.
    const points = [[0.5, 0.5], [0.2, 0.2], [0.8, 0.2], [0.2, 0.8], [0.8, 0.8]];
    return [...e.getClientRects()].some((r) => points.some(([fx, fy]) => {
      const x = r.left + fx * r.width, y = r.top + fy * r.height;
      if (x < 0 || y < 0 || x >= innerWidth || y >= innerHeight) return false;
      const top = document.elementFromPoint(x, y);
      return !!top && drawers(e).some((d) => d === top || d.contains(top));
    }));
  };

  const log = [];
  let last = null;
  document.addEventListener('focusin', (ev) => {
    const e = ev.target;
    // Only a script can focus what is outside the tab order (a heading
    // that takes focus when what held it goes away); keys never land there.
    last = { id: idOf(e), what: describe(e), ring: ring(e), control: controls().includes(e) || scroller(e), scripted: e.tabIndex < 0 };
    log.push(last);
  }, true);

  window.walker = {
    /** Notes how every control looks unfocused; starts a new log. */
    start() {
      unfocused.clear();
      // The control that has focus already (in a dialog) is compared with no
      // look of its own: it must simply show a ring.
      for (const e of [...controls(), ...[...scope().querySelectorAll('*')].filter(scroller)]) {
        if (e !== document.activeElement) for (const d of drawers(e)) unfocused.set(d, look(d));
      }
      log.length = 0;
      last = null;
      return { active: document.activeElement === document.body ? null : idOf(document.activeElement),
        controls: controls().map(idOf), modal: !!document.querySelector('dialog:modal') };
    },
    take() {
      return log.splice(0);
    },
    /** Where focus is; whether it is in view is judged once any scrolling it started (smooth too) has come to rest. */
    async active() {
      const e = document.activeElement;
      if (!e || e === document.body) return null;
      const frame = () => new Promise((r) => requestAnimationFrame(r));
      let seen = inView(e);
      if (!seen) {
        const boxes = [document.scrollingElement];
        for (let p = e.parentElement; p; p = p.parentElement) if (p.scrollHeight > p.clientHeight || p.scrollWidth > p.clientWidth) boxes.push(p);
        const at = () => boxes.map((b) => `${b.scrollLeft},${b.scrollTop}`).join(' ');
        // A smooth scroll starts a frame or two after the focus moves.
        for (let n = 0, still = 0, was = at(); n < 180 && still < 4; n++) {
          await frame();
          const now = at();
          still = now === was ? still + 1 : 0;
          was = now;
        }
        seen = inView(e);
      }
      if (last && els[last.id] === e) last.inView = seen;
      return idOf(e);
    },
    controls: () => controls().map(idOf),
    describe: (ids) => ids.map((i) => describe(els[i])),
    /**
     * The stops of `ids` inside the element with id `within`. The element
     * itself is left out: Chromium now and then stops on a dialog that
     * scrolls (as a scroll box), going one way round but not the other.
     */
    inside: (ids, within) => ids.filter((i) => els[i].id !== within && document.getElementById(within).contains(els[i])),
    /** Where in `round` the document's first stop is, and each pair of stops out of document order after it. */
    order(round) {
      const before = (a, b) => !!(els[a].compareDocumentPosition(els[b]) & Node.DOCUMENT_POSITION_FOLLOWING);
      let top = 0;
      round.forEach((id, i) => { if (before(id, round[top])) top = i; });
      const ordered = [...round.slice(top), ...round.slice(0, top)];
      const swapped = [];
      for (let i = 1; i < ordered.length; i++) {
        if (!before(ordered[i - 1], ordered[i])) swapped.push([describe(els[ordered[i - 1]]), describe(els[ordered[i]])]);
      }
      return { top, first: describe(els[round[0]]), swapped };
    },
  };
}

const NOTHING = null;

/** Presses `key` until focus has gone round once; returns the stops in the order reached. */
async function goRound(page, key, from, limit) {
  const stops = [];
  for (let n = 0; n < limit; n++) {
    await page.keyboard.press(key);
    const at = await page.evaluate(() => window.walker.active());
    if (at === NOTHING) continue;  // past the page's end, between its last control and its first
    if (at === from) return { stops, round: true };
    stops.push(at);
    if (from === NOTHING) from = at;
  }
  return { stops, round: false };
}

/** The whole walk in the current state: forward round, backward round, and what the page logged. */
async function walk(page) {
  await page.evaluate(installWalker);
  const modal = await page.evaluate(() => !!document.querySelector('dialog:modal'));
  if (!modal) {
    // Tab from the top: a click on the page's margin puts the start of
    // sequential navigation before everything.
    await page.evaluate(() => { document.activeElement?.blur(); scrollTo(0, 0); });
    await page.mouse.click(2, 2);
  }
  const start = await page.evaluate(() => window.walker.start());
  const limit = start.controls.length + 20;
  const forward = await goRound(page, 'Tab', start.active, limit);
  const log = await page.evaluate(() => window.walker.take());
  const turn = await page.evaluate(() => window.walker.active());
  const backward = await goRound(page, 'Shift+Tab', turn, limit);
  const backLog = await page.evaluate(() => window.walker.take());
  const controls = (await page.evaluate(() => window.walker.controls())).filter((c) => start.controls.includes(c));
  return { modal, start, forward, log, turn, backward, backLog, controls };
}

const names = (page, ids) => page.evaluate((i) => window.walker.describe(i), ids);

for (const state of STATES) {
  test(state.name, async () => {
    const { page } = lab;
    await state.reach(lab);
    const w = await walk(page);
    const problems = [];

    // Once round: the stops from the start back to it, the start included.
    // While the page changes by itself only the stops in the part that
    // holds still are held to one round in order.
    const held = (ids) => (state.moving ? page.evaluate(([i, m]) => window.walker.inside(i, m), [ids, state.moving]) : ids);
    const all = w.modal ? [...w.forward.stops, w.start.active] : w.forward.stops;
    if (!w.forward.round) problems.push(`Tab did not come back round within ${all.length} presses`);
    const round = await held(all);
    w.controls = await held(w.controls);
    const counts = new Map();
    for (const id of round) counts.set(id, (counts.get(id) ?? 0) + 1);
    const twice = [...counts].filter(([, n]) => n > 1).map(([id]) => id);
    if (twice.length) problems.push(`reached more than once: ${(await names(page, twice)).join(', ')}`);
    const missed = w.controls.filter((c) => !counts.has(c));
    if (missed.length) problems.push(`never reached: ${(await names(page, missed)).join(', ')}`);

    // Reading order: going round from the first control in the document,
    // each stop comes after the one before it.
    const order = await page.evaluate((r) => window.walker.order(r), round);
    if (!w.modal && !state.moving && order.top !== 0) problems.push(`Tab from the top began at ${order.first}`);
    for (const [a, b] of order.swapped) problems.push(`out of reading order: ${b} after ${a}`);

    // Every stop a control, with a ring, in view.
    for (const s of [...w.log, ...w.backLog].filter((x) => !x.scripted)) {
      if (!s.control) problems.push(`focus on something that is not a control: ${s.what}`);
      if (!s.ring) problems.push(`no visible focus ring: ${s.what}`);
      if (s.inView === false) problems.push(`focused out of view or covered: ${s.what}`);
    }

    // The way back is the way there, reversed.
    const back = await held(w.backward.stops);
    const expectedBack = [...round].reverse().filter((id) => id !== w.turn);
    if (!w.backward.round) problems.push('Shift+Tab did not come back round');
    else if (JSON.stringify(back) !== JSON.stringify(expectedBack)) {
      problems.push(`Shift+Tab went ${(await names(page, back)).join(' ← ')}\n  not ${(await names(page, expectedBack)).join(' ← ')}`);
    }

    if (state.closes) {
      const { dialog, opener } = state.closes;
      // Escape is pressed where a person in the dialog would press it, on
      // one of its controls (a walk round the whole page ends outside it).
      await page.evaluate((d) => {
        const box = document.getElementById(d);
        if (!box.contains(document.activeElement)) box.querySelector('button:not(:disabled)').focus();
      }, dialog);
      await page.keyboard.press('Escape');
      const after = await page.evaluate(([d, o]) => ({
        open: document.getElementById(d).open, back: document.activeElement === document.getElementById(o),
        now: document.activeElement?.id || document.activeElement?.tagName,
      }), [dialog, opener]);
      if (after.open) problems.push(`Escape left #${dialog} open`);
      if (!after.back) problems.push(`after Escape focus is on ${after.now}, not #${opener}`);
      if (after.open) {
        await page.evaluate((d) => document.getElementById(d).close(), dialog);
      }
    }
    const unique = [...new Set(problems)];
    assert.deepEqual(unique, [], `${state.name}:\n${unique.join('\n')}`);
  });
}
