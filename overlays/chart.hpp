#pragma once
// The dissonance curve: the modelled roughness of two tones of one timbre as
// the upper one moves from unison (0 ¢) to an octave (1200 ¢) above f1,
// normalised by R_REF (1.00 = a 12-TET minor second on middle C with six
// harmonics).

#include <vector>

#include "core/interval.hpp"

namespace ondaleum::overlays {

// Roughness of the merged partials of f1 and f1·2^(c/1200), / R_REF.
double roughnessAt(double f1, double c, core::Timbre timbre);

struct ChartCurve {
  std::vector<double> cents;  // ascending
  std::vector<double> rough;  // roughnessAt at each
  double top = 1;             // max(1, largest value) · 1.05
};

// Every 5 cents from 0 to 1200, plus the exact cents of every just ratio of
// the interval table that is not on that grid (the just minima are cusps
// narrower than 5 cents).
ChartCurve chartCurve(double f1, core::Timbre timbre);

}  // namespace ondaleum::overlays
