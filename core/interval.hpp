#pragma once
// The musical vocabulary: note names, the interval table, pitch conversions
// and the rule that names a frequency ratio by a simple fraction p:q.
// Everything here is pure; the A4 reference is always an argument.

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ondaleum::core {

// One partial of a spectrum: frequency in Hz and linear amplitude, both
// finite and > 0. A peak list is a sequence of these ascending by f.
struct Peak {
  double f;
  double a;
};

// A fraction p:q in lowest terms with q ≤ p; th = log2(p·q) is its Tenney
// height in bits; c the signed distance in cents of the measured ratio from
// p/q (positive when the measured ratio lies above).
struct Ratio {
  int p;
  int q;
  double th;
  double c;
};

// Pitch-class names, index 0 = C.
inline constexpr std::array<std::string_view, 12> NOTE{
    "C", "C♯", "D", "E♭", "E", "F", "F♯", "G", "A♭", "A", "B♭", "B"};

struct JustRatio {
  int p;
  int q;
};

// An entry of the interval table. The golden-ratio entry has neither a
// 12-TET size nor a just ratio.
struct Interval {
  std::string_view id;
  std::string_view name;
  std::optional<int> semis;
  std::optional<JustRatio> just;
};

inline constexpr std::array<Interval, 14> INTERVALS{{
    {"P1", "Unison", 0, JustRatio{1, 1}},
    {"m2", "Minor 2nd", 1, JustRatio{16, 15}},
    {"M2", "Major 2nd", 2, JustRatio{9, 8}},
    {"m3", "Minor 3rd", 3, JustRatio{6, 5}},
    {"M3", "Major 3rd", 4, JustRatio{5, 4}},
    {"P4", "Perfect 4th", 5, JustRatio{4, 3}},
    {"TT", "Tritone", 6, JustRatio{7, 5}},
    {"P5", "Perfect 5th", 7, JustRatio{3, 2}},
    {"m6", "Minor 6th", 8, JustRatio{8, 5}},
    {"M6", "Major 6th", 9, JustRatio{5, 3}},
    {"m7", "Minor 7th", 10, JustRatio{9, 5}},
    {"M7", "Major 7th", 11, JustRatio{15, 8}},
    {"P8", "Octave", 12, JustRatio{2, 1}},
    {"phi", "Golden ratio φ", std::nullopt, std::nullopt},
}};

// Used wherever an interval id is not found ("P5").
inline constexpr std::size_t DEFAULT_INTERVAL = 7;

// The golden ratio (1 + √5) / 2.
inline constexpr double PHI = 1.6180339887498949;

enum class Tuning { Tet, Just };
enum class Timbre { Sine, Harm };

// "sine" is a single sine; every other text means six harmonics.
Timbre timbreOf(std::string_view text);
// "just" is just intonation; every other text means 12-TET.
Tuning tuningOf(std::string_view text);

// Index into INTERVALS of `id`, or DEFAULT_INTERVAL when it is not there.
std::size_t intervalIndex(std::string_view id);

// a4 · 2^((m − 69) / 12).
double midiHz(double m, double a4);

// NOTE[m mod 12] followed by the octave floor(m / 12) − 1: 60 → "C4".
std::string noteName(int m);

// 1200 · log2 r.
double cents(double r);

// Euclid on non-negative integers; gcd(a, 0) = a.
int gcd(int a, int b);

// r folded into [1, 2] by halving or doubling, with a tolerance of 1e-9 so
// that an exact octave stays 2 and an exact unison stays 1. Zero, negative,
// NaN and infinite input has no octave class: the result is NaN, returned at
// once, which simplestRatio names as "no ratio".
double foldOctave(double r);

// The simplest fraction p:q (q ≤ p ≤ min(16, 2q)) within ±20 cents of r,
// by cost log2(p·q) + |c| / 10; nullopt when none lies that close.
std::optional<Ratio> simplestRatio(double r);

// simplestRatio for intervals wider than an octave too (a scale may repeat
// at 3:1): the same cost over every fraction q ≤ p ≤ 16, without the bound
// p ≤ 2q. Below 2.1 it is simplestRatio(r) itself (the first fraction above
// 2 it adds, 15:7, lies 119 cents above the octave).
std::optional<Ratio> simplestRatioWide(double r);

// The same search over the coprime fractions p:q with q ≤ maxQ and
// q ≤ p ≤ maxP, in the order q, then p, ascending (the first wins a tie);
// nullopt when none lies within ±20 cents of r.
std::optional<Ratio> simplestRatioUpTo(double r, int maxP, int maxQ);

// The ideal tone's partials: {f, 1} for a sine, else {n·f, 1/n} for n = 1..6.
std::vector<Peak> tonePartials(double f, Timbre timbre);

// Sorts `list` by ascending frequency (stable, in place) and returns it with
// entries closer than 0.01 Hz to the last kept entry merged into it
// (amplitudes added, the lowest member's frequency kept).
std::vector<Peak> mergePeaks(std::span<Peak> list);

// Nearest 12-TET pitch class 0..11 of f relative to the A4 reference;
// 0 when f or a4 is not a finite positive frequency.
int pcOf(double f, double a4);

// The upper note of an interval above f1: f1 · φ for "phi" in both
// tunings, f1 · p/q from the just ratio in just tuning, else
// f1 · 2^(semis/12). An unknown id means "P5".
double intervalHz(double f1, std::string_view intervalId, Tuning tuning);

}  // namespace ondaleum::core
