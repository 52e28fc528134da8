#pragma once
// Consonance measures over peak lists: roughness, harmonic energy ratio,
// weighted Tenney height, the harmony score that combines them, and the
// peak picker that turns a decibel spectrum into a peak list.

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "core/interval.hpp"

namespace ondaleum::core {

// log2(240), the Tenney height of 16:15, the most complex ratio of the
// interval table (≈ 7.91 bits).
extern const double TH_MAX;

// Roughness of the merged six-harmonic partials of 261.6256 Hz and of
// 261.6256 · 2^(1/12) Hz (a 12-TET minor second on middle C), ≈ 0.0866.
// Computed at start-up from roughness itself, so a normalised roughness of
// 1.00 always means exactly as rough as that minor second.
extern const double R_REF;

// Plomp–Levelt roughness (Sethares' parameterisation), normalised by the
// total amplitude; `peaks` must be ascending by f. 0 for fewer than 2 peaks.
double roughness(std::span<const Peak> peaks);

// 100 · (0.5·(1 − min(1, R/R_REF)) + 0.3·her + 0.2·(1 − min(1, thw/TH_MAX))),
// clamped to 0..100 (a NaN score is 0).
double harmonyScore(double R, double thWeighted, double her);

// A harmony band: label, theme colour name, theme colour value, icon.
struct HarmonyBand {
  std::string_view label;
  std::string_view tone;     // theme colour name of the main window
  std::string_view toneHex;  // its value
  std::string_view icon;
};

inline constexpr HarmonyBand HARMONY_BANDS[3] = {
    {"Harmonious", "good", "#8ca898", "◆"},
    {"Balanced tension", "accent-2", "#c9956c", "◇"},
    {"Tense / dissonant", "warn", "#c1aa7e", "▲"},
};

// Index into HARMONY_BANDS of score s, rounded to a whole number (halves
// up) first: ≥ 70 → 0, 40 ≤ s < 70 → 1, else 2.
int harmonyBandIndex(double s);
const HarmonyBand& harmonyBand(double s);

// Maxima of a decibel spectrum (one value per bin of width binHz) between
// 40 Hz and 9 kHz, above max(noise floor + 6 dB, loudest − 60 dB), with
// parabolic interpolation; at most maxPeaks, the loudest, ascending by f.
// Empty when the loudest bin is below −90 dB or not finite. A peak whose
// neighbour holds no power (−∞ dB) is taken at its bin without
// interpolation, so every returned f and a is finite and > 0.
std::vector<Peak> pickPeaks(std::span<const float> db, double binHz, int maxPeaks);
std::vector<Peak> pickPeaks(std::span<const double> db, double binHz, int maxPeaks);

// The pieces of pickPeaks, for a caller that holds powers and takes the
// decibels of only the bins that can matter (the whole-track scan).
// Bins examined for a spectrum of `bins` entries: lo ≤ k < hi.
struct PeakBand {
  std::size_t lo, hi;
};
std::optional<PeakBand> peakBand(std::size_t bins, double binHz);

// The element of rank ⌊n/2⌋ (ascending) of power[lo], power[lo+3], … below
// hi, where NaN and negative values rank lowest and give −∞ when the rank
// falls among them.
double upperMedianOfPowers(std::span<const double> power, std::size_t lo, std::size_t hi);

// Bin k (decibels b, neighbours a0 and c0) as a peak, if it is a maximum at
// or above thr (a plateau counts at its right end): parabolic interpolation
// in dB, amplitude 10^(dB/20). False when k is no peak or the result is not
// finite and positive.
bool peakAt(double a0, double b, double c0, std::size_t k, double binHz, double thr, Peak& out);

// The maxPeaks loudest of `peaks` (ties keep their order), ascending by f.
void keepLoudest(std::vector<Peak>& peaks, int maxPeaks);

// Share 0..1 of the energy (Σa²) explained by up to two harmonic families
// among the five strongest peaks; 0 for an empty list.
double harmonicEnergyRatio(std::span<const Peak> peaks);

// Amplitude-weighted mean Tenney height (bits) of the octave-folded ratios
// between the four strongest peaks; TH_MAX for a pair with no simple ratio;
// 0 with fewer than two peaks.
double weightedTenney(std::span<const Peak> peaks);

}  // namespace ondaleum::core
