// The sound analysis core through its real boundary: core.wasm loaded by the
// shared loader and called through the typed facade, checked against the
// same worked values as the native tests.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import { join } from 'node:path';

const build = process.env.ONDALEUM_BUILD;
if (!build) throw new Error('set ONDALEUM_BUILD to the build folder');
const { loadCore, bindCore } = await import(join(build, 'node/core.mjs'));
const core = bindCore(await loadCore(await readFile(join(build, 'page/core.wasm'))));

const near = (got, want, tol, what) =>
  assert.ok(Math.abs(got - want) <= tol, `${what}: got ${got}, want ${want} ± ${tol}`);

const partialsOf = (f1, f2, timbre) =>
  core.mergePeaks([...core.tonePartials(f1, timbre), ...core.tonePartials(f2, timbre)]);

test('constant tables and constants cross intact', () => {
  assert.equal(core.NOTE.length, 12);
  assert.equal(core.NOTE[1], 'C♯');
  assert.equal(core.NOTE[10], 'B♭');
  assert.equal(core.INTERVALS.length, 14);
  assert.deepEqual(core.INTERVALS[7], { id: 'P5', name: 'Perfect 5th', semis: 7, just: [3, 2] });
  assert.deepEqual(core.INTERVALS[13], { id: 'phi', name: 'Golden ratio φ', semis: null, just: null });
  assert.deepEqual(core.TIERS[2], { name: 'High', particles: 12000, grid: 128, steps: 6 });
  assert.equal(core.PLATE.E, 200e9);
  assert.equal(core.PLATE.thick, 0.001);
  assert.equal(core.DISH.sigma, 0.072);
  assert.deepEqual(core.PAL.brassRGB, [217, 180, 90]);
  assert.equal(core.PAL.bg, '#0b0f17');
  assert.ok(Object.isFrozen(core.TIERS[0]));
  assert.equal(core.PHI, (1 + Math.sqrt(5)) / 2);
  near(core.TH_MAX, Math.log2(240), 1e-15, 'TH_MAX');
  near(core.R_REF, 0.0866, 0.0005, 'R_REF');
});

test('interval model', () => {
  assert.equal(core.midiHz(69, 432), 432);
  assert.equal(core.noteName(61), 'C♯4');
  assert.equal(core.noteName(70), 'B♭4');
  assert.equal(core.noteCents(440, 432), 'A4 +32¢');
  assert.equal(core.noteCents(261.63, 440), 'C4 +0¢');
  assert.equal(core.noteCents(0, 440), '');
  // The whole spectrogram's axis at 440 Hz: only the Cs have room on 222 px.
  const c2 = core.midiHz(36, 440), c8 = core.midiHz(108, 440);
  assert.deepEqual(core.axisMarks(c2, c8, 222, 440, 16, 'notes').map((m) => `${m.kind} ${m.text}`),
    ['octave C2', 'octave C3', 'octave C4', 'octave C5', 'octave C6', 'octave C7', 'octave C8']);
  assert.deepEqual(core.axisMarks(c2, c8, 222, 440, 16, 'hz').map((m) => m.text), ['100', '200', '500', '1k', '2k']);
  assert.equal(core.cents(2), 1200);
  assert.equal(core.gcd(12, 18), 6);
  assert.equal(core.foldOctave(3), 1.5);
  assert.equal(core.foldOctave(0.75), 1.5);
  assert.ok(Number.isNaN(core.foldOctave(0)));
  assert.ok(Number.isNaN(core.foldOctave(Infinity)));
  assert.equal(core.pcOf(440, 440), 9);
  assert.equal(core.pcOf(261.63, 432), 0);

  const phi = core.simplestRatio(core.PHI);
  assert.equal(phi.p, 8);
  assert.equal(phi.q, 5);
  near(phi.c, 19.4, 0.05, 'φ cents');
  const fifth = core.simplestRatio(2 ** (7 / 12));
  assert.deepEqual([fifth.p, fifth.q], [3, 2]);
  near(fifth.c, -1.955, 0.001, 'fifth cents');
  near(fifth.th, Math.log2(6), 1e-15, 'fifth th');
  assert.deepEqual(core.simplestRatio(16 / 15), { p: 16, q: 15, th: Math.log2(240), c: 0 });
  assert.equal(core.simplestRatio(2 ** (50 / 1200)), null);

  const c4 = core.midiHz(60, 440);
  near(core.intervalHz(c4, 'P5', 'tet'), 392.0, 0.01, 'P5 12-TET');
  assert.equal(core.intervalHz(c4, 'P5', 'just'), (c4 * 3) / 2);
  assert.equal(core.intervalHz(c4, 'phi', 'tet'), c4 * core.PHI);
  assert.equal(core.intervalHz(c4, 'nonsense', 'just'), (c4 * 3) / 2);

  assert.deepEqual(core.tonePartials(300, 'sine'), [{ f: 300, a: 1 }]);
  assert.equal(core.tonePartials(300, 'harm').length, 6);
  const unison = partialsOf(220, 220, 'harm');
  assert.deepEqual(unison.map((p) => p.a), [2, 1, 2 / 3, 0.5, 0.4, 2 / 6]);
  assert.equal(partialsOf(220, 440, 'harm').length, 9);
  const input = [{ f: 300, a: 1 }, { f: 100, a: 1 }];
  core.mergePeaks(input);
  assert.equal(input[0].f, 300, 'the argument is left as it is');
});

