// The view catalogue: the mode menu's groups and labels, and the texts of
// "How this view works" for every view. A view's own `purpose` and
// `mappingInfo` take precedence over `modeInfo`; the four plot-like views
// carry theirs as members, and their texts live here too (`VIEW_TEXTS`) so
// that the view modules and the page share one wording.

import type { MappingInfo } from '../views/contract';

export interface ModeOption { readonly id: string; readonly label: string }
export interface ModeGroup { readonly label: string; readonly modes: readonly ModeOption[] }

/** The mode menu: three groups in menu order. */
export const MODE_GROUPS: readonly ModeGroup[] = [
  {
    label: 'Sound measurements',
    modes: [
      { id: 'spectrum', label: 'Spectrum Bloom' },
      { id: 'terrain', label: 'Spectral Terrain' },
    ],
  },
  {
    label: 'Wave models',
    modes: [
      { id: 'resonance', label: 'Resonance Garden' },
      { id: 'interference', label: 'Wave Interference' },
      { id: 'chladni', label: 'Chladni sand' },
      { id: 'water', label: 'Water' },
    ],
  },
  {
    label: 'Mathematical patterns',
    modes: [
      { id: 'fourier', label: 'Fourier Orbits' },
      { id: 'harmonograph', label: 'Harmonograph' },
      { id: 'phyllotaxis', label: 'Sunflower' },
      { id: 'rose', label: 'Rose mandala' },
      { id: 'turing', label: 'Turing growth' },
    ],
  },
];

/** The menu label of a mode id, or undefined for an id the menu does not list. */
export function modeLabel(id: string): string | undefined {
  for (const g of MODE_GROUPS) for (const m of g.modes) if (m.id === id) return m.label;
  return undefined;
}

export interface CatalogueEntry {
  readonly purpose?: string;
  readonly title?: string;
  readonly description?: string;
  readonly formula?: string;
  readonly limits?: string;
}

/** Shown when neither the view nor the catalogue has limits of its own. */
export const DEFAULT_LIMITS =
  'This view maps measured magnitudes or calculated tones into a designed image. It does not measure a listener\'s body or a physical experiment.';

