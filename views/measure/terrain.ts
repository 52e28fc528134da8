// Spectral Terrain: the last eight seconds of band powers as receding ridges.
// Not built yet: the menu lists it, and choosing it shows the Resonance
// Garden until the view exists.

import type { ViewModule } from '../contract';

export const terrainModule: ViewModule = {
  id: 'terrain',
  group: 'Sound measurements',
  rank: 1,
  label: 'Spectral Terrain',
  badge: 'Spectral power · recent history',
  purpose:
    'Watch frequency ridges form across the last eight seconds you have heard.',
  ownTexts: true,
  mapping: {
    title: 'Spectral Terrain · frequency through time',
    description:
      'The front ridge is newest; older observed spectra recede into the back. Frequency increases left to right on the same 72 logarithmic bands as Spectrum Bloom. Ridge height shows relative band power, while brightness follows level. This view keeps up to 120 snapshots covering at most eight seconds and records only while open. It freezes on pause, leaves unobserved spans unfilled, and resets on seeks or source changes. The terrain projection is an illustrative data plot, not a physical surface.',
    formula: 'x = log(f / 20) / log(1000); depth = (audioTime − sampleTime) / 8; height ∝ log(1 + 512 Pⱼ)',
    limits:
      '',
  },
};
