// Rose mandala: the polar rose of a nearby fraction of the pitch ratio.
// Not built yet: the menu lists it, and choosing it shows the Resonance
// Garden until the view exists.

import type { ViewModule } from '../contract';

export const roseModule: ViewModule = {
  id: 'rose',
  group: 'Mathematical patterns',
  rank: 3,
  label: 'Rose mandala',
  badge: 'Math · exact ratio',
  purpose:
    'Simple frequency ratios become repeating petal curves.',
  mapping: {
    title: 'Rose mandala',
    description:
      'A nearby fraction p:q of the pitch ratio chooses the polar rose r = cos(pθ/q). The curve runs far enough to close; parity determines its petal count.',
    formula: [
      'r = cos(pθ/q) · x = r cos θ · y = r sin θ',
      'petals = p if p × q is odd, otherwise 2p',
    ].join('\n'),
    limits:
      'When no simple ratio passes the search tolerance, the view uses a nearby fraction with terms up to 32. The petals are an imposed mathematical construction.',
  },
};
