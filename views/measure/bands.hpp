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

namespace ondaleum::views::measure {

inline constexpr int SP_BANDS = 72;
inline constexpr double SP_LOW = 20;
inline constexpr double SP_HIGH = 20000;
inline constexpr double SP_LINE_WIDTH = 0.55;  // bands

struct SpPeak {
  double f = 0;
  double a = 0;
};

// The parts of a feature record the bands read. `present` false: no record.
struct SpFeatures {
  bool present = false;
  bool measured = false;        // source "measured"
  bool availableFalse = false;  // `available` is exactly false
  bool silent = false;          // the `silent` flag
  double rmsDb = NAN;           // −∞ allowed; NaN when absent
  std::span<const double> power;
  double binHz = NAN;
};

enum class SpSource { unavailable = 0, measured = 1, analytic = 2 };

struct SpSnapshot {
  std::vector<float> power;
  std::vector<double> edges;
  std::vector<double> centers;
  int count = 0;
  SpSource source = SpSource::unavailable;
  bool available = false;
  bool silent = true;
  double gain = 0;
  double strongestHz = 0;
  int strongest = -1;  // band index, −1 without power
};

SpSnapshot spLogBands(const SpFeatures& features, std::span<const SpPeak> peaks, double count = SP_BANDS,
                      double minHz = SP_LOW, double maxHz = SP_HIGH);

// ln(1 + 512·max(0, p)) / ln(513): 0 for no power, 1 for all power in one band.
double spHeight(double power) noexcept;

}  // namespace ondaleum::views::measure
