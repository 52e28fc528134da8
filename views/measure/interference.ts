// Wave Interference: the strongest partials as plane waves crossing a 4 m window.
// Not built yet: the menu lists it, and choosing it shows the Resonance
// Garden until the view exists.

import type { ViewModule } from '../contract';

export const interferenceModule: ViewModule = {
  id: 'interference',
  group: 'Wave models',
  rank: 1,
  label: 'Wave Interference',
  badge: 'Math · plane-wave model',
  purpose:
    'Explore how overlapping waves reinforce and cancel across space.',
  ownTexts: true,
  mapping: {
    title: 'Wave Interference',
    description:
      'The six strongest resolvable partials become plane waves in a 4 m window, at 343 m/s. Magnitudes supply their weights. Bronze and cyan show opposite signs; pale seams show zero crossings. Time follows audio position at 1/512 speed.',
    formula: 'u(x,y,t) = Σ aⱼ cos[(2πfⱼ/343)(x cos θⱼ + y sin θⱼ) − 2πfⱼt/512 + φⱼ]',
    limits:
      'Directions θⱼ = jπ(3−√5) and phases φⱼ = jπ/7 are chosen for illustration. This is a designed wave field, not a measured room or plate. Unresolved wavelengths are filtered and the upper 15% of the resolvable range tapers.',
  },
};
