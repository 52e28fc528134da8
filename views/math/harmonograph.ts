// Harmonograph: the pitch pair's nearby simple ratio drawn as a pendulum curve.
// Not built yet: the menu lists it, and choosing it shows the Resonance
// Garden until the view exists.

import type { ViewModule } from '../contract';

export const harmonographModule: ViewModule = {
  id: 'harmonograph',
  group: 'Mathematical patterns',
  rank: 1,
  label: 'Harmonograph',
  badge: 'Math · exact ratio',
  purpose:
    'Compare two pitches as a pendulum-like curve.',
  mapping: {
    title: 'Harmonograph',
    description:
      'The two pitches choose a nearby simple ratio p:q. That ratio produces the closed base curve; detuning sets its phase drift. Faster drift is capped for legibility.',
    formula: [
      'x = sin(qt + δ) · y = sin(pt)',
      'phase drift follows |qf₂ − pf₁|, capped at 6 Hz',
    ].join('\n'),
    limits:
      'This drawing emphasizes the estimated pitch pair and ratio rather than the full waveform. The visible speed is adjusted; there are no measured pendulums.',
  },
};
