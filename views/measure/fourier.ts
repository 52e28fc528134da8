// Fourier Orbits ("fourier"): up to six of the strongest partials as
// rotating vectors added tip to tail; circle radius from magnitude, turning
// speed from frequency, time the audio position slowed 512×. The trail is
// the endpoint swept over the last four seconds with the current model (a
// phase sweep, not recorded audio). The picture is painted into a layer
// keyed on model, time, sample count and size, so a paused sound costs one
// image copy per frame.

import { bindInterference } from '../../binding/interference';
import type { View, ViewContext, ViewModule } from '../contract';
import { layer, newLayer, TAU } from '../math/raster';
import { wvCache, wvClearQuality, wvLive, wvQuality, wvVisualQuality } from './wave';

function createFourier(ctx: ViewContext): View {
  const { S, tables } = ctx;
  const k = bindInterference(ctx.wasm);
  const cache = wvCache();
  const quality = wvQuality();
  const L = newLayer();
  let trail: Float32Array = new Float32Array(0);
  let trailKey = '';
  let paintedKey = '';
  const end = { x: 0, y: 0 };

  return {
    symmetryApplicable: false,
    geometryApplicable: false,

    onEnter(): void {
      wvClearQuality(quality);
    },

    caption(): string {
      wvVisualQuality(S, quality);
      const model = wvLive(S, cache, k.foPrepare);
      if (!(model.gain > 0)) return 'No audible partials to orbit. Play a sound to see its frequencies add as rotating vectors.';
      const n = model.waves.length;
      return `${n} frequency vector${n === 1 ? '' : 's'} add to the endpoint. Circle sizes follow magnitudes; motion is slowed 512×. The trail is a phase sweep of the current model, with assumed phases, rather than recorded audio history.`;
    },

    frame(c: CanvasRenderingContext2D, W: number, H: number): void {
      if (!(W > 0 && H > 0)) return;
      const model = wvLive(S, cache, k.foPrepare);
      const t = Number.isFinite(S.audioTime) ? S.audioTime : 0;
      const samples = k.foSamples(wvVisualQuality(S, quality, W, H));
      const tk = `${cache.serial}|${t}|${samples}`;
      if (tk !== trailKey) {
        trail = k.foTrace(model, t, 4, samples, trail);
        trailKey = tk;
      }
      ctx.d1.d1Begin(c, W, H);
      const gain = model.gain;
      if (!(gain > 0)) return;
      const l = layer(L, W, H);
      const key = `${tk}|${W}|${H}`;
      if (key !== paintedKey || Number.isNaN(l.key)) {  // a resize cleared the layer
        const x = l.x;
        x.setTransform(1, 0, 0, 1, 0, 0);
        x.globalAlpha = 1;
        x.clearRect(0, 0, l.c.width, l.c.height);
        x.lineJoin = 'round';
        x.lineCap = 'round';
        const D = Math.min(W, H);
        const cx = W / 2, cy = H / 2;
        const unit = D / 600;
        // The chain always fits a circle that grows with the level.
        const scale = (0.37 * D * (0.35 + 0.65 * gain)) / model.sum;
        const sx = (i: number) => cx + scale * trail[2 * i];
        const sy = (i: number) => cy - scale * trail[2 * i + 1];

        x.strokeStyle = `rgba(127,198,221,${0.1 + 0.18 * gain})`;
        x.lineWidth = 7 * unit;
        x.beginPath();
        x.moveTo(sx(0), sy(0));
        for (let i = 1; i < samples; i++) x.lineTo(sx(i), sy(i));
        x.stroke();

        for (let s = 0; s < 12; s++) {
          const a = Math.floor((s * (samples - 1)) / 12), b = Math.floor(((s + 1) * (samples - 1)) / 12);
          const p = s / 11;
          x.strokeStyle = `rgba(${Math.floor(112 + 125 * p + 0.5)},${Math.floor(177 + 30 * p + 0.5)},${Math.floor(203 - 50 * p + 0.5)},${(0.15 + 0.75 * p) * gain})`;
          x.lineWidth = (1.1 + 0.9 * p) * unit;
          x.beginPath();
          x.moveTo(sx(a), sy(a));
          for (let i = a + 1; i <= b; i++) x.lineTo(sx(i), sy(i));
          x.stroke();
        }

        let px = cx, py = cy;
        for (const w of model.waves) {
          const r = w.a * scale;
          const psi = (TAU * w.f * t) / 512 + w.phase;
          const nx = px + r * Math.cos(psi), ny = py - r * Math.sin(psi);
          x.strokeStyle = `rgba(198,179,140,${0.16 + 0.15 * gain})`;
          x.lineWidth = 0.8 * unit;
          x.beginPath();
          x.arc(px, py, r, 0, TAU);
          x.stroke();
          x.strokeStyle = `rgba(227,220,207,${0.48 * gain})`;
          x.lineWidth = 1.1 * unit;
          x.beginPath();
          x.moveTo(px, py);
          x.lineTo(nx, ny);
          x.stroke();
          x.fillStyle = `rgba(198,179,140,${0.7 * gain})`;
          x.beginPath();
          x.arc(px, py, 2 * unit, 0, TAU);
          x.fill();
          px = nx;
          py = ny;
        }

        k.foPointAt(model, t, end);
        const ex = cx + scale * end.x, ey = cy - scale * end.y;
        const sand = tables.PAL.sand;
        const glow = x.createRadialGradient(ex, ey, 0, ex, ey, 16 * unit);
        glow.addColorStop(0, `rgba(${sand[0]},${sand[1]},${sand[2]},${0.7 * gain})`);
        glow.addColorStop(1, `rgba(${sand[0]},${sand[1]},${sand[2]},0)`);
        x.fillStyle = glow;
        x.beginPath();
        x.arc(ex, ey, 16 * unit, 0, TAU);
        x.fill();
        x.fillStyle = `rgb(${sand[0]},${sand[1]},${sand[2]})`;
        x.beginPath();
        x.arc(ex, ey, 2.5 * unit, 0, TAU);
        x.fill();
        paintedKey = key;
        l.key = 0;
      }
      c.drawImage(l.c as CanvasImageSource, 0, 0);
    },
  };
}

export const fourierModule: ViewModule = {
  id: 'fourier',
  group: 'Mathematical patterns',
  rank: 0,
  label: 'Fourier Orbits',
  badge: 'Math · complex vectors',
  purpose:
    'See frequencies add as rotating vectors and a curve.',
  ownTexts: true,
  mapping: {
    title: 'Fourier Orbits',
    description:
      'The six strongest partials are rotating vectors: circle radius comes from magnitude, and rotation speed from frequency. Their sum traces the curve. Time follows audio position at 1/512 speed. Display size is normalized to the sum of magnitudes and then scaled by sound level.',
    formula: 'z(t) = Σ aⱼ exp[i(2πfⱼt/512 + jπ/7)]',
    limits:
      'The four-second phase sweep uses the current partial model, including times before its current phase; it does not record past audio. Initial phases jπ/7 are assumed because the analyser supplies magnitudes. This is a Fourier-inspired illustration, not an inverse FFT or a recovered waveform.',
  },
  create: createFourier,
};
