#pragma once
// One record per second from the frames of that second. The frames add
// into per-second sums (FrameAccumulators): Σ e·harmony, Σ e and
// Σ e·roughness over scored frames (e: a frame's mean square), the power
// spectrum Σ |X_k/N|², and per pitch class the squared peak amplitudes and
// the strongest single peak. A second's harmony and roughness are the
// energy-weighted means; its pitch classes the strongest of its chroma,
// each placed at the strongest peak of that class in the second's mean
// spectrum (or the strongest single-frame peak when the mean shows none);
// its roughest pair the two peaks whose roughness term
// roughness([i, j])·(a_i + a_j) is largest, with their share of the whole.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "track/frame_profile.hpp"
#include "track/peaks.hpp"

namespace ondaleum::track {

// Frame accumulators of one scan. Per-second arrays are indexed by second s;
// pitch-class arrays by 12·s + pc; `spec` through specRow(s).
struct FrameAccumulators {
  std::size_t KB = 0;
  std::size_t T = 0;
  std::span<const float> loud;  // per-second RMS of the mix, dBFS, floor −120
  std::vector<double> hS;       // Σ e·harmony over scored frames
  std::vector<double> eS;       // Σ e over scored frames
  std::vector<double> rS;       // Σ e·roughness over scored frames
  std::vector<std::uint32_t> nfr;  // frames of the second, scored or not
  std::vector<float> spec;      // Σ |X_k/N|², bins 0..KB−1, of specRows seconds in turn
  std::size_t specRows = 0;     // T, or fewer for a scan that lets finished seconds go
  std::vector<float> chroma;    // Σ a² of scored frames' peaks per pitch class
  std::vector<float> bestF, bestA;  // strongest single-frame peak per pitch class
  FrameProfile profile;         // per frame, sized by the analysis that owns the sums

  // rows: how many seconds' spectra are held at once (0: all T).
  FrameAccumulators(std::size_t kb, std::size_t t, std::span<const float> loudness, std::size_t rows = 0);

  float* specRow(std::size_t s) { return spec.data() + (s % specRows) * KB; }
  const float* specRow(std::size_t s) const { return spec.data() + (s % specRows) * KB; }
};

// One record per second. NaN harmony/rough/rmsDb = not scored; pc lists up
// to four pitch classes at 4·s, strongest first, ended by −1.
struct SecondRecord {
  std::vector<float> harmony, rough, rmsDb;
  std::vector<std::int8_t> pc;
  std::vector<float> pf, pw;
  std::vector<float> rLo, rHi, rShare;
  std::vector<std::uint32_t> clip;
  std::vector<std::uint16_t> run;

  explicit SecondRecord(std::size_t t);
};

// Scratch of fillSecond: the second's mean powers (N/2 entries, which stay 0
// from KB up) and the peak picker's.
struct SecondScratch {
  std::vector<double> power;
  PeakScratch peaks;
};

// Fills second s of `out` from `A`.
void fillSecond(std::size_t s, const FrameAccumulators& A, SecondRecord& out, SecondScratch& scratch, double binHz,
              double a4);

}  // namespace ondaleum::track
