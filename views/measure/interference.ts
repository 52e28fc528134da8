// Wave Interference ("interference"): up to six of the strongest partials
// as plane waves crossing a 4 m window at 343 m/s, summed: bronze where the
// field is positive, cyan where negative, pale seams along its zero lines.
// Directions and phases are assigned design values. Time is the audio
// position slowed 512×, so a paused source holds the picture still.
//
// A per-pixel GPU path draws when WebGL is there; otherwise, or once its
// context is lost, the core's grid fallback draws the same field, which the
// module stretches smoothly onto the stage-sized picture. Both paths see the same waves (the cut-off comes from the
// tier's grid either way).

import { bindInk, hexRgb } from '../../binding/ink';
import { bindInterference, type PartialModel } from '../../binding/interference';
import type { View, ViewContext, ViewModule } from '../contract';
import { createInterferenceGpu, type InterferenceGpu } from './interference_gpu';
import { modelCache, clearQuality, liveModel, qualityLatch, visualQuality } from './wave';

export interface InterferenceOptions {
  /** Builds the GPU path; null when there is none (the default tries WebGL). */
  gpu?: () => InterferenceGpu | null;
}

export function createInterference(ctx: ViewContext, opts: InterferenceOptions = {}): View {
  const { S } = ctx;
  const k = bindInterference(ctx.wasm);
  const cache = modelCache();
  const quality = qualityLatch();
  const field = k.field();
  const uniforms = new Float32Array(24);
  let fieldSerial = -1;
  const picture = bindInk(ctx.wasm).picture();
  const bg = hexRgb(ctx.tables.PAL.bg);
  let painted = '';
  let gpu: InterferenceGpu | null = null;
  let gpuTried = false;
  let gpuKey = '';
  let drewWith: 'gpu' | '2d' | 'none' = 'none';

  const live = (tier: number): PartialModel => liveModel(S, cache, k.prepareInterference, k.cutoff(k.gridSide(tier)));

  function paintGpu(model: PartialModel, t: number, W: number, H: number): boolean {
    if (!gpu || gpu.lost()) return false;
    const key = `${cache.serial}|${t}|${W}|${H}`;
    if (key === gpuKey) return true;  // the preserved image still holds
    k.gpuWaves(model, t, uniforms);
    if (!gpu.paint(W, H, uniforms, Math.min(6, model.waves.length), model.sum, model.gain)) return false;
    gpuKey = key;
    return true;
  }

  function paint2d(c: CanvasRenderingContext2D, n: number, t: number, W: number, H: number): void {
    if (fieldSerial !== cache.serial) {
      field.setModel(cache.model!);
      fieldSerial = cache.serial;
    }
    const fresh = field.paint(n, t);
    // A held field on the same stage is already in the picture.
    const key = `${n}|${W}|${H}`;
    if (fresh || key !== painted) {
      picture.begin(W, H, bg);
      picture.image(field.pixelsAt(), n, n, [0, 0, W, H]);
      painted = key;
    }
    picture.put(c);
  }

  return {
    symmetryApplicable: false,
    geometryApplicable: false,

    onEnter(): void {
      clearQuality(quality);
    },

    caption(): string {
      const model = live(visualQuality(S, quality));
      if (!(model.gain > 0)) return 'No audible partials to combine. Play a sound to reveal overlapping waves.';
      const n = model.waves.length;
      return `${n} partial${n === 1 ? '' : 's'} cross a designed 4 m wave field. Bronze and cyan show opposite signs; pale seams mark cancellations. Directions and phases are assumed; motion follows audio at 1/512 speed.`;
    },

    frame(c: CanvasRenderingContext2D, W: number, H: number): void {
      if (!(W > 0 && H > 0)) return;
      const tier = visualQuality(S, quality, W, H);
      const n = k.gridSide(tier);
      const model = live(tier);
      const t = Number.isFinite(S.audioTime) ? S.audioTime : 0;
      if (!gpuTried) {
        gpuTried = true;
        gpu = (opts.gpu ?? createInterferenceGpu)();
      }
      if (paintGpu(model, t, W, H)) {
        ctx.kit.beginFrame(c, W, H);
        c.drawImage(gpu!.canvas as CanvasImageSource, 0, 0);
        drewWith = 'gpu';
        return;
      }
      // A lost context falls back within the same frame: no blank picture.
      paint2d(c, n, t, W, H);
      drewWith = '2d';
    },

    path: () => drewWith,
  };
}

export const interferenceModule: ViewModule = {
  id: 'interference',
  group: 'Wave models',
  rank: 1,
  label: 'Wave Interference',
  badge: 'Math · plane-wave model',
  purpose:
    'Explore how overlapping waves reinforce and cancel across space.',
  ownTexts: true,
  mapping: {
    title: 'Wave Interference',
    description:
      'The six strongest resolvable partials become plane waves in a 4 m window, at 343 m/s. Magnitudes supply their weights. Bronze and cyan show opposite signs; pale seams show zero crossings. Time follows audio position at 1/512 speed.',
    formula: 'u(x,y,t) = Σ aⱼ cos[(2πfⱼ/343)(x cos θⱼ + y sin θⱼ) − 2πfⱼt/512 + φⱼ]',
    limits:
      'Directions θⱼ = jπ(3−√5) and phases φⱼ = jπ/7 are chosen for illustration. This is a designed wave field, not a measured room or plate. Unresolved wavelengths are filtered and the upper 15% of the resolvable range tapers.',
  },
  create: (ctx) => createInterference(ctx),
};
