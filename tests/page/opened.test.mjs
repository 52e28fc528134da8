// Recordings the desktop hands to the page: the words for files not opened,
// and the page's side of the handoff with a fake window (its "handoff"
// handler, its events), a fake file session and a fake comparison.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import { join } from 'node:path';

const build = process.env.ONDALEUM_BUILD;
if (!build) throw new Error('set ONDALEUM_BUILD to the build folder');
const app = await import(join(build, 'node/app.mjs'));
const wasm = await app.loadCore(await readFile(join(build, 'page/core.wasm')));

test('the note names the files that were not opened', () => {
  const cases = [
    [[], ''],
    [['b.wav'], 'Opened a.wav. The lab plays one file at a time, so b.wav was not opened.'],
    [['b.wav', 'c.wav'], 'Opened a.wav. The lab plays one file at a time, so b.wav and c.wav were not opened.'],
    [['b', 'c', 'd', 'e'], 'Opened a.wav. The lab plays one file at a time, so b, c, d and e were not opened.'],
    [['b', 'c', 'd', 'e', 'f', 'g'], 'Opened a.wav. The lab plays one file at a time, so b, c, d and 3 more were not opened.'],
  ];
  for (const [ignored, text] of cases) assert.equal(app.ignoredText('a.wav', ignored), text, ignored.join());
});

/** A window with the shell's handler, a note element, and a file session that records loads. */
function setup({ handler = true, comparing = null } = {}) {
  const listeners = new Map();
  const posted = [];
  const note = { textContent: '', hidden: true };
  const win = {
    webkit: handler ? { messageHandlers: { handoff: { postMessage: (m) => posted.push(m) } } } : undefined,
    document: { getElementById: (id) => (id === 'trIgnored' ? note : null) },
    addEventListener: (type, fn) => listeners.set(type, fn),
    removeEventListener: (type) => listeners.delete(type),
  };
  const ctx = app.createAppContext(wasm);
  let number = 0;
  const loads = [];
  const session = { load: (f) => { number += 1; loads.push(f); }, loadNumber: () => number };
  const lab = { toFileSource: () => loads.push('file source') };
  app.connectOpened(ctx, lab, session, comparing, win);
  const announce = (detail) => listeners.get('ondaleum-open')?.({ detail });
  return { ctx, posted, note, loads, announce, otherLoad: () => { number += 1; ctx.store.update('file', () => {}); ctx.store.flush(); } };
}

test('the page says it is ready, loads what is announced and reads it from its own origin', async () => {
  const s = setup();
  assert.deepEqual(s.posted, ['ready']);
  for (const bad of [null, {}, { id: 3, name: 'a.wav' }, { id: '../etc', name: 'a.wav' }, { id: '1', name: 7 }]) s.announce(bad);
  assert.deepEqual(s.loads, [], 'malformed announcements load nothing');

  s.announce({ id: '12', name: 'take 1.wav', ignored: ['b.wav', 5] });
  assert.equal(s.loads[0], 'file source');
  const handed = s.loads[1];
  assert.equal(handed.name, 'take 1.wav');
  assert.deepEqual(s.note, { textContent: 'Opened take 1.wav. The lab plays one file at a time, so b.wav was not opened.', hidden: false });

  const asked = [];
  const fetch = globalThis.fetch;
  try {
    globalThis.fetch = async (url) => { asked.push(url); return new Response(new Uint8Array([1, 2, 3])); };
    const file = await handed.read();
    assert.deepEqual([asked, file.name, file.size], [['/opened/12'], 'take 1.wav', 3]);
    globalThis.fetch = async () => new Response('', { status: 404 });
    await assert.rejects(handed.read(), /could not read take 1.wav/);
  } finally {
    globalThis.fetch = fetch;
  }

  s.ctx.store.update('file', () => {});
  s.ctx.store.flush();
  assert.equal(s.note.hidden, false, 'the note stays with its own load');
  s.otherLoad();
  assert.deepEqual(s.note, { textContent: '', hidden: true }, 'another load hides it');
});

test('without the window (a browser through --serve) nothing is listened for', () => {
  const s = setup({ handler: false });
  assert.deepEqual(s.posted, []);
  s.announce({ id: '1', name: 'a.wav', ignored: [] });
  assert.deepEqual(s.loads, []);
});

test('while a comparison is open, a handed file is its recording B and A stays', () => {
  let open = true;
  const taken = [];
  const s = setup({ comparing: { take: (h) => (open ? (taken.push(h.name), true) : false) } });
  s.announce({ id: '3', name: 'b.wav', ignored: [] });
  assert.deepEqual([taken, s.loads], [['b.wav'], []]);
  open = false;
  s.announce({ id: '4', name: 'c.wav', ignored: [] });
  assert.deepEqual([taken, s.loads[0], s.loads[1]?.name], [['b.wav'], 'file source', 'c.wav']);
});
