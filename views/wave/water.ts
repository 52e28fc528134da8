// Water ("water"): a small round dish of water shaken by the sound. The
// strongest partials raise Faraday ripples at half their frequency in a
// hexagonal lattice, lit from the upper left inside a brass rim. Heights and
// the lit surface come from the water kernel in core.wasm; pixels outside
// the dish stay transparent, so the dark stage shows round the rim. The
// module also stretches the dish onto the stage-sized picture and inks the
// rim, so the canvas only takes the finished pixels.

import { bindWater, type WaterSummary } from '../../binding/water';
import { bindInk, hexRgb } from '../../binding/ink';
import type { View, ViewContext, ViewModule, SymGrid } from '../contract';
import { formatHz } from './kit';

const CAPTION_STILL = 'Still water. Play a sound to model standing ripples at half the drive frequency (Faraday waves).';
const DISH_ON_STAGE = 0.47;  // dish radius as a share of the stage side
const RIM_OPACITY = 0.35;

/** The caption of the current ripples. */
export function waterCaption(s: WaterSummary): string {
  if (s.active === 0) return CAPTION_STILL;
  const crestMm = (Math.floor(s.crest * 1e4 + 0.5) / 10).toFixed(1);
  const motion = s.crawl
    ? 'Beating partials shift the ripple pattern.'
    : 'Without beating, the pattern stays in place while ripple heights oscillate.';
  return (
    `Faraday waves: the dish ripples at half the drive frequency, so the ${formatHz(s.dominantF)} Hz partial makes ` +
    `${formatHz(s.dominantF / 2)} Hz waves with crests ${crestMm} mm apart in a hexagonal lattice. ${motion}`
  );
}

function createWater(ctx: ViewContext): View {
  const { S, kit, tables } = ctx;
  const water = bindWater(ctx.wasm);
  const picture = bindInk(ctx.wasm).picture();
  const bg = hexRgb(tables.PAL.bg);
  const brass = hexRgb(tables.PAL.brass);
  const sync = () => water.sync(S.peaks, S.version, S.tier);

  return {
    caption(): string {
      sync();
      return waterCaption(water.summary());
    },

    frame(c: CanvasRenderingContext2D, W: number, H: number, t: number): void {
      sync();
      water.frame(t);
      const G = water.side();
      const m = Math.min(W, H);
      const R = DISH_ON_STAGE * m;
      picture.begin(W, H, bg);
      picture.image(water.pixelsAt(), G, G, [W / 2 - R, H / 2 - R, 2 * R, 2 * R]);
      const lw = Math.max(1, m / 450);
      picture.ring(W / 2, H / 2, R + lw / 2, lw, brass, RIM_OPACITY);
      picture.put(c);
    },

    symmetryGrid(): SymGrid {
      sync();
      water.copySymmetryGrid(kit.SYM_GRID.data);
      return kit.SYM_GRID;
    },

    geometryScale(): number {
      sync();
      return water.geometryScale();
    },
  };
}

export const waterModule: ViewModule = {
  id: 'water',
  group: 'Wave models',
  rank: 3,
  label: 'Water',
  badge: 'Physical · stylized model',
  purpose:
    'A virtual dish reveals standing ripples driven by the sound.',
  mapping: {
    title: 'Water',
    description:
      'Strong partials drive a stylized Faraday-wave dish. The wave response is subharmonic, at half the drive frequency. A three-direction standing-wave model builds the ripple lattice.',
    formula: [
      'ω = πfdrive',
      'ω² = (gk + (σ/ρ)k³)tanh(kh)',
    ].join('\n'),
    limits:
      'The assumed fluid, depth, and directions determine the response. This is a model, not an image of real water responding to the recording.',
  },
  create: createWater,
};
