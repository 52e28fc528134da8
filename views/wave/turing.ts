// Turing growth ("turing"): a Gray–Scott reaction–diffusion pattern grown
// from the sound's Chladni plate and steered by the harmony score, from
// dividing spots toward branching coral. The simulation, its seeding and
// colouring run in core.wasm on the plate the sand view also uses, and the
// module stretches the grid onto the stage-sized picture; this file words the
// caption. An artistic mapping, and the
// caption says so.

import { bindTuring, type TuringParams } from '../../binding/turing';
import { bindInk, hexRgb } from '../../binding/ink';
import { roundHalfUp } from '../../base/text';
import type { View, ViewContext, ViewModule, SymGrid } from '../contract';

// From this mix up, seeds cover the nodal lines; below it, discs.
const TG_REGION_MIX = 0.65;

/** The caption for a harmony score and the parameters it sets. */
export function turingCaption(harmony: number, p: TuringParams): string {
  const h = Number.isFinite(harmony) ? harmony : 50;
  const look = p.mix > 0.66 ? 'branching coral' : p.mix < 0.33 ? 'dividing “mitosis” spots' : 'a mix of spots and stripes';
  const where = p.mix < TG_REGION_MIX ? 'as spots on the stillest points' : 'on the still (nodal) lines';
  return (
    `Gray–Scott reaction–diffusion, seeded ${where} of this sound's Chladni plate. Harmony ${roundHalfUp(h)} sets ` +
    `feed F = ${p.F.toFixed(4)} and kill k = ${p.k.toFixed(4)}, which grows ${look}. An artistic mapping, not physics.`
  );
}

function createTuring(ctx: ViewContext): View {
  const { S, kit } = ctx;
  const growth = bindTuring(ctx.wasm);
  let pushedVersion = NaN;
  let pushedPeaks: unknown = null;
  const picture = bindInk(ctx.wasm).picture();
  const bg = hexRgb(ctx.tables.PAL.bg);
  let drawnOnce = false;

  function sync(): void {
    if (S.version === pushedVersion && S.peaks === pushedPeaks) return;
    growth.setSound(S.peaks, S.version);
    pushedVersion = S.version;
    pushedPeaks = S.peaks;
  }

  return {
    caption(): string {
      return turingCaption(S.harmony, growth.params(S.harmony));
    },

    frame(c: CanvasRenderingContext2D, W: number, H: number, t: number): void {
      sync();
      growth.frame(S.tier, t, S.harmony, S.version, S.source !== 'tones');
      drawnOnce = true;
      const G = growth.side();
      picture.begin(W, H, bg);
      picture.image(growth.pixelsAt(), G, G, [0, 0, W, H]);
      picture.put(c);
    },

    symmetryGrid(): SymGrid {
      if (!drawnOnce) kit.SYM_GRID.data.fill(0);
      else growth.copySymmetryGrid(kit.SYM_GRID.data);
      return kit.SYM_GRID;
    },
  };
}

export const turingModule: ViewModule = {
  id: 'turing',
  group: 'Mathematical patterns',
  rank: 4,
  label: 'Turing growth',
  badge: 'Generative · artistic mapping',
  purpose:
    'Sound relationships steer a growing reaction–diffusion pattern.',
  mapping: {
    title: 'Turing growth',
    description:
      "A Gray–Scott reaction–diffusion model starts from the sound's Chladni field. Harmony changes feed and kill parameters, steering spots, stripes, and branching patterns.",
    formula: [
      '∂U/∂t = Dᵤ∇²U − UV² + F(1 − U)',
      '∂V/∂t = Dᵥ∇²V + UV² − (F + k)V',
    ].join('\n'),
    limits:
      'This is an artistic connection between a sound score and a chemical growth model. Its simulation clock and evolving texture do not describe the audio waveform.',
  },
  create: createTuring,
};
