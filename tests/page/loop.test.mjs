// The render loop's logic driven by a fake clock and display callback: tier
// control, stalls, reduced-motion stills, failing views, symmetry cadence
// and surface fitting.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import { join } from 'node:path';

const build = process.env.ONDALEUM_BUILD;
if (!build) throw new Error('set ONDALEUM_BUILD to the build folder');
const app = await import(join(build, 'node/app.mjs'));
const wasm = await app.loadCore(await readFile(join(build, 'page/core.wasm')));
const tables = app.tablesOf((await import(join(build, 'node/core.mjs'))).bindCore(wasm));
// One logger for the whole file, as the page has one for its life.
const log = app.createLogger('Ondaleum:');
let classify = () => null;

const FRAME_MS = 1000 / 60;

function surface(side, kind) {
  const ctx = { kind, fillRect() {}, setTransform() {} };
  return { width: side, height: side, kind, getContext: () => ctx };
}

// A loop over a fresh state, a view registered under its own mode id, and a
// display that calls back every 1/60 s unless told otherwise. With
// `deferred`, the host has a fence: that many ms of drawing land after the
// view's call returns, before the fence's callback.
let nextMode = 0;
function rig({ view = {}, reducedMotion = false, dpr = 1, cost = () => 0, deferred, refresh = () => {}, guard } = {}) {
  const S = app.createState();
  S.reducedMotion = reducedMotion;
  S.mode = `test-${nextMode++}`;
  const calls = [];
  const views = app.createRegistry();
  const r = {
    S, calls, views, ts: 1000, clockMs: 1000, pending: null, requests: 0, hud: [], tones: false, visible: true,
    cost,
  };
  app.registerView(views, S.mode, {
    ...view,
    frame(ctx, W, H, t, dt) {
      calls.push({ on: ctx.kind, W, H, t, dt });
      r.clockMs += r.cost();
      view.frame?.(ctx, W, H, t, dt);
    },
  });
  r.host = {
    clock: () => r.clockMs,
    request: (cb) => { r.pending = cb; r.requests++; },
    settled: deferred && ((cb) => { r.fence = cb; }),
    pageVisible: () => r.visible,
    plate: surface(600, 'plate'),
    overlay: surface(600, 'overlay'),
    makeSurface: (w) => surface(w, 'scratch'),
    pixelRatio: () => dpr,
    hud: (t) => r.hud.push(t),
    tonesSounding: () => r.tones,
    fileSounding: () => false,
    fileTick() {},
    toneTick() {},
    refresh,
  };
  r.store = app.createStore(S, log.warn);
  r.loop = app.createLoop(r.host, { store: r.store, views, tables, log, guard, overlays: () => ({ overlay() {}, classify: (g) => classify(g) }) });
  // One display callback after `gap` ms; false when none was pending.
  r.step = (gap = FRAME_MS) => {
    if (r.fence) {
      const fence = r.fence;
      r.fence = null;
      r.clockMs += deferred();
      fence();
    }
    r.ts += gap;
    r.clockMs = Math.max(r.clockMs, Math.round(r.ts)); // whole ms keep frame costs exact
    const cb = r.pending;
    r.pending = null;
    if (!cb) return false;
    cb(r.ts);
    return true;
  };
  r.frames = (n, gap) => { for (let i = 0; i < n; i++) r.step(gap); };
  return r;
}

test('a 15 ms view drops High to Medium after 60 frames and a second; the next upgrade waits 10 s', () => {
  let ms = 15;
  const r = rig({ cost: () => ms });
  r.loop.kick();
  r.frames(118);
  assert.equal(r.S.tier, 2, 'still High before a full second above 12 ms');
  r.frames(2);
  assert.equal(r.S.tier, 1, 'Medium after 60 frames plus one second');

  ms = 5; // now cheap: 60 fresh frames, then 10 s (not 5 s) below 7 ms
  r.frames(60 + 9.9 * 60);
  assert.equal(r.S.tier, 1, 'no upgrade before 10 s below 7 ms');
  r.frames(0.2 * 60);
  assert.equal(r.S.tier, 2, 'upgraded after 10 s');
});

