// Water: a Faraday-wave dish whose standing ripples follow the strongest partials.
// Not built yet: the menu lists it, and choosing it shows the Resonance
// Garden until the view exists.

import type { ViewModule } from '../contract';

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
};