test('consonance measures', () => {
  const c4 = 261.6256;
  assert.equal(core.roughness(partialsOf(c4, c4 * 2 ** (1 / 12), 'harm')) / core.R_REF, 1);
  assert.equal(core.roughness([]), 0);
  assert.equal(core.roughness([{ f: 440, a: 1 }, { f: 440, a: 1 }]), 0);

  const lab = (f1, f2, timbre) => {
    const r = core.simplestRatio(f2 / f1);
    return core.harmonyScore(core.roughness(partialsOf(f1, f2, timbre)), r ? r.th : core.TH_MAX, 1);
  };
  const m4 = core.midiHz(60, 440);
  assert.equal(lab(m4, m4, 'sine'), 100);
  near(lab(m4, m4 * 2 ** (1 / 12), 'harm'), 30, 0.05, 'minor second');
  near(lab(m4, m4 * 2 ** (7 / 12), 'harm'), 86.5, 0.1, 'fifth');
  near(core.harmonyScore(0.2 * core.R_REF, 0.4 * core.TH_MAX, 0.9), 79, 1e-9, 'worked example');
  assert.equal(core.harmonyScore(NaN, 0, 1), 0);

  assert.deepEqual(core.harmonyBand(70), { label: 'Harmonious', tone: 'good', icon: '◆' });
  assert.equal(core.harmonyBand(69).label, 'Balanced tension');
  assert.equal(core.harmonyBand(40).label, 'Balanced tension');
  assert.deepEqual(core.harmonyBand(39), { label: 'Tense / dissonant', tone: 'warn', icon: '▲' });

  const bin = 48000 / 8192;
  const db = new Float32Array(4096).fill(-100);
  [[40, -10], [80, -5], [120, -15], [200, -12], [300, -30]].forEach(([k, v]) => (db[k] = v));
  db[79] = -Infinity;
  const peaks = core.pickPeaks(db, bin, 3);
  assert.deepEqual(peaks.map((p) => p.f), [40 * bin, 80 * bin, 200 * bin]);
  near(peaks[1].a, 10 ** (-5 / 20), 1e-12, 'peak beside −∞');
  assert.deepEqual(core.pickPeaks(new Float32Array(4096).fill(-95), bin, 24), []);
  assert.equal(core.pickPeaks(Array.from(db), bin, 24).length, 5);

  assert.equal(core.harmonicEnergyRatio([{ f: 220, a: 1 }]), 1);
  assert.equal(core.harmonicEnergyRatio([{ f: 30, a: 1 }]), 0);
  assert.equal(core.harmonicEnergyRatio([{ f: 200, a: 1 }, { f: 283, a: 1 }]), 1);
  near(core.harmonicEnergyRatio([{ f: 200, a: 1 }, { f: 283, a: 1 }, { f: 411, a: 1 }]), 2 / 3, 1e-15, 'her');
  assert.equal(core.weightedTenney([{ f: 200, a: 1 }]), 0);
  near(core.weightedTenney([{ f: 200, a: 1 }, { f: 300, a: 1 }]), Math.log2(6), 1e-15, 'wTenney');
});

test('integrity check with its run callback', () => {
  const x = new Float32Array(100000);
  for (let i = 0; i < x.length; i++) x[i] = i % 2 ? -0.25 : 0.25;
  for (let k = 0; k < 8; k++) x[2000 + k] = -0.5;
  const runs = [];
  const rec = core.integrityOf([x], (c, s, n) => runs.push([c, s, n]));
  assert.equal(rec.level, 'Distorted');
  assert.deepEqual(rec.flags, [{ sev: 'high', text: 'clipping: 0.008 % of samples, longest flat run 8' }]);
  assert.deepEqual(runs, [[0, 2000, 8]]);
  near(rec.peakDb, 20 * Math.log10(0.5), 1e-12, 'peakDb');
  assert.equal(rec.corr, 1);
  // Handed to a mapping operation: the index argument is ignored.
  assert.deepEqual([[x]].map(core.integrityOf)[0], rec);

  const l = new Float32Array(4800);
  for (let i = 0; i < l.length; i++) l[i] = 0.5 * Math.sin((2 * Math.PI * 440 * i) / 48000);
  const r = l.map((v) => -v);
  const buffer = { numberOfChannels: 2, getChannelData: (c) => (c ? r : l) };
  const stereo = core.integrityOf(buffer);
  assert.equal(stereo.level, 'Distorted');
  assert.deepEqual(stereo.flags, [{ sev: 'high', text: 'stereo correlation -1.00 (phase problem)' }]);
  near(stereo.corr, -1, 1e-12, 'corr');

  const silent = core.integrityOf([new Float32Array(1000)]);
  assert.deepEqual(silent, { level: 'Clean', flags: [], peakDb: -180, corr: 1 });
});

