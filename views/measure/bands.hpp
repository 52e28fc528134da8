#pragma once
// Spectral power in logarithmic bands, shared by Spectrum Bloom and
// Spectral Terrain. Band i spans minHz·exp(span·i/count) ..
// minHz·exp(span·(i + 1)/count), span = ln(maxHz/minHz); each band holds its
// share of all spectral power, where power outside minHz..maxHz counts in
// the total but in no band (so the shares sum to at most 1).
//
// A measured spectrum (bins k·binHz, k ≥ 1) is summed into its bands. Ideal
// tones (an analytic record, or peaks alone) put a² of each tone into the
// bands around its position c = ln(f/minHz)·count/span − 0.5 (band j's
// centre at c = j) with a Gaussian of 0.55 band, a drawing aid only.

#include <cmath>
#include <span>
#include <vector>

namespace ondaleum::views::measure::bands {

inline constexpr int COUNT = 72;
inline constexpr double LOW_HZ = 20;
inline constexpr double HIGH_HZ = 20000;
inline constexpr double LINE_WIDTH = 0.55;  // bands

struct Peak {
  double f = 0;
  double a = 0;
};

// The parts of a feature record the bands read. `present` false: no record.
struct Features {
  bool present = false;
  bool measured = false;        // source "measured"
  bool availableFalse = false;  // `available` is exactly false
  bool silent = false;          // the `silent` flag
  double rmsDb = NAN;           // −∞ allowed; NaN when absent
  std::span<const double> power;
  double binHz = NAN;
};

enum class Source { unavailable = 0, measured = 1, analytic = 2 };

struct Snapshot {
  std::vector<float> power;
  std::vector<double> edges;
  std::vector<double> centers;
  int count = 0;
  Source source = Source::unavailable;
  bool available = false;
  bool silent = true;
  double gain = 0;
  double strongestHz = 0;
  int strongest = -1;  // band index, −1 without power
};

Snapshot logBands(const Features& features, std::span<const Peak> peaks, double count = COUNT,
                      double minHz = LOW_HZ, double maxHz = HIGH_HZ);

// ln(1 + 512·max(0, p)) / ln(513): 0 for no power, 1 for all power in one band.
double heightOf(double power) noexcept;

}  // namespace ondaleum::views::measure::bands
