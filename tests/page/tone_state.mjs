// Fills a state record the way the Interval Lab's analysis does, for page
// tests that need the shared state of a given interval without a page.
export function tones(ctx, { root = 60, interval = 'P5', tuning = 'tet', timbre = 'harm', a4 = 440 } = {}) {
  const { S, core: c, vibe } = ctx;
  const iv = c.INTERVALS.find((i) => i.id === interval);
  const f1 = c.midiHz(root, a4);
  const f2 = c.intervalHz(f1, iv.id, tuning);
  const peaks = c.mergePeaks([...c.tonePartials(f1, timbre), ...c.tonePartials(f2, timbre)]);
  const exact = tuning === 'just' && iv.just !== null;
  const ratio = exact ? { p: iv.just[0], q: iv.just[1], th: Math.log2(iv.just[0] * iv.just[1]), c: 0 } : c.simplestRatio(f2 / f1);
  Object.assign(S, {
    source: 'tones', rootMidi: root, intervalId: interval, tuning, timbre, a4, f1, f2, peaks, ratio,
    beatHz: ratio && !exact ? Math.abs(ratio.q * f2 - ratio.p * f1) : 0,
    pcs: [{ pc: root % 12, w: 1 }, { pc: c.pcOf(f2, a4), w: 1 }].filter((p, i, a) => i === 0 || p.pc !== a[0].pc),
    version: S.version + 1,
    audioFeatures: vibe.analyticFeatures(peaks, { gain: 0.12 }),
    audioRevision: S.audioRevision + 1,
  });
  return S;
}
