// Resonance Garden ("resonance"), the default view: the strongest peaks of
// the sound become circular Bessel standing waves on a virtual disc, drawn by
// the field kernel in core.wasm on a grid sized by the quality tier and
// scaled up with smoothing. The picture depends only on the peak list, the
// harmony score, the measured level, the audio position and the tier: no
// random numbers and no clock of its own, so a paused sound holds still.
//
// Two drawing paths: the GPU path (garden_gpu.ts) evaluates the field at
// every display pixel and is used whenever it works; the 2D path's grid is
// always evaluated (it gives the mean energy and the symmetry grid) and its
// image is drawn whenever the GPU path is missing, fails or is lost. The
// module stretches that image onto the stage-sized picture itself, so the
// canvas only takes the finished pixels.

import { bindGarden, type Garden, type GardenGpuInputs } from '../../binding/garden';
import { bindInk, hexRgb } from '../../binding/ink';
import type { State } from '../../base/state';
import type { View, ViewContext, ViewModule, SymGrid } from '../contract';
import { createGardenGpu, type GardenGpu } from './garden_gpu';

const SYM_N = 64;

const CAPTION_SILENT = 'No audible signal. Play audio to display the wave field.';
const CAPTION = 'Frequencies set wavelengths; interval ratios shape petals. Amplitude sets brightness.';

/** The measured level of the current features, NaN without one. */
function measuredRms(S: Readonly<State>): number {
  const f = S.audioFeatures as { rms?: unknown } | null;
  const v = f ? f.rms : undefined;
  return typeof v === 'number' && Number.isFinite(v) ? v : NaN;
}

function createGarden(ctx: ViewContext): View {
  const { S, kit } = ctx;
  const garden: Garden = bindGarden(ctx.wasm);
  const picture = bindInk(ctx.wasm).picture();
  const bg = hexRgb(ctx.tables.PAL.bg);
  let builtRevision = -1;
  let builtPeaks: unknown = null;
  let builtFeatures: unknown = null;
  let drawnOnce = false;
  // The stage and image sizes the picture was last composed at.
  let composed = '';
  // The GPU path: absent until tried, and again after a loss until a restore.
  let gpu: GardenGpu | null = null;
  let tried = false;
  let uploadPending = true;
  let tableRevision = -1;
  let gpuSide = -1;
  // The 2D image is stale while the GPU path draws; shade it before showing it.
  let shadePending = false;
  let drewWith: 'gpu' | '2d' | 'none' = 'none';
  const inputs: GardenGpuInputs = {
    count: 0, waves: new Float32Array(24), phases: new Float32Array(12), meanEnergy: 0, coherence: 0, gain: 0, referenceStep: 0,
  };
  const tables = new Float32Array(6 * 769 * 4);
  const notices = {
    lost(): void {
      gpu = null;
      shadePending = true;
    },
    restored(): void {
      tried = false;
      uploadPending = true;
    },
  };
  // The view's own symmetry grid, overwritten by each call.
  const sym: SymGrid = { n: SYM_N, data: new Float32Array(SYM_N * SYM_N) };

  // A rebuild follows every new feature sample and every tone analysis. The
  // peak list and the feature record are replaced, never edited, so their
  // identities also tell a new sound when the revision did not move (an
  // analysis without a feature record).
  function sync(): void {
    if (S.audioRevision === builtRevision && S.peaks === builtPeaks && S.audioFeatures === builtFeatures) return;
    garden.setSound(S.peaks, S.harmony, measuredRms(S));
    builtRevision = S.audioRevision;
    builtPeaks = S.peaks;
    builtFeatures = S.audioFeatures;
  }

  return {
    caption(): string {
      const audible = S.peaks.some((p) => p && Number.isFinite(p.f) && Number.isFinite(p.a) && p.f > 0 && p.a > 0);
      const f = S.audioFeatures as { rms?: unknown } | null;
      if (!audible || (f && f.rms === 0)) return CAPTION_SILENT;
      return CAPTION;
    },

    frame(c: CanvasRenderingContext2D, W: number, H: number): void {
      sync();
      if (!tried) {
        tried = true;
        gpu = createGardenGpu(notices);
        uploadPending = true;
        gpuSide = -1;
      }
      const fresh = garden.frame(S.tier, S.audioTime, S.harmony, measuredRms(S), !gpu);
      drawnOnce = true;
      const side = Math.round(0.96 * Math.min(W, H));
      if (garden.tableRevision() !== tableRevision) {
        tableRevision = garden.tableRevision();
        uploadPending = true;
      }
      if (gpu && (fresh || side !== gpuSide || uploadPending)) {
        garden.gpuInputs(inputs);
        if (uploadPending) garden.copyRadialTables(tables);
        if (gpu.draw(side, inputs, uploadPending ? tables : null)) {
          uploadPending = false;
          gpuSide = side;
        } else {
          // Lost while drawing: this very frame is shaded on the 2D path.
          gpu = null;
          shadePending = true;
        }
      }
      const x0 = Math.round((W - side) / 2);
      const y0 = Math.round((H - side) / 2);
      if (gpu) {
        kit.beginFrame(c, W, H);
        c.drawImage(gpu.surface as CanvasImageSource, x0, y0, side, side);
        shadePending = true;
      } else {
        let stale = fresh;
        if (shadePending) {
          garden.shade();
          shadePending = false;
          stale = true;
        }
        // The image already carries two pixels per grid step; plain
        // bilinear stretching is smooth enough.
        const n = garden.imageSide();
        const at = `${W}×${H}:${n}`;
        if (stale || at !== composed) {
          picture.begin(W, H, bg);
          picture.image(garden.pixelsAt(), n, n, [x0, y0, side, side]);
          composed = at;
        }
        picture.put(c);
      }
      drewWith = gpu ? 'gpu' : '2d';
    },

    path: () => drewWith,

    symmetryGrid(): SymGrid {
      if (!drawnOnce) {
        sym.data.fill(0);
        return sym;
      }
      garden.copySymmetryGrid(sym.data);
      return sym;
    },

    geometryScale(): number {
      return garden.geometryScale();
    },
  };
}

export const resonanceModule: ViewModule = {
  id: 'resonance',
  group: 'Wave models',
  rank: 0,
  label: 'Resonance Garden',
  badge: 'Circular wave model',
  purpose: 'Frequencies and intervals shape a circular wave field.',
  mapping: {
    title: 'Resonance Garden',
    description:
      'The Garden evaluates a circular wave field across a 4 metre virtual domain. Frequency sets wavelength, amplitude sets light, and simple interval ratios set angular structure. Six strong, spatially resolvable partials contribute.',
    formula: [
      'kᵢ = 2πfᵢ / 343 · τ = audio time / 512',
      'Bᵢ = Jₘ(kᵢr)cos(mθ − φᵢ) + 0.24J₀(kᵢr) + iJₘ₊₁(kᵢr)sin((m+1)θ − φᵢ)',
      'Ψ = Σ aᵢBᵢ exp(−i2πfᵢτ)',
      'E = γ|Ψ|² + (1 − γ)Σ aᵢ²|Bᵢ|² · γ = 0.2 + 0.8(harmony / 100)',
    ].join('\n'),
    limits:
      'Bessel functions describe circular wave shapes. Phase, golden-angle orientation, and the harmony-dependent coherence blend are design choices. Wave time is slowed 512×. The GPU path evaluates the field at every display pixel, while the fallback path on the processor interpolates grid samples.',
  },
  create: createGarden,
};
