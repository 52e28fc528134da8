// Spectrum Bloom ("spectrum"): the current share of spectral power in 72
// logarithmic bands from 20 Hz to 20 kHz, drawn as petals clockwise from
// the top. A plot of where the power lies, so no symmetry classification
// and no geometry overlay. The picture depends only on the snapshot, so a
// paused or reduced-motion frame is the same picture.

import { axisLabelsOf } from '../../base/state';
import { bindSpectrum } from '../../binding/spectrum';
import type { View, ViewContext, ViewModule } from '../contract';
import { bandColor, hzLabel, liveBandsOf, HIGH_HZ, LOW_HZ } from './bands';

const MONO = "'IBM Plex Mono', monospace";
const SANS = "'Instrument Sans', sans-serif";
const LABELS = [20, 100, 1000, 10000];

function createSpectrum(ctx: ViewContext): View {
  const k = bindSpectrum(ctx.wasm);
  const liveBands = liveBandsOf(ctx, k);
  const deg = Math.PI / 180;

  /**
   * The rim's labels: the four round frequencies, or in notes the Cs and,
   * where the rim has room, more naturals (neighbours five labels' heights
   * apart along the circle of radius r).
   */
  function labels(r: number, size: number): [number, string][] {
    if (axisLabelsOf(ctx.S, 'hz') === 'hz') return LABELS.map((f) => [f, `${hzLabel(f)} Hz`]);
    return ctx.core.axisMarks(LOW_HZ, HIGH_HZ, 2 * Math.PI * r, ctx.S.a4, 5 * size, 'notes')
      .filter((m) => m.kind !== 'cent')
      .map((m) => [m.f, m.text]);
  }

  return {
    symmetryApplicable: false,
    geometryApplicable: false,

    caption(): string {
      const s = liveBands();
      if (!s.available) return 'No spectral snapshot yet. Play audio to reveal its frequency balance.';
      if (s.silent) return 'No spectral energy. Play audio to reveal its frequency balance.';
      const lead = s.source === 'analytic' ? 'Ideal tone preview. ' : 'Full measured spectrum. ';
      return `${lead}Frequency runs clockwise from 20 Hz to 20 kHz. Petals plot log-compressed relative band power; brightness follows level.`;
    },

    frame(c: CanvasRenderingContext2D, W: number, H: number): void {
      if (!(W > 0 && H > 0)) return;
      const s = liveBands();
      ctx.kit.beginFrame(c, W, H);
      const D = Math.min(W, H);
      const cx = W / 2, cy = H / 2;
      const inner = 0.205 * D, reach = 0.24 * D;
      const lw = Math.max(0.7, D / 800);

      c.lineWidth = lw;
      c.strokeStyle = 'rgba(156,169,188,0.10)';
      for (const r of [inner, inner + 0.5 * reach, inner + reach]) {
        c.beginPath();
        c.arc(cx, cy, r, 0, 2 * Math.PI);
        c.stroke();
      }

      c.fillStyle = '#9aa6b3';
      const size = Math.max(9, 0.022 * D);
      c.font = `${size}px ${MONO}`;
      c.textBaseline = 'middle';
      const rl = inner + reach + 0.027 * D;
      for (const [f, label] of labels(rl, size)) {
        const th = (-90 + (360 * Math.log(f / 20)) / Math.log(1000)) * deg;
        const cos = Math.cos(th);
        c.textAlign = cos > 0.25 ? 'right' : cos < -0.25 ? 'left' : 'center';
        c.fillText(label, cx + rl * cos, cy + rl * Math.sin(th));
      }

      const bright = 0.32 + 0.68 * s.gain;
      const n = s.count;
      const w = (180 / n) * 0.85 * deg;
      const at = (r: number, a: number): [number, number] => [cx + r * Math.cos(a), cy + r * Math.sin(a)];
      for (let j = 0; j < n; j++) {
        const v = k.bandHeight(s.power[j]);
        if (!(v > 0)) continue;
        const a = (-90 + (360 * (j + 0.5)) / n) * deg;
        const [bx0, by0] = at(inner, a - w);
        const [bx1, by1] = at(inner, a + w);
        const [tx, ty] = at(inner + reach * v, a);
        const [lx, ly] = at(inner + 0.78 * reach * v, a - 0.66 * w);
        const [rx, ry] = at(inner + 0.78 * reach * v, a + 0.66 * w);
        const u = j / n;
        const g = c.createLinearGradient(bx0, by0, tx, ty);
        g.addColorStop(0, bandColor(u, 0.1 * bright));
        g.addColorStop(0.7, bandColor(u, 0.65 * bright));
        g.addColorStop(1, bandColor(u, bright));
        c.beginPath();
        c.moveTo(bx0, by0);
        c.quadraticCurveTo(lx, ly, tx, ty);
        c.quadraticCurveTo(rx, ry, bx1, by1);
        c.closePath();
        c.fillStyle = g;
        c.fill();
        c.strokeStyle = bandColor(u, 0.45 * bright);
        c.stroke();
      }

      const none = !(s.strongestHz > 0);
      c.textAlign = 'center';
      c.textBaseline = 'middle';
      c.fillStyle = '#f0e6d4';
      c.font = `500 ${Math.max(12, 0.047 * D)}px ${SANS}`;
      c.fillText(none ? 'Silence' : `${hzLabel(s.strongestHz)} Hz`, cx, cy - 0.01 * D);
      c.fillStyle = '#9aa6b3';
      c.font = `${Math.max(8, 0.022 * D)}px ${MONO}`;
      c.fillText(none ? 'awaiting sound' : 'strongest band', cx, cy + 0.043 * D);
      c.fillStyle = '#bfa57d';
      c.font = `${Math.max(8, 0.019 * D)}px ${MONO}`;
      c.fillText(!s.available ? 'AWAITING AUDIO' : s.source === 'analytic' ? 'IDEAL TONES' : 'LIVE SPECTRUM', cx, cy + 0.55 * inner);
    },
  };
}

export const spectrumModule: ViewModule = {
  id: 'spectrum',
  group: 'Sound measurements',
  rank: 0,
  label: 'Spectrum Bloom',
  badge: 'Spectral power · radial view',
  purpose:
    "See where the sound's energy sits, from bass to treble.",
  ownTexts: true,
  mapping: {
    title: 'Spectrum Bloom',
    description:
      "72 bands span 20 Hz–20 kHz clockwise from the top. Each petal shows that band's share of all spectral power; brightness follows waveform level. File audio uses the complete measured FFT, including broadband sound. Ideal tone previews use squared amplitudes and an explicitly drawn Gaussian linewidth of 0.55 band; this is a visual aid. The circular arrangement is a plot, so rotational symmetry and geometry overlays do not apply.",
    formula: 'θ = 2π log(f / 20) / log(1000) − π/2; Pⱼ = Σ Pₖ in band j; petal length ∝ log(1 + 512 Pⱼ) / log(513)',
    limits:
      '',
  },
  create: createSpectrum,
};
