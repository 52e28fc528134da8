// Chladni sand ("chladni"): a free square steel plate driven at its centre
// by the sound, drawn as a faint brass heat image of its vibration energy
// with simulated sand on top. The plate's modes, its energy, the grain steps
// and both pixel layers are computed by the plate kernel in core.wasm, which
// also stretches them onto the stage-sized picture (the canvas only takes the
// finished pixels); this file sizes the layers and words the caption.

import { bindChladni, type CaptionInfo } from '../../binding/chladni';
import { bindInk, hexRgb } from '../../binding/ink';
import { roundHalfUp } from '../../base/text';
import type { View, ViewContext, ViewModule, SymGrid } from '../contract';
import { formatHz } from './kit';

const CAPTION_SILENT = 'Silent plate. Play a sound and the sand will gather where the plate stays still.';
// The sand layer is halved above this stage side: each grain then covers 2 × 2 stage pixels.
const FULL_SAND_SIDE = 600;
const HEAT_OPACITY = 0.55;

/** A beat's spacing for the caption: one decimal below 10 Hz, else whole hertz. */
function beatHzText(df: number): string {
  return df < 10 ? (roundHalfUp(df * 10) / 10).toFixed(1) : String(roundHalfUp(df));
}

/** The caption of the plate's current response, with its sentence subject. */
export function chladniCaption(subject: string, info: CaptionInfo): string {
  if (info.usable === 0) return CAPTION_SILENT;
  const modes = info.modes.length
    ? 'plate modes ' + info.modes.map((m) => `(${m.m},${m.n}) near ${formatHz(m.f)} Hz`).join(' and ')
    : 'no plate mode strongly';
  let tail: string;
  if (!info.beat) tail = 'Nothing beats, so the lines hold still.';
  else if (info.beat.depth < 0.15) tail = `Partials ${beatHzText(info.beat.df)} Hz apart beat only faintly, so the lines barely move.`;
  else tail = `Partials ${beatHzText(info.beat.df)} Hz apart beat, so the lines ${info.beat.df < 4 ? 'oscillate' : 'blur'}.`;
  return `${subject} drives ${modes}. Sand gathers where the plate is still. ${tail}`;
}

function createChladni(ctx: ViewContext): View {
  const { S, kit } = ctx;
  const plate = bindChladni(ctx.wasm);
  const picture = bindInk(ctx.wasm).picture();
  const bg = hexRgb(ctx.tables.PAL.bg);
  let pushedVersion = NaN;
  let pushedPeaks: unknown = null;

  // The plate rebuilds on a new sound version; the peak list is replaced,
  // never edited, so its identity also tells a new sound.
  function sync(): void {
    if (S.version === pushedVersion && S.peaks === pushedPeaks) return;
    plate.setSound(S.peaks, S.version);
    pushedVersion = S.version;
    pushedPeaks = S.peaks;
  }

  return {
    caption(): string {
      sync();
      return chladniCaption(kit.soundSubject(), plate.captionInfo(S.tier));
    },

    frame(c: CanvasRenderingContext2D, W: number, H: number, t: number): void {
      sync();
      const half = Math.min(W, H) > FULL_SAND_SIDE;
      const sw = half ? Math.round(W / 2) : W;
      const sh = half ? Math.round(H / 2) : H;
      plate.frame(S.tier, t, sw, sh);
      const G = plate.side();
      picture.begin(W, H, bg);
      // The outermost grid nodes lie on the plate's edges, so they land on the stage's edges.
      picture.image(plate.heatAt(), G, G, [0, 0, W, H], { src: [0.5, 0.5, G - 1, G - 1], alpha: HEAT_OPACITY });
      // Grains stay sharp: a halved layer is doubled pixel for pixel.
      picture.image(plate.sandAt(), sw, sh, [0, 0, W, H], { smooth: false });
      picture.put(c);
    },

    symmetryGrid(): SymGrid {
      sync();
      plate.copySymmetryGrid(S.tier, kit.SYM_GRID.data);
      return kit.SYM_GRID;
    },

    geometryScale: (): number => 1 / 6.6,
  };
}

export const chladniModule: ViewModule = {
  id: 'chladni',
  group: 'Wave models',
  rank: 2,
  label: 'Chladni sand',
  badge: 'Physical · stylized model',
  purpose:
    'Sand gathers near quiet regions of a driven square plate model.',
  mapping: {
    title: 'Chladni sand',
    description:
      'Detected partials drive a stylized square-plate model. Their frequencies and amplitudes set modal response. Simulated grains move toward low-energy regions; nearby partials can produce beats.',
    formula: [
      'φₘₙ(x,y) = cos(mπx)cos(nπy) ± cos(nπx)cos(mπy)',
      'fₘₙ ≈ f₀(m² + n²) · modal response depends on drive frequency and damping',
    ].join('\n'),
    limits:
      'Plate dimensions, drive point, damping, and grain dynamics are chosen parameters. The generated nodal lines are not a measurement of a physical plate.',
  },
  create: createChladni,
};
