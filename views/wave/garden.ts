// Resonance Garden ("resonance"), the default view: the strongest peaks of
// the sound become circular Bessel standing waves on a virtual disc, drawn by
// the field kernel in core.wasm on a grid sized by the quality tier and
// scaled up with smoothing. The picture depends only on the peak list, the
// harmony score, the measured level, the audio position and the tier: no
// random numbers and no clock of its own, so a paused sound holds still.

import { bindGarden, type Garden } from '../../binding/garden';
import type { State } from '../../app/state';
import type { View, ViewContext, ViewModule, SymGrid } from '../contract';
import { d1Surface, type Surface } from './d1';

const NR_SYM_N = 64;

const CAPTION_SILENT = 'No audible signal. Play audio to display the wave field.';
const CAPTION = 'Frequencies set wavelengths; interval ratios shape petals. Amplitude sets brightness.';

/** The measured level of the current features, NaN without one. */
function nrMeasuredRms(S: Readonly<State>): number {
  const f = S.audioFeatures as { rms?: unknown } | null;
  const v = f ? f.rms : undefined;
  return typeof v === 'number' && Number.isFinite(v) ? v : NaN;
}

function createGarden(ctx: ViewContext): View {
  const { S, d1 } = ctx;
  const garden: Garden = bindGarden(ctx.wasm);
  let builtRevision = -1;
  let builtPeaks: unknown = null;
  let builtFeatures: unknown = null;
  let surface: Surface | null = null;
  let drawnOnce = false;
  // The view's own symmetry grid, overwritten by each call.
  const sym: SymGrid = { n: NR_SYM_N, data: new Float32Array(NR_SYM_N * NR_SYM_N) };

  // A rebuild follows every new feature sample and every tone analysis. The
  // peak list and the feature record are replaced, never edited, so their
  // identities also tell a new sound when the revision did not move (an
  // analysis without a feature record).
  function sync(): void {
    if (S.audioRevision === builtRevision && S.peaks === builtPeaks && S.audioFeatures === builtFeatures) return;
    garden.setSound(S.peaks, S.harmony, nrMeasuredRms(S));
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
      d1.d1Begin(c, W, H);
      sync();
      let fresh = garden.frame(S.tier, S.audioTime, S.harmony, nrMeasuredRms(S), true);
      const n = garden.side();
      if (!surface || surface.w !== n) {
        surface = d1Surface(n, n);
        fresh = true;
      }
      if (fresh) {
        garden.copyPixels(surface.u32);
        surface.x.putImageData(surface.img, 0, 0);
      }
      drawnOnce = true;
      const side = Math.round(0.96 * Math.min(W, H));
      const x0 = Math.round((W - side) / 2);
      const y0 = Math.round((H - side) / 2);
      c.imageSmoothingEnabled = true;
      c.imageSmoothingQuality = 'high';
      c.drawImage(surface.c as CanvasImageSource, x0, y0, side, side);
    },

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
