// Fourier Orbits: the strongest partials as rotating vectors and the curve of their sum.
// Not built yet: the menu lists it, and choosing it shows the Resonance
// Garden until the view exists.

import type { ViewModule } from '../contract';

export const fourierModule: ViewModule = {
  id: 'fourier',
  group: 'Mathematical patterns',
  rank: 0,
  label: 'Fourier Orbits',
  badge: 'Math · complex vectors',
  purpose:
    'See frequencies add as rotating vectors and a curve.',
  ownTexts: true,
  mapping: {
    title: 'Fourier Orbits',
    description:
      'The six strongest partials are rotating vectors: circle radius comes from magnitude, and rotation speed from frequency. Their sum traces the curve. Time follows audio position at 1/512 speed. Display size is normalized to the sum of magnitudes and then scaled by sound level.',
    formula: 'z(t) = Σ aⱼ exp[i(2πfⱼt/512 + jπ/7)]',
    limits:
      'The four-second phase sweep uses the current partial model, including times before its current phase; it does not record past audio. Initial phases jπ/7 are assumed because the analyser supplies magnitudes. This is a Fourier-inspired illustration, not an inverse FFT or a recovered waveform.',
  },
};