/** Catalogue texts; a formula of several lines keeps its line breaks. */
export const modeInfo: Readonly<Record<string, CatalogueEntry>> = Object.freeze({
  resonance: {
    purpose: 'Frequencies and intervals shape a circular wave field.',
    title: 'Resonance Garden',
    description:
      'The Garden evaluates a circular wave field across a 4 metre virtual domain. Frequency sets wavelength, amplitude sets light, and simple interval ratios set angular structure. Six strong, spatially resolvable partials contribute.',
    formula: [
      'kᵢ = 2πfᵢ / 343 · τ = audio time / 512',
      'Bᵢ = Jₘ(kᵢr)cos(mθ − φᵢ) + 0.24J₀(kᵢr) + iJₘ₊₁(kᵢr)sin((m+1)θ − φᵢ)',
      'Ψ = Σ aᵢBᵢ exp(−i2πfᵢτ)',
      'E = γ|Ψ|² + (1 − γ)Σ aᵢ²|Bᵢ|² · γ = 0.2 + 0.8(harmony / 100)',
    ].join('\n'),
    limits:
      'Bessel functions describe circular wave shapes. Phase, golden-angle orientation, and the harmony-dependent coherence blend are design choices. Wave time is slowed 512×. The GPU path evaluates the field at every display pixel, while the fallback path on the processor interpolates grid samples.',
  },
  spectrum: {
    purpose: 'See where the sound\'s energy sits, from bass to treble.',
  },
  terrain: {
    purpose: 'Watch frequency ridges form across the last eight seconds you have heard.',
  },
  chladni: {
    purpose: 'Sand gathers near quiet regions of a driven square plate model.',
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
  water: {
    purpose: 'A virtual dish reveals standing ripples driven by the sound.',
    title: 'Water',
    description:
      'Strong partials drive a stylized Faraday-wave dish. The wave response is subharmonic, at half the drive frequency. A three-direction standing-wave model builds the ripple lattice.',
    formula: ['ω = πfdrive', 'ω² = (gk + (σ/ρ)k³)tanh(kh)'].join('\n'),
    limits:
      'The assumed fluid, depth, and directions determine the response. This is a model, not an image of real water responding to the recording.',
  },
  harmonograph: {
    purpose: 'Compare two pitches as a pendulum-like curve.',
    title: 'Harmonograph',
    description:
      'The two pitches choose a nearby simple ratio p:q. That ratio produces the closed base curve; detuning sets its phase drift. Faster drift is capped for legibility.',
    formula: ['x = sin(qt + δ) · y = sin(pt)', 'phase drift follows |qf₂ − pf₁|, capped at 6 Hz'].join('\n'),
    limits:
      'This drawing emphasizes the estimated pitch pair and ratio rather than the full waveform. The visible speed is adjusted; there are no measured pendulums.',
  },
  phyllotaxis: {
    purpose: 'Frequency ratios become turns in a seed-like spiral.',
    title: 'Sunflower',
    description:
      'Vogel\'s model places successive points farther from the center, turning by the fractional part of f₂/f₁. Ratios close to the golden ratio form familiar spiral families.',
    formula: ['rₙ ∝ √n · θₙ = nα', 'α = 2π × fractional part(f₂/f₁)'].join('\n'),
    limits:
      'The point arrangement is a mathematical mapping of the selected pitch pair, not a biological measurement or evidence of a universal growth law.',
  },
  rose: {
    purpose: 'Simple frequency ratios become repeating petal curves.',
    title: 'Rose mandala',
    description:
      'A nearby fraction p:q of the pitch ratio chooses the polar rose r = cos(pθ/q). The curve runs far enough to close; parity determines its petal count.',
    formula: ['r = cos(pθ/q) · x = r cos θ · y = r sin θ', 'petals = p if p × q is odd, otherwise 2p'].join('\n'),
    limits:
      'When no simple ratio passes the search tolerance, the view uses a nearby fraction with terms up to 32. The petals are an imposed mathematical construction.',
  },
  turing: {
    purpose: 'Sound relationships steer a growing reaction–diffusion pattern.',
    title: 'Turing growth',
    description:
      'A Gray–Scott reaction–diffusion model starts from the sound\'s Chladni field. Harmony changes feed and kill parameters, steering spots, stripes, and branching patterns.',
    formula: ['∂U/∂t = Dᵤ∇²U − UV² + F(1 − U)', '∂V/∂t = Dᵥ∇²V + UV² − (F + k)V'].join('\n'),
    limits:
      'This is an artistic connection between a sound score and a chemical growth model. Its simulation clock and evolving texture do not describe the audio waveform.',
  },
});

export interface ViewTexts {
  readonly badge: string;
  readonly purpose?: string;
  readonly mappingInfo?: MappingInfo;
}

/**
 * Members that the views themselves carry (badge, and for the four plot-like
 * views their own purpose and mapping). The views import these, so the
 * wording is written once.
 */
export const VIEW_TEXTS: Readonly<Record<string, ViewTexts>> = Object.freeze({
  resonance: { badge: 'Circular wave model' },
  chladni: { badge: 'Physical · stylized model' },
  water: { badge: 'Physical · stylized model' },
  turing: { badge: 'Generative · artistic mapping' },
  harmonograph: { badge: 'Math · exact ratio' },
  phyllotaxis: { badge: 'Math · Vogel\'s model' },
  rose: { badge: 'Math · exact ratio' },
  spectrum: {
    badge: 'Spectral power · radial view',
    mappingInfo: {
      title: 'Spectrum Bloom',
      description:
        '72 bands span 20 Hz–20 kHz clockwise from the top. Each petal shows that band\'s share of all spectral power; brightness follows waveform level. File audio uses the complete measured FFT, including broadband sound. Ideal tone previews use squared amplitudes and an explicitly drawn Gaussian linewidth of 0.55 band; this is a visual aid. The circular arrangement is a plot, so rotational symmetry and geometry overlays do not apply.',
      formula: 'θ = 2π log(f / 20) / log(1000) − π/2; Pⱼ = Σ Pₖ in band j; petal length ∝ log(1 + 512 Pⱼ) / log(513)',
      limits: '',
    },
  },
  terrain: {
    badge: 'Spectral power · recent history',
    mappingInfo: {
      title: 'Spectral Terrain · frequency through time',
      description:
        'The front ridge is newest; older observed spectra recede into the back. Frequency increases left to right on the same 72 logarithmic bands as Spectrum Bloom. Ridge height shows relative band power, while brightness follows level. This view keeps up to 120 snapshots covering at most eight seconds and records only while open. It freezes on pause, leaves unobserved spans unfilled, and resets on seeks or source changes. The terrain projection is an illustrative data plot, not a physical surface.',
      formula: 'x = log(f / 20) / log(1000); depth = (audioTime − sampleTime) / 8; height ∝ log(1 + 512 Pⱼ)',
      limits: '',
    },
  },
  interference: {
    badge: 'Math · plane-wave model',
    purpose: 'Explore how overlapping waves reinforce and cancel across space.',
    mappingInfo: {
      title: 'Wave Interference',
      description:
        'The six strongest resolvable partials become plane waves in a 4 m window, at 343 m/s. Magnitudes supply their weights. Bronze and cyan show opposite signs; pale seams show zero crossings. Time follows audio position at 1/512 speed.',
      formula: 'u(x,y,t) = Σ aⱼ cos[(2πfⱼ/343)(x cos θⱼ + y sin θⱼ) − 2πfⱼt/512 + φⱼ]',
      limits:
        'Directions θⱼ = jπ(3−√5) and phases φⱼ = jπ/7 are chosen for illustration. This is a designed wave field, not a measured room or plate. Unresolved wavelengths are filtered and the upper 15% of the resolvable range tapers.',
    },
  },
  fourier: {
    badge: 'Math · complex vectors',
    purpose: 'See frequencies add as rotating vectors and a curve.',
    mappingInfo: {
      title: 'Fourier Orbits',
      description:
        'The six strongest partials are rotating vectors: circle radius comes from magnitude, and rotation speed from frequency. Their sum traces the curve. Time follows audio position at 1/512 speed. Display size is normalized to the sum of magnitudes and then scaled by sound level.',
      formula: 'z(t) = Σ aⱼ exp[i(2πfⱼt/512 + jπ/7)]',
      limits:
        'The four-second phase sweep uses the current partial model, including times before its current phase; it does not record past audio. Initial phases jπ/7 are assumed because the analyser supplies magnitudes. This is a Fourier-inspired illustration, not an inverse FFT or a recovered waveform.',
    },
  },
});