test('header sample rate', () => {
  const bytes = (...parts) => {
    const out = [];
    for (const p of parts) {
      if (typeof p === 'string') for (const ch of p) out.push(ch.charCodeAt(0));
      else out.push(...p);
    }
    return new Uint8Array(out);
  };
  const le32 = (v) => [v & 255, (v >>> 8) & 255, (v >>> 16) & 255, v >>> 24];
  const wav = bytes('RIFF', le32(0), 'WAVE', 'JUNK', le32(3), [0, 0, 0, 0], 'bext', le32(2), [0, 0],
    'fmt ', le32(16), [1, 0, 2, 0], le32(44100), le32(176400), [4, 0, 16, 0]);
  assert.equal(core.rateOf(wav), 44100);
  assert.equal(core.rateOf(wav.buffer), 44100);
  assert.equal(core.rateOf(wav.subarray(0, 40)), 0);

  const flac = bytes('fLaC', [0x80, 0, 0, 34, 16, 0, 16, 0, 0, 0, 0, 0, 0, 0], [0x17, 0x70, 0x02], new Array(20).fill(0));
  const tag = bytes('ID3', [4, 0, 0x10, 0, 0, 0, 20], new Array(20).fill(65), '3DI', [4, 0, 0x10, 0, 0, 0, 20]);
  assert.equal(core.rateOf(new Uint8Array([...tag, ...flac])), 96000);
  assert.equal(core.rateOf(bytes([0xff, 0xfb, 0x90, 0x64], new Array(400).fill(0))), 0);
  assert.equal(core.rateOf(new Uint8Array(0)), 0);
});

test('the loader refuses a module of another build, saying so plainly', async () => {
  const { WasmCore, AbiMismatch, ABI_VERSION } = await import(join(build, 'node/core.mjs'));
  const memory = new WebAssembly.Memory({ initial: 1 });
  for (const [exports, module] of [[{ memory, ondaleum_abi_version: () => ABI_VERSION - 1 }, ABI_VERSION - 1], [{ memory }, 'none']]) {
    assert.throws(() => new WasmCore({ exports }), (err) => {
      assert.ok(err instanceof AbiMismatch);
      assert.match(err.message, new RegExp(`page speaks version ${ABI_VERSION}, the module ${module}\\). Rebuild the lab`));
      return true;
    });
  }
});

test('a record or field the module lacks stops the facade, saying so plainly', async () => {
  const { LayoutMismatch } = await import(join(build, 'node/core.mjs'));
  const w = await loadCore(await readFile(join(build, 'page/core.wasm')));
  const live = w.layout('LiveFrame', ['flags', 'peaks']);
  assert.equal(live.at.flags, 0);
  for (const [record, fields, what] of [['LiveFrame', ['flags', 'loudness'], 'field LiveFrame.loudness'], ['Loudness', [], 'record Loudness']]) {
    assert.throws(() => w.layout(record, fields), (err) => {
      assert.ok(err instanceof LayoutMismatch);
      assert.match(err.message, new RegExp(`has no ${what}\\. Rebuild the lab`));
      return true;
    });
  }
});

test('the symmetry classifier through its facade', async () => {
  const { bindOverlays } = await import(join(build, 'node/core.mjs'));
  const w = await loadCore(await readFile(join(build, 'page/core.wasm')));
  const cls = bindOverlays(w);
  const n = 64;
  const square = new Float32Array(n * n);
  for (let y = 0; y < n; y++) for (let x = 0; x < n; x++) {
    const d = Math.max(Math.abs(x - 31.5), Math.abs(y - 31.5));
    square[y * n + x] = Math.exp(-((d - 15) ** 2) / 1.44);
  }
  const s = cls.classifySymmetry({ n, data: square });
  assert.equal(s.label, 'D4');
  assert.ok(s.corr >= 0.78);
  for (const grid of [{ n, data: new Float32Array(n * n) }, { n: 7, data: square }, null]) {
    assert.deepEqual(cls.classifySymmetry(grid), { n: 1, dihedral: false, label: 'C1', corr: 0 });
  }
  assert.equal(cls.analoguesFor(s), 'Has the symmetry of a square, like the face of a salt crystal. The octagram shares these four mirror lines and adds four more.');
});
