// The words of a finished scan, worded by the core beside the scan and
// attached to the result: on a synthetic four-section track (a fifth, a
// major triad, a cluster, the fifth again hard-clipped), the request's label
// and clip-check reason, and the panel's text facade.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import { join } from 'node:path';

const build = process.env.ONDALEUM_BUILD;
if (!build) throw new Error('set ONDALEUM_BUILD to the build folder');
const { loadCore, bindTrack, bindTrackText } = await import(join(build, 'node/core.mjs'));
const wasm = await loadCore(await readFile(join(build, 'page/core.wasm')));
const track = bindTrack(wasm);
const text = bindTrackText(wasm);
const NB = '\u00a0';
const { fourSections } = await import('../fixtures/four_sections.mjs');

function scan(q) {
  let done = null;
  for (const step of track.scanSteps({ type: 'scan', id: 1, a4: 440, ...q })) {
    if (step.message?.type === 'done') done = step.message.r;
  }
  return done;
}

const rate = 48000;
const chans = [fourSections(rate)];
const r = scan({ rate, lossless: true, chans, label: 'Example · 0:20 · 48 kHz', why: '' });
const w = r.words;

test('the seconds and sections of a four-section track in words', () => {
  assert.equal(w.seconds.length, r.T);
  w.seconds.forEach((s, k) => {
    assert.equal(s.time, text.mmss(k));
    const h = r.sec.harmony[k];
    assert.equal(s.harmony, Number.isNaN(h) ? '–' : String(Math.floor(h + 0.5)), `second ${k}`);
    assert.equal(s.share === '', s.pair === '', `second ${k}: a share goes with a pair`);
  });
  assert.deepEqual(w.sections.map((s) => [s.letter, s.start, s.notes, s.band]), [
    ['A', '0:00', 'C4 · G4 · P5', 'Harmonious'],
    ['B', '0:05', 'C4 · E4 · G4', 'Balanced tension'],
    ['C', '0:10', 'C4 · C♯4 · D4', 'Tense / dissonant'],
    ['D', '0:15', 'C4 · G4 · P5', 'Harmonious'],
  ]);
  assert.equal(w.sections[2].harmony, String(Math.floor(r.sections[2].harmony + 0.5)));
  assert.match(w.seconds[12].iv, /^C C♯ D$/);
  assert.equal(w.seconds[2].iv, 'C–G (P5 3:2)');
  assert.ok(Number(w.seconds[16].clipped.replaceAll(NB, '')) > 0);
  assert.equal(w.seconds[3].clipped, '0');
});

test('the report: insight either side of a finished playback, verdict, closing note and table', () => {
  const { insight, insightFinished, verdict, announcement, closing, columns, rows } = w.report;
  assert.equal(insight.status, 'Whole-track result');
  assert.equal(insightFinished.status, 'Playback finished');
  assert.deepEqual({ ...insightFinished, status: '' }, { ...insight, status: '' });
  assert.equal(insight.scope, 'Example · 0:20 · 48 kHz · Calculated from the complete recording, including passages you skip.');
  assert.equal(insight.integrityLabel, 'Distorted');
  assert.match(announcement, /^Playback finished\. The whole-track result is open below the timeline\. Overall harmony \d+ of 100\. (Acoustic energy \d+ of 100\.|Acoustic energy is unavailable\.)$/);

  assert.deepEqual(verdict.integrity, { icon: '✕', label: 'Distorted', tone: 'bad' });
  assert.equal(verdict.harmony.label, 'Harmonious');
  assert.match(verdict.heroText, /^\/ 100 track harmony · range \d+–\d+$/);
  assert.equal(verdict.exactness, '');
  assert.equal(verdict.clipped.length, 1);
  assert.match(verdict.clipped[0].text, /^0:15–0:20 · [\d\u00a0]+ runs · longest [\d\u00a0]+ samples$/);
  assert.equal(verdict.clipped[0].at, r.clips.ranges[0].start);
  assert.match(verdict.clipped[0].label, /^Play the clipped passage at 0:15: [\d\u00a0]+ flat-topped runs, the longest \d+ samples$/);
  for (const c of [...verdict.tensest, ...verdict.calmest]) assert.match(c.label, /^Play from \d:\d\d: harmony \d+/);
  assert.ok(verdict.tensest.some((c) => c.at >= 9 && c.at <= 13), 'the cluster is among the tensest moments');
  assert.match(closing, /signal problems such as clipping\. Scanned in \d+\.\d s, in your browser\.$/);

  assert.deepEqual(columns, ['Time', 'Harmony', 'Band', 'Pitches / interval', 'Roughest pair (share)', 'Clipped samples']);
  assert.equal(rows.length, r.T);
  assert.ok(rows.every((row) => row.length === 6));
  assert.deepEqual(rows[2].slice(0, 4), ['0:02', w.seconds[2].harmony, 'Harmonious', 'C4 G4 · P5 3:2']);
  assert.equal(rows[16][5], w.seconds[16].clipped);
});

