#pragma once
// The spectrogram's rows on a logarithmic frequency axis: row r (0 at the
// top) covers [fa, fb) with fa = fmin·(fmax/fmin)^(j/rows), j = rows − 1 − r,
// and fb the next edge up. A row holding whole bins (ceil(fa/Δf) ..
// ceil(fb/Δf) − 1, Δf = rate/N) shows the largest of them; a row narrower
// than a bin is read between the two bins around its centre √(fa·fb),
// linearly in decibels.

#include <cstdint>
#include <vector>

namespace ondaleum::track {

// Spectrogram row → bins. Row 0 is the top (fmax). k0 = −1: the row lies
// above the last bin and has no data. k1 > k0: the row's value is the
// largest dB of bins k0..k1. k1 == k0: a narrow low row, interpolated
// db[k0] + (db[k0+1] − db[k0])·t.
struct RowMap {
  std::vector<std::int32_t> k0;
  std::vector<std::int32_t> k1;
  std::vector<float> t;
};

RowMap rowMapFor(int n, double rate, int rows, double fmin, double fmax);

}  // namespace ondaleum::track