test('the whole frame counts: drawing that lands after the call, a display kept waiting', () => {
  // [what, rig, display gap once the period is learnt, tier 1.5 s later]
  const cases = [
    ['14 ms after a 1 ms call', { cost: () => 1, deferred: () => 14 }, FRAME_MS, 1],
    ['nothing after a 1 ms call', { cost: () => 1, deferred: () => 0 }, FRAME_MS, 2],
    ['every frame a period late', { cost: () => 1 }, 2 * FRAME_MS, 1],
  ];
  for (const [what, opts, gap, tier] of cases) {
    const r = rig(opts);
    r.loop.kick();
    r.frames(60);
    assert.equal(r.S.tier, 2, what);
    const frames = Math.round(1500 / gap);
    r.frames(frames, gap);
    assert.equal(r.S.tier, tier, what);
  }
  // A display that calls back with no fixed period (the window without a
  // GPU: often twice a refresh, 3 ms then 13.7 ms), or that catches up on a
  // late callback with an early one, costs the page nothing: a cheap view
  // stays at High and climbs. [what, steady frames first, then the gaps]
  const display = [
    ['twice a refresh', 0, [3, 13.7]],
    ['self-paced, scattered', 0, [4, 9, 17, 6, 12, 3, 15, 8]],
    ['catching up after a steady start', 61, [FRAME_MS, FRAME_MS, 29, 4.3]],
  ];
  for (const [what, steady, gaps] of display) {
    const r = rig({ cost: () => 1, deferred: () => 2 });
    r.loop.kick();
    r.frames(steady);
    const end = r.ts + 7000;
    for (let i = 0; r.ts < end; i++) r.frames(1, gaps[i % gaps.length]);
    assert.equal(r.S.tier, 3, `${what}: a cheap view climbs to Ultra`);
    assert.ok(r.loop.snapshot().emaMs < 7, `${what}: ${r.loop.snapshot().emaMs} ms`);
    // Frames a period late are still seen once the display has a period.
    if (steady) {
      r.frames(90, 2 * FRAME_MS);
      assert.equal(r.S.tier, 2, `${what}: frames a period late fall`);
    }
  }

  // The loop's own work after the frame (readouts, 20 ms eight times a
  // second) is the same at every tier and is no part of the frame's cost.
  const busy = rig({ cost: () => 1, deferred: () => 2, refresh: () => { busy.clockMs += 20; } });
  busy.tones = true;
  busy.loop.kick();
  busy.frames(240);
  assert.equal(busy.S.tier, 2, 'readouts after the frame');

  // Nor is what the page does before the fence: the layout and painting of
  // the readouts written in the frame's callback (20 ms, eight times a
  // second), and a task of the page's own that runs between the frame and
  // the fence (30 ms, every fourth frame). A cheap view climbs as usual.
  let wrote = false;
  let tasks = 0;
  let fences = 0;
  const page = rig({
    cost: () => 1,
    refresh: () => { wrote = true; },
    deferred: () => {
      let ms = 2;
      if (wrote) ms += 20;
      if (++fences % 4 === 0) {
        tasks++;
        ms += 30;
      }
      wrote = false;
      return ms;
    },
  });
  page.host.pageWork = () => tasks;
  page.tones = true;
  page.loop.kick();
  page.frames(60 + 5.5 * 60);
  assert.equal(page.S.tier, 3, 'the page\'s own work before the fence');

  // The heads-up figures are the whole frame, not the call, and frames over
  // time: intervals alternating 1/60 and 1/20 s make 30 fps. (The first
  // frame also draws the overlay, so it counts its call alone.)
  const r = rig({ cost: () => 1, deferred: () => 4 });
  r.loop.kick();
  r.frames(60);
  assert.match(r.hud.at(-1), /^High · 5\.0 ms\/frame · 60 fps$/);
  for (let i = 0; i < 40; i++) r.frames(1, i % 2 ? FRAME_MS : 3 * FRAME_MS);
  assert.match(r.hud.at(-1), / · (29|30|31) fps$/);
});

