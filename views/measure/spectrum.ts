// Spectrum Bloom: the share of spectral power in 72 logarithmic bands, as petals.
// Not built yet: the menu lists it, and choosing it shows the Resonance
// Garden until the view exists.

import type { ViewModule } from '../contract';

export const spectrumModule: ViewModule = {
  id: 'spectrum',
  group: 'Sound measurements',
  rank: 0,
  label: 'Spectrum Bloom',
  badge: 'Spectral power · radial view',
  purpose:
    "See where the sound's energy sits, from bass to treble.",
  ownTexts: true,
  mapping: {
    title: 'Spectrum Bloom',
    description:
      "72 bands span 20 Hz–20 kHz clockwise from the top. Each petal shows that band's share of all spectral power; brightness follows waveform level. File audio uses the complete measured FFT, including broadband sound. Ideal tone previews use squared amplitudes and an explicitly drawn Gaussian linewidth of 0.55 band; this is a visual aid. The circular arrangement is a plot, so rotational symmetry and geometry overlays do not apply.",
    formula: 'θ = 2π log(f / 20) / log(1000) − π/2; Pⱼ = Σ Pₖ in band j; petal length ∝ log(1 + 512 Pⱼ) / log(513)',
    limits:
      '',
  },
};
