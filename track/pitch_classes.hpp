#pragma once
// Pitch classes of frequencies and the strongest classes of a chroma: a
// frequency f belongs to the class of its nearest equal-tempered note,
// m = round(69 + 12·log2(f/a4)), class m mod 12 (0 = C); a second's or a
// section's chroma (the summed squared amplitudes of its peaks per class)
// is read as its strongest classes in order, down to 15 % of the first.

#include <array>
#include <cstddef>
#include <span>

namespace ondaleum::track {

// Pitch class 0..11 (0 = C) of the nearest 12-TET note relative to a4.
int pitchClass(double f, double a4);

// Up to four pitch classes from twelve energies ch[o..o+11], strongest
// first, each with its weight relative to the strongest; a class below 15 %
// of the strongest ends the list.
struct TopPcs {
  int count = 0;
  std::array<int, 4> pc{};
  std::array<double, 4> w{};
};

TopPcs topPitchClasses(std::span<const float> ch, std::size_t o);

}  // namespace ondaleum::track