test('tiers are per view: a slow view falls alone, each view returns at its own tier, a passing load costs seconds', () => {
  let load = 20;
  const r = rig({ cost: () => ({ fast: 2, passing: load }[r.S.mode] ?? 15) });
  const mode = r.S.mode;
  for (const m of ['fast', 'passing']) app.registerView(r.views, m, { frame() { r.clockMs += r.cost(); } });
  r.loop.kick();
  r.frames(125);
  assert.equal(r.S.tier, 1, 'the slow view fell to Medium');

  r.S.mode = 'fast';
  r.frames(1);
  assert.equal(r.S.tier, 2, 'the next view starts at High');
  r.frames(60 + 5.2 * 60);
  assert.equal(r.S.tier, 3, 'and climbs to Ultra after the usual 5 s');

  r.S.mode = mode;
  r.frames(1);
  assert.equal(r.S.tier, 1, 'the slow view comes back at Medium');
  r.S.mode = 'fast';
  r.frames(1);
  assert.equal(r.S.tier, 3, 'the fast one at Ultra');

  // A passing load knocks the fast view down twice; cheap again, it climbs
  // back within 25 s, where one wait doubled for every fall took 42 s.
  r.S.mode = 'passing';
  r.frames(1);
  r.loop.setTier(3);
  r.frames(5 * 60);
  assert.equal(r.S.tier, 1, 'the load dropped two tiers');
  load = 2;
  r.frames(25 * 60);
  assert.equal(r.S.tier, 3, 'back at Ultra within 25 s');

  // Ultra now held for a minute: a load that costs it two tiers leaves its
  // waits alone, and once frames are cheap for 5 s it is back at Ultra in one
  // step, within 10 s of the load's end.
  r.frames(60 * 60);
  load = 20;
  r.frames(5 * 60);
  assert.equal(r.S.tier, 1, 'the load dropped two tiers again');
  load = 2;
  r.frames(6.5 * 60);
  assert.equal(r.S.tier, 3, 'back at Ultra within 6.5 s');
  assert.deepEqual(r.loop.snapshot().views.passing.holds.slice(2), [5, 10], 'the held tiers\' waits did not double');
});

test('a stall advances views by 0.05 s; an idle loop restarts with dt 1/60', () => {
  const r = rig();
  r.loop.kick();
  r.frames(3);
  r.step(2000);
  const last = r.calls.at(-1);
  assert.equal(last.dt, 0.05);
  assert.ok(Math.abs(r.loop.simT - (3 / 60 + 0.05)) < 1e-12);

  // Silent and scrolled away: the loop stops; back on screen it restarts.
  r.loop.setOnScreen(false);
  assert.equal(r.step(), true);
  assert.equal(r.pending, null, 'no callback requested while off-screen and silent');
  const n = r.calls.length;
  r.ts += 5000;
  r.loop.setOnScreen(true);
  r.step();
  assert.equal(r.calls.length, n + 1);
  assert.equal(r.calls.at(-1).dt, 1 / 60);
  // A hidden page runs nothing, even while the tones sound.
  r.tones = true;
  r.visible = false;
  r.step();
  assert.equal(r.pending, null);
});

test('reduced motion: one still per change, 119 scratch frames in slices of at most 10 ms, then idle', () => {
  const r = rig({ reducedMotion: true, cost: () => 1 });
  r.loop.kick();
  assert.equal(r.pending, null, 'nothing to do without a pending still');
  for (let change = 0; change < 2; change++) {
    r.calls.length = 0;
    r.loop.requestStill();
    const perTick = [];
    while (r.pending) {
      const before = r.calls.length;
      r.step();
      perTick.push(r.calls.slice(before).filter((c) => c.on === 'scratch').length);
    }
    assert.equal(r.calls.filter((c) => c.on === 'scratch').length, 119);
    assert.equal(r.calls.filter((c) => c.on === 'plate').length, 1);
    assert.equal(r.calls.at(-1).on, 'plate', 'the settled frame is the last one');
    assert.ok(r.calls.every((c) => c.dt === 1 / 60));
    assert.ok(Math.max(...perTick) <= 10, `slices of at most 10 ms of 1 ms frames: ${perTick}`);
    assert.equal(r.hud.at(-1), 'Reduced motion: still frame');
  }
  // Playback refreshes a 12-frame still twice a second.
  r.tones = true;
  r.calls.length = 0;
  r.loop.kick();
  r.frames(120);
  const plates = r.calls.filter((c) => c.on === 'plate').length;
  assert.ok(plates >= 3 && plates <= 4, `stills in two seconds of playback: ${plates}`);
  assert.equal(r.calls.length % 12, 0);
});

