// Sunflower: Vogel's seed spiral turning by the fractional part of the pitch ratio.
// Not built yet: the menu lists it, and choosing it shows the Resonance
// Garden until the view exists.

import type { ViewModule } from '../contract';

export const phyllotaxisModule: ViewModule = {
  id: 'phyllotaxis',
  group: 'Mathematical patterns',
  rank: 2,
  label: 'Sunflower',
  badge: "Math · Vogel's model",
  purpose:
    'Frequency ratios become turns in a seed-like spiral.',
  mapping: {
    title: 'Sunflower',
    description:
      "Vogel's model places successive points farther from the center, turning by the fractional part of f₂/f₁. Ratios close to the golden ratio form familiar spiral families.",
    formula: [
      'rₙ ∝ √n · θₙ = nα',
      'α = 2π × fractional part(f₂/f₁)',
    ].join('\n'),
    limits:
      'The point arrangement is a mathematical mapping of the selected pitch pair, not a biological measurement or evidence of a universal growth law.',
  },
};
