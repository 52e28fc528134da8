#pragma once
// A frequency read as music, and the marks of a logarithmic frequency axis
// labelled in notes or in hertz.
//
// Notes are 12-TET from the A4 reference: the MIDI number of f is
// m = 69 + 12·log2(f / a4); the nearest note is round(m) (halves upward)
// and its distance c = round(100·(m − round(m))) cents lies in −50..+50.
//
// An axis runs from flo to fhi over `length` pixels on a log scale, so one
// cent is length / (1200·log2(fhi / flo)) pixels wherever it is. Marks are
// chosen so that labelled neighbours stand at least `gap` pixels apart:
// octaves (the Cs) always, thinned to every second or third octave only when
// even they are too close; then, where there is room, more of the naturals
// (C G, C E G, C D E G A, then all seven); all twelve notes once a semitone
// is twice the gap; and cent ticks between notes once a semitone is four
// gaps tall. Callers place a mark at its frequency on their own geometry.

#include <optional>
#include <string>
#include <vector>

namespace ondaleum::core {

struct NoteAt {
  int midi;   // nearest 12-TET note
  int cents;  // f's distance from it, −50..+50
};

// nullopt unless f and a4 are finite and > 0.
std::optional<NoteAt> nearestNote(double f, double a4);

// "A4 +31¢", "C4 +0¢", "B♭3 −12¢" (U+2212 for minus); "" when f has no note.
std::string noteCents(double f, double a4);

enum class MarkKind { Octave, Note, Cent, Hz };

struct AxisMark {
  double f;       // Hz, within [flo, fhi]
  MarkKind kind;
  std::string text;  // "C4", "G4", "+25¢" (above the note below), "1.5k"
};

// Note marks of the axis, ascending by f; empty for an empty or invalid axis.
std::vector<AxisMark> noteMarks(double flo, double fhi, double length, double a4, double gap);

// Hertz marks of the axis, ascending: the densest of the round-number ladders
// (1–9, 1 2 5, 1 2, 1 per decade, or every multiple of a 1-2-5 step when
// zoomed in) whose neighbours stand at least `gap` pixels apart, preferring
// the one with most marks.
std::vector<AxisMark> hzMarks(double flo, double fhi, double length, double gap);

// A frequency label: "20", "452", "1k", "1.5k", "2.05k", "10k" (kHz from
// 1000 Hz, at most three decimals, trailing zeros dropped).
std::string hzText(double hz);

}  // namespace ondaleum::core