test('symmetry checks every 0.6 s, soon after a version change, never for inapplicable views', () => {
  let classified = 0;
  classify = () => { classified++; return { n: 4, dihedral: true, label: 'D4', corr: 0.9 }; };
  const grid = { n: 64, data: new Float32Array(4096) };
  const r = rig({ view: { symmetryGrid: () => grid } });
  r.loop.kick();
  r.frames(120); // two seconds: at 0, 0.6, 1.2 and 1.8 s
  assert.equal(classified, 4);
  assert.equal(r.S.symmetry.label, 'D4');
  r.frames(6);
  r.S.version++;
  r.frames(12); // within 0.15 s (plus a frame) instead of at the next 0.6 s mark
  assert.equal(classified, 5);

  const off = rig({ view: { symmetryGrid: () => grid, symmetryApplicable: false } });
  off.loop.kick();
  off.frames(120);
  assert.equal(classified, 5);
  assert.equal(off.S.symmetry.label, 'C1');
  classify = () => null;
});

test('surfaces fit the pattern area at up to twice the pixel ratio, at most 900 px', () => {
  for (const [width, dpr, px] of [[300, 3, 600], [500, 2, 900], [333, 1, 333], [250.5, 1.5, 376], [400, 0, 400], [0, 2, 600]]) {
    const r = rig({ dpr });
    r.loop.size(width);
    assert.deepEqual([r.host.plate.width, r.host.overlay.width, r.host.plate.height], [px, px, px], `${width} px at ${dpr}`);
  }
});

test('the heads-up text names the tier, the grain count on the sand view, the cost and the rate', () => {
  const r = rig({ cost: () => 3.2 });
  r.S.mode = 'chladni';
  app.registerView(r.views, 'chladni', { frame() { r.clockMs += 3.2; } });
  r.loop.kick();
  r.frames(1);
  assert.equal(r.hud.at(-1), 'High · 12\u00a0000 grains · 3.2 ms/frame · 60 fps');
});

test('the flash guard sees every picture the plate shows, after the view, with the stage width, outside the tier measure', () => {
  const seen = [];
  const guard = { after(plate, t, css) { seen.push({ on: plate.kind, t, css, after: r.calls.length }); r.clockMs += 20; } };
  const r = rig({ guard, cost: () => 2 });
  r.loop.size(450);
  r.loop.kick();
  r.frames(90);
  assert.equal(seen.length, 90);
  assert.ok(seen.every((g, i) => g.on === 'plate' && g.css === 450 && g.after === i + 1));
  assert.ok(seen[1].t > seen[0].t);
  assert.equal(r.S.tier, 2, 'a 20 ms guard does not count as the view\'s cost');

  seen.length = 0;
  r.loop.setReducedMotion(true);
  while (r.pending) r.step();
  assert.deepEqual(seen.map((g) => g.on), ['plate'], 'a still is judged once, its scratch frames never');
});

// Last: the logger keeps only the first eight messages for the page's life.
test('a view that throws on every frame leaves eight log messages and a running loop', () => {
  let readouts = 0;
  const r = rig({ view: { frame() { throw new Error('broken view'); } }, refresh: () => { readouts++; } });
  r.tones = true;
  r.loop.kick();
  r.frames(30);
  const logged = log.messages();
  assert.equal(logged.messages.length, 8);
  assert.equal(logged.dropped, 22);
  assert.match(logged.messages[0], /broken view/);
  assert.ok(r.pending, 'the loop keeps running');
  assert.ok(readouts >= 3, 'readouts keep refreshing during playback');
});