test('the label and the reason the clip check is not exact reach the words', () => {
  const short = [chans[0].subarray(0, 3 * rate)];
  const cases = [
    [{ label: '', why: 'lossy' }, 'Your track · ', 'Lossy file (MP3, AAC, OGG…): the codec rounds off'],
    [{ label: 'Ünïcode – name.mp3', why: 'lossy' }, 'Ünïcode – name.mp3 · ', 'Lossy file'],
    [{ label: 'take.wav', why: 'resampled' }, 'take.wav · ', 'The file could not be decoded again at its own sample rate'],
  ];
  for (const [q, scope, exactness] of cases) {
    const { report } = scan({ rate, lossless: false, chans: short, ...q }).words;
    assert.ok(report.insight.scope.startsWith(scope), report.insight.scope);
    assert.ok(report.verdict.exactness.startsWith(exactness), report.verdict.exactness);
    assert.match(report.insight.integrityNote, / Exact clipping check unavailable\.$/);
  }
});

test('the words are plain data that cross to another thread', () => {
  assert.deepEqual(structuredClone(w), w);
});

test('the text facade: times, notes and gallery cards', () => {
  const cases = [
    [text.mmss(75), '1:15'], [text.mmss(14.2, 'ceil'), '0:15'], [text.mmss(89.5, 'round'), '1:30'],
    [text.mmss(-2), '0:00'], [text.mmss(NaN), '0:00'], [text.noteOf(440, 440), 'A4'], [text.noteOf(261.63, 440), 'C4'],
    [text.noteOf(432, 432), 'A4'],
    // The spectrogram's readout and a zoomed axis's times.
    [text.readout(83.4, 440, 440, 217), '1:23.4 · 440.0 Hz · A4 +0¢ · −18 dB'],
    [text.readout(0, 440, 432, 0), '0:00.0 · 440.0 Hz · A4 +32¢ · below −120 dB'],
    [text.readout(2, 261.63, 440, 153), '0:02.0 · 261.6 Hz · C4 +0¢ · −48 dB'],
    [text.tenths(59.99), '0:59.9'],
  ];
  for (const [got, want] of cases) assert.equal(got, want);

  const s = { start: 5, end: 10, harmony: 60.4, pcs: [7, 0, 4], pf: Float32Array.of(392, 261.6, 329.6) };
  assert.deepEqual(text.cardText(s, 1, { drawn: false }), {
    title: 'B · 0:05–0:10', caption: 'Harmony 60 · C E G', label: 'Section B, 0:05 to 0:10, harmony 60, notes C E G. Play from 0:05.',
  });
  assert.deepEqual(text.cardText(s, 1, { drawn: true, blank: false, sym: 'D4' }).caption, 'Harmony 60 · C E G · D4 symmetry');
  assert.equal(text.cardText(s, 1, { drawn: true, blank: false, sym: 'D4' }).label,
    'Section B, 0:05 to 0:10, harmony 60, notes C E G, symmetry D4. Play from 0:05.');
  const silent = { start: 15, end: 19.5, harmony: NaN, pcs: [], pf: new Float32Array(0) };
  assert.deepEqual(text.cardText(silent, 3, { drawn: true, blank: true }), {
    title: 'D · 0:15–0:20', caption: 'Silent · No plate resonance here',
    label: 'Section D, 0:15 to 0:20, silent, no plate resonance. Play from 0:15.',
  });
});

test('a silent track is worded as silent, with nothing invented', () => {
  const w = scan({ rate, lossless: true, chans: [new Float32Array(3 * rate)] }).words;
  const { verdict, insight, rows } = w.report;
  assert.deepEqual(verdict.harmony, { icon: '○', label: 'Silent', tone: 'muted' });
  assert.equal(verdict.hero, '–');
  assert.equal(verdict.heroText, '/ 100 track harmony · nothing above −50 dBFS to score');
  assert.equal(verdict.sharesNote, '');
  assert.deepEqual([...verdict.tensest, ...verdict.calmest], []);
  assert.deepEqual([insight.harmonyScore, insight.harmonyLabel, insight.feelings],
    ['–', 'No sounding audio to score', 'No feeling estimate for silence.']);
  assert.equal(insight.scope, 'Your track · Calculated from the complete recording, including passages you skip.');
  assert.deepEqual(rows, [0, 1, 2].map((k) => [`0:0${k}`, '–', 'Silent', '–', '–', '0']));
  assert.ok(w.seconds.every((s) => s.harmony === '–' && s.band === '' && s.pair === '' && s.iv === ''));
  assert.ok(w.sections.every((s) => s.band === 'Silent' && s.harmony === '–'));
});
