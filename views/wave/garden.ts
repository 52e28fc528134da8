// Resonance Garden ("resonance"), the default view: the strongest peaks of
// the sound become circular Bessel standing waves on a virtual disc, drawn by
// the field kernel in core.wasm on a grid sized by the quality tier and
// scaled up with smoothing. The picture depends only on the peak list, the
// harmony score, the measured level, the audio position and the tier: no
// random numbers and no clock of its own, so a paused sound holds still.

import { S } from '../../app/state';
import { wasmInstance } from '../../app/wasm';
import { bindGarden, type Garden } from '../../binding/garden';
import type { View, SymGrid } from '../contract';
import { d1Begin, d1Surface, type Surface } from './d1';

const NR_SYM_N = 64;

const CAPTION_SILENT = 'No audible signal. Play audio to display the wave field.';
const CAPTION = 'Frequencies set wavelengths; interval ratios shape petals. Amplitude sets brightness.';

let garden: Garden | null = null;
let boundTo: unknown = null;
let builtRevision = -1;
let builtPeaks: unknown = null;
let builtFeatures: unknown = null;
let surface: Surface | null = null;
let drawnOnce = false;
// The view's own symmetry grid, overwritten by each call.
const NR_SYM: SymGrid = { n: NR_SYM_N, data: new Float32Array(NR_SYM_N * NR_SYM_N) };

function kernel(): Garden | null {
  const w = wasmInstance();
  if (!w) return null;
  if (boundTo !== w) {
    garden = bindGarden(w);
    boundTo = w;
    builtRevision = -1;
    builtPeaks = null;
  }
  return garden;
}

/** The measured level of the current features, NaN without one. */
function measuredRms(): number {
  const f = S.audioFeatures as { rms?: unknown } | null;
  const v = f ? f.rms : undefined;
  return typeof v === 'number' && Number.isFinite(v) ? v : NaN;
}

// A rebuild follows every new feature sample and every tone analysis. The
// peak list and the feature record are replaced, never edited, so their
// identities also tell a new sound when the revision did not move (an
// analysis without a feature record).
function sync(g: Garden): void {
  if (S.audioRevision === builtRevision && S.peaks === builtPeaks && S.audioFeatures === builtFeatures) return;
  g.setSound(S.peaks, S.harmony, measuredRms());
  builtRevision = S.audioRevision;
  builtPeaks = S.peaks;
  builtFeatures = S.audioFeatures;
}

export const resonanceView: View = {
  badge: 'Circular wave model',

  caption(): string {
    const audible = S.peaks.some((p) => p && Number.isFinite(p.f) && Number.isFinite(p.a) && p.f > 0 && p.a > 0);
    const f = S.audioFeatures as { rms?: unknown } | null;
    if (!audible || (f && f.rms === 0)) return CAPTION_SILENT;
    return CAPTION;
  },

  frame(ctx: CanvasRenderingContext2D, W: number, H: number): void {
    const g = kernel();
    d1Begin(ctx, W, H);
    if (!g) return;
    sync(g);
    let fresh = g.frame(S.tier, S.audioTime, S.harmony, measuredRms(), true);
    const n = g.side();
    if (!surface || surface.w !== n) {
      surface = d1Surface(n, n);
      fresh = true;
    }
    if (fresh) {
      g.copyPixels(surface.u32);
      surface.x.putImageData(surface.img, 0, 0);
    }
    drawnOnce = true;
    const side = Math.round(0.96 * Math.min(W, H));
    const x0 = Math.round((W - side) / 2);
    const y0 = Math.round((H - side) / 2);
    ctx.imageSmoothingEnabled = true;
    ctx.imageSmoothingQuality = 'high';
    ctx.drawImage(surface.c as CanvasImageSource, x0, y0, side, side);
  },

  symmetryGrid(): SymGrid {
    const g = kernel();
    if (!g || !drawnOnce) {
      NR_SYM.data.fill(0);
      return NR_SYM;
    }
    g.copySymmetryGrid(NR_SYM.data);
    return NR_SYM;
  },

  geometryScale(): number {
    const g = kernel();
    return g ? g.geometryScale() : 0.14;
  },
};
