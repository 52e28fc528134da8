// Turing growth: a Gray–Scott reaction–diffusion pattern steered by the harmony score.
// Not built yet: the menu lists it, and choosing it shows the Resonance
// Garden until the view exists.

import type { ViewModule } from '../contract';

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
};
