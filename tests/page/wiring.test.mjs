// The application's wiring without a page: the view modules and the menu
// generated from them, the store's batched notices, the owner's release
// order, and the guarded collaborator slots.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import { join } from 'node:path';

const build = process.env.ONDALEUM_BUILD;
if (!build) throw new Error('set ONDALEUM_BUILD to the build folder');
const app = await import(join(build, 'node/app.mjs'));
const wasm = await app.loadCore(await readFile(join(build, 'page/core.wasm')));

test('every menu entry has exactly one view module and every module is in the menu', () => {
  const ids = app.VIEW_MODULES.map((m) => m.id);
  assert.equal(new Set(ids).size, ids.length, 'one module per id');
  const menu = app.menuGroups().flatMap((g) => g.modes.map((m) => m.id));
  assert.deepEqual([...menu].sort(), [...ids].sort());
  assert.deepEqual(app.MODE_IDS, ids, 'registration follows the module list');
  for (const g of app.menuGroups()) {
    const ranks = app.VIEW_MODULES.filter((m) => m.group === g.label).map((m) => m.rank).sort();
    assert.deepEqual(ranks, ranks.map((_, i) => i), `${g.label}: ranks 0..n−1`);
  }
  for (const m of app.VIEW_MODULES) {
    assert.ok(m.label && m.badge && m.purpose && m.mapping.title && m.mapping.description, `${m.id} has its texts`);
    assert.equal(app.modeInfo[m.id].title, m.mapping.title);
  }
});

test('installViews registers each built module once, with its badge, and survives a failing one', () => {
  const ctx = app.createAppContext(wasm);
  const made = [];
  const modules = [
    { id: 'a', group: 'Wave models', rank: 0, label: 'A', badge: 'Badge A', purpose: 'p', mapping: {}, create: () => { made.push('a'); return {}; } },
    { id: 'b', group: 'Wave models', rank: 1, label: 'B', badge: 'B', purpose: 'p', mapping: {}, create: () => { throw new Error('no b'); } },
    { id: 'c', group: 'Wave models', rank: 2, label: 'C', badge: 'C', purpose: 'pc', mapping: { title: 'C' }, ownTexts: true, create: () => ({}) },
    { id: 'd', group: 'Wave models', rank: 3, label: 'D', badge: 'D', purpose: 'p', mapping: {} },
    { id: 'a', group: 'Wave models', rank: 4, label: 'A2', badge: 'A2', purpose: 'p', mapping: {}, create: () => ({ badge: 'second' }) },
  ];
  const errors = [];
  app.installViews(ctx.views, ctx, modules, (e) => errors.push(e.message));
  assert.deepEqual(Object.keys(ctx.views), ['a', 'c']);
  assert.deepEqual(made, ['a']);
  assert.equal(ctx.views.a.badge, 'Badge A', 'the first registration stands');
  assert.equal(ctx.views.c.purpose, 'pc');
  assert.deepEqual(ctx.views.c.mappingInfo, { title: 'C' });
  assert.equal(ctx.views.a.mappingInfo, undefined, 'catalogue texts stay in the catalogue');
  assert.deepEqual(errors, ['no b']);
  assert.equal(app.knownMode(ctx.views, 'd'), 'a', 'an unbuilt view falls back (no resonance here: the first registered)');
  assert.equal(app.knownMode(ctx.views, 'constructor'), 'a');
});

test('the store writes at once and tells each subscriber once per batch, with what changed', async () => {
  const errors = [];
  let scheduled = null;
  const S = app.createState();
  const store = app.createStore(S, (e) => errors.push(e), (cb) => { scheduled = cb; });
  const seen = [];
  const stop = store.subscribe((changes, s) => seen.push([...changes].sort().join(',') + ` v${s.version}`));
  store.subscribe(() => { throw new Error('a broken subscriber'); });
  store.update('analysis', (s) => { s.version += 1; });
  store.update('settings', (s) => { s.a4 = 432; });
  store.update('analysis', (s) => { s.version += 1; });
  assert.equal(S.a4, 432, 'readers see a write at once');
  assert.deepEqual(seen, [], 'nobody is told before the batch ends');
  scheduled();
  assert.deepEqual(seen, ['analysis,settings v2']);
  assert.equal(errors.length, 1, 'a throwing subscriber is reported, the others still run');
  store.flush();
  assert.equal(seen.length, 1, 'nothing new, no notice');
  stop();
  store.update('mode', () => {});
  store.flush();
  assert.equal(seen.length, 1, 'an ended subscription hears nothing');

  // A subscriber's own write is told in the next batch.
  const real = app.createStore(app.createState(), (e) => errors.push(e));
  const batches = [];
  real.subscribe((c) => {
    batches.push([...c].join());
    if (c.has('analysis')) real.update('symmetry', () => {});
  });
  real.update('analysis', () => {});
  await Promise.resolve();
  await Promise.resolve();
  assert.deepEqual(batches, ['analysis', 'symmetry']);
});

test('an owner releases newest first, children with it, and can be used again', () => {
  const order = [];
  const errors = [];
  const owner = app.createOwner((e) => errors.push(e.message));
  const target = new EventTarget();
  let heard = 0;
  owner.listen(target, 'ping', () => heard++);
  owner.adopt(() => order.push('first'));
  const child = owner.child();
  child.adopt(() => order.push('child'));
  child.adopt(() => { throw new Error('a failing release'); });
  owner.adopt(() => order.push('last'));
  owner.observe({ disconnect: () => order.push('observer') });
  assert.equal(owner.size, 6);
  target.dispatchEvent(new Event('ping'));
  owner.dispose();
  target.dispatchEvent(new Event('ping'));
  assert.equal(heard, 1, 'the listener is gone');
  assert.deepEqual(order, ['observer', 'last', 'child', 'first']);
  assert.deepEqual(errors, ['a failing release']);
  assert.equal(owner.size, 0);
  owner.adopt(() => order.push('again'));
  owner.dispose();
  assert.equal(order.at(-1), 'again');
});

test('collaborator slots: defaults answer neutrally; an installed member is guarded', () => {
  const logged = [];
  const hooks = app.createHooks({ warn: (e) => logged.push(e.message) });
  const t = hooks.use.transport;
  assert.deepEqual([t.fileSounding(), t.filePosition(), t.fileIntegrity(), hooks.use.overlays.classify({})], [false, NaN, null, null]);
  assert.equal(hooks.provided('transport'), false);
  hooks.install('transport', { fileSounding: () => true, filePosition: () => { throw new Error('lost the file'); }, notAMember: () => 1 });
  assert.equal(hooks.use.transport.fileSounding(), true);
  assert.ok(Number.isNaN(hooks.use.transport.filePosition()), 'a throwing member gives the default answer');
  assert.deepEqual(logged, ['lost the file']);
  assert.ok(hooks.provided('fileSounding') && hooks.provided('transport.fileSounding') && hooks.provided('transport'));
  assert.equal(hooks.provided('notAMember'), false, 'only members the slot knows are installed');
  assert.equal(hooks.provided('stopFile'), false);
});
