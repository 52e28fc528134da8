// Fourier Orbits ("fourier"): up to six of the strongest partials as
// rotating vectors added tip to tail; circle radius from magnitude, turning
// speed from frequency, time the audio position slowed 512×. The trail is
// the endpoint swept over the last four seconds with the current model (a
// phase sweep, not recorded audio). The picture is painted by the core's
// line painter into a layer keyed on model, time, sample count and size, so
// a paused sound costs one image copy per frame.

import { bindInk, hexRgb } from '../../binding/ink';
import { bindInterference } from '../../binding/interference';
import type { View, ViewContext, ViewModule } from '../contract';
import { layer, newLayer, TAU } from '../math/raster';
import { modelCache, clearQuality, liveModel, qualityLatch, visualQuality } from './wave';

function createFourier(ctx: ViewContext): View {
  const { S, tables } = ctx;
  const k = bindInterference(ctx.wasm);
  const cache = modelCache();
  const quality = qualityLatch();
  const L = newLayer();
  const pic = bindInk(ctx.wasm).picture();
  const bg = hexRgb(tables.PAL.bg);
  const sand = tables.PAL.sand;
  const arm = new Float32Array(4);
  let trail: Float32Array = new Float32Array(0);
  let trailKey = '';
  let paintedKey = '';
  const end = { x: 0, y: 0 };

  return {
    symmetryApplicable: false,
    geometryApplicable: false,

    onEnter(): void {
      clearQuality(quality);
    },

    caption(): string {
      visualQuality(S, quality);
      const model = liveModel(S, cache, k.prepareOrbit);
      if (!(model.gain > 0)) return 'No audible partials to orbit. Play a sound to see its frequencies add as rotating vectors.';
      const n = model.waves.length;
      return `${n} frequency vector${n === 1 ? '' : 's'} add to the endpoint. Circle sizes follow magnitudes; motion is slowed 512×. The trail is a phase sweep of the current model, with assumed phases, rather than recorded audio history.`;
    },

    frame(c: CanvasRenderingContext2D, W: number, H: number): void {
      if (!(W > 0 && H > 0)) return;
      const model = liveModel(S, cache, k.prepareOrbit);
      const t = Number.isFinite(S.audioTime) ? S.audioTime : 0;
      const samples = k.orbitSamples(visualQuality(S, quality, W, H));
      const tk = `${cache.serial}|${t}|${samples}`;
      if (tk !== trailKey) {
        trail = k.orbitTrace(model, t, 4, samples, trail);
        trailKey = tk;
      }
      ctx.kit.beginFrame(c, W, H);
      const gain = model.gain;
      if (!(gain > 0)) return;
      const l = layer(L, W, H);
      const key = `${tk}|${W}|${H}`;
      if (key !== paintedKey || Number.isNaN(l.key)) {  // a resize cleared the layer
        pic.begin(W, H, bg);
        const D = Math.min(W, H);
        const cx = W / 2, cy = H / 2;
        const unit = D / 600;
        // The chain always fits a circle that grows with the level.
        const scale = (0.37 * D * (0.35 + 0.65 * gain)) / model.sum;
        const map = [scale, 0, 0, -scale, cx, cy] as const;

        pic.stroke(trail, { width: 7 * unit, rgb: [127, 198, 221], alpha: 0.1 + 0.18 * gain, map });
        for (let s = 0; s < 12; s++) {
          const p = s / 11;
          pic.stroke(trail, {
            from: Math.floor((s * (samples - 1)) / 12),
            to: Math.floor(((s + 1) * (samples - 1)) / 12),
            width: (1.1 + 0.9 * p) * unit,
            rgb: [Math.floor(112 + 125 * p + 0.5), Math.floor(177 + 30 * p + 0.5), Math.floor(203 - 50 * p + 0.5)],
            alpha: (0.15 + 0.75 * p) * gain,
            map,
          });
        }

        let px = cx, py = cy;
        for (const w of model.waves) {
          const r = w.a * scale;
          const psi = (TAU * w.f * t) / 512 + w.phase;
          const nx = px + r * Math.cos(psi), ny = py - r * Math.sin(psi);
          pic.ring(px, py, r, 0.8 * unit, [198, 179, 140], 0.16 + 0.15 * gain);
          arm[0] = px; arm[1] = py; arm[2] = nx; arm[3] = ny;
          pic.stroke(arm, { width: 1.1 * unit, rgb: [227, 220, 207], alpha: 0.48 * gain });
          pic.disc(px, py, 2 * unit, [198, 179, 140], 0.7 * gain);
          px = nx;
          py = ny;
        }

        k.orbitPointAt(model, t, end);
        const ex = cx + scale * end.x, ey = cy - scale * end.y;
        pic.glow(ex, ey, 16 * unit, sand, 0.7 * gain);
        pic.disc(ex, ey, 2.5 * unit, sand, 1);
        pic.put(l.x);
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
