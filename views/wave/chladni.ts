// Chladni sand: grains on a driven square plate gather where the modal field is quiet.
// Not built yet: the menu lists it, and choosing it shows the Resonance
// Garden until the view exists.

import type { ViewModule } from '../contract';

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
};
