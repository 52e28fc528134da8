// What the track charts say about a moment, from a three-second result and
// its words: which words the timeline tooltip and the slider pick for a
// harmonious, a tense and a silent clipped second, and the spectrogram
// tooltip's note, level and notes.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { join, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';
import { build } from 'esbuild';

const root = join(dirname(fileURLToPath(import.meta.url)), '../..');
const bundle = await build({
  stdin: { contents: "export * from './panel/chart_tips';", resolveDir: root, loader: 'ts' },
  bundle: true, write: false, format: 'esm', platform: 'neutral', logLevel: 'warning',
});
const tips = await import('data:text/javascript;base64,' + Buffer.from(bundle.outputFiles[0].text).toString('base64'));

const NOTE = ['C', 'C♯', 'D', 'D♯', 'E', 'F', 'F♯', 'G', 'G♯', 'A', 'A♯', 'B'];
const text = { mmss: (t, how) => `0:0${how === 'round' ? Math.round(t) : Math.floor(t)}`, noteOf: () => 'A4' };
const pitch = { midiHz: (m, a4) => a4 * 2 ** ((m - 69) / 12), noteName: (m) => NOTE[m % 12] + (Math.floor(m / 12) - 1) };
const second = (harmony, band, iv, pair, share, clipped) => ({ time: '', harmony, band, iv, pair, share, clipped });
const r = {
  T: 3, duration: 3, a4: 440,
  sec: {
    harmony: Float32Array.of(72, 30, NaN), clip: Uint32Array.of(0, 0, 1204),
    pc: Int8Array.of(7, 0, -1, -1, 0, 1, -1, -1, -1, -1, -1, -1),
    pf: Float32Array.of(392, 261.6, 0, 0, 261.6, 277.2, 0, 0, 0, 0, 0, 0),
  },
  spec: { fmin: 40, fmax: 9000, rows: 2, cols: 3, span: 3, u8: Uint8Array.of(0, 255, 200, 0, 128, 0) },
  words: {
    seconds: [
      second('72', 'Harmonious', 'C–G (P5 3:2)', 'C4–C♯4 minor 2nd', '20\u00a0%', '0'),
      second('30', 'Tense / dissonant', 'C–C♯ (m2 16:15)', 'C4–C♯4 minor 2nd', '45\u00a0%', '0'),
      second('–', '', '', '', '0\u00a0%', '1\u00a0204'),
    ],
    sections: [], report: null,
  },
};

test('the timeline tooltip and the spoken value pick the words of the second under t', () => {
  for (const [t, tip, spoken] of [
    [0.5, '72 harmony · Harmonious · 0:00 · C–G (P5 3:2)', '0:00 of 0:03, harmony 72, harmonious, no clipping'],
    [1.2, '30 harmony · Tense / dissonant · 0:01 · C–C♯ (m2 16:15) · roughest C4–C♯4 minor 2nd (45\u00a0%)',
      '0:01 of 0:03, harmony 30, tense / dissonant, no clipping'],
    [2.9, 'Silent · 0:02 · ✕ 1\u00a0204 clipped samples', '0:02 of 0:03, silent, 1\u00a0204 clipped samples'],
    [3, 'Silent · 0:03 · ✕ 1\u00a0204 clipped samples', '0:03 of 0:03, silent, 1\u00a0204 clipped samples'],
  ]) {
    assert.equal(tips.tipLine(tips.tipTimeline(r, text, t)), tip);
    assert.equal(tips.sliderText(r, text, t), spoken);
  }
  // Above its point on the harmony line when scored, at a fixed height when silent.
  assert.equal(tips.tipTimeline(r, text, 0.5).y, 100 - 84 * 0.72 - 4);
  assert.equal(tips.tipTimeline(r, text, 2.5).y, 40);
});

test('the spectrogram tooltip reads note, frequency, time, level and the notes of the second', () => {
  const H = 218; // a plot 200 px high over the axis
  const at = (t, y) => { const tip = tips.tipSpec(r, text, pitch, NOTE, t, y, H); return tip && tips.tipLine(tip); };
  // 440 Hz sits ln(9000/440)/ln(225)·200 ≈ 111 px down: the bottom row, which holds 0, 128, 0.
  const y440 = (Math.log(9000 / 440) / Math.log(225)) * 200;
  assert.equal(at(1.5, y440), 'A4 +0¢ · 440.0 Hz · 0:01 · −60 dB · notes C, C♯');
  assert.equal(at(0.5, y440), 'A4 +0¢ · 440.0 Hz · 0:00 · below −120 dB · notes C, G'); // lowest note first
  assert.match(at(2.5, 150), /^[A-G]♯?\d [−+]\d+¢ · \d+\.\d Hz · 0:02 · below −120 dB$/); // no notes in silence
  assert.equal(at(1.5, 50).split(' · ')[3], '0 dB'); // top row, byte 255
  assert.equal(at(1, -1), null);
  assert.equal(at(1, 201), null);
});
