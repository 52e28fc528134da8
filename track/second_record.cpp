/*
 * Sizes the per-second sums and records, and turns one second's sums into its record. fillSecond
 * takes the energy-weighted means, places each strong pitch class at a spectral peak, and finds
 * the peak pair with the largest roughness term. It reads the accumulators and writes only second
 * s of the record, using the caller's scratch.
 */
#include "track/second_record.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/consonance.hpp"
#include "track/pitch_classes.hpp"

namespace ondaleum::track {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

}  // namespace

// With rows > 0 only min(rows, t) seconds' spectra are held, and specRow wraps by s % specRows.
// For example, t = 100 and rows = 8 put second 13 in row 5. specRows is at least 1, so the modulo
// never divides by zero when t = 0.
FrameAccumulators::FrameAccumulators(std::size_t kb, std::size_t t, std::span<const float> loudness,
                                     std::size_t rows)
    : KB(kb),
      T(t),
      loud(loudness),
      hS(t, 0.0),
      eS(t, 0.0),
      rS(t, 0.0),
      nfr(t, 0),
      spec((rows > 0 ? std::min(rows, t) : t) * kb, 0.0f),
      specRows(std::max<std::size_t>(1, rows > 0 ? std::min(rows, t) : t)),
      chroma(12 * t, 0.0f),
      bestF(12 * t, 0.0f),
      bestA(12 * t, 0.0f) {}

// Every second starts unscored: NaN for the levels, −1 in every pitch-class slot (ending the list
// at once), and 0 for the rest.
SecondRecord::SecondRecord(std::size_t t)
    : harmony(t, static_cast<float>(kNaN)),
      rough(t, static_cast<float>(kNaN)),
      rmsDb(t, static_cast<float>(kNaN)),
      pc(4 * t, -1),
      pf(4 * t, 0.0f),
      pw(4 * t, 0.0f),
      rLo(t, 0.0f),
      rHi(t, 0.0f),
      rShare(t, 0.0f),
      clip(t, 0),
      run(t, 0) {}

void fillSecond(std::size_t s, const FrameAccumulators& A, SecondRecord& out, SecondScratch& scratch, double binHz,
              double a4) {
  const double e = A.eS[s];
  const std::uint32_t n = A.nfr[s];
  // e is only positive when a scored frame added energy. For example, hS = 0.6 and eS = 2 give
  // harmony 0.3; roughness is further divided by core::R_REF.
  if (e > 0) {
    out.harmony[s] = static_cast<float>(A.hS[s] / e);
    out.rough[s] = static_cast<float>(A.rS[s] / e / core::R_REF);
    out.rmsDb[s] = A.loud[s];
  } else {
    out.harmony[s] = out.rough[s] = out.rmsDb[s] = static_cast<float>(kNaN);
  }
  // !(e > 0) also catches a NaN e. Such seconds, or seconds with no frames, keep their pitch
  // classes at −1 and their pf, pw, rLo, rHi and rShare at 0.
  if (!(e > 0) || n == 0) return;

  // Slots past top.count keep −1, which ends the list.
  const TopPcs top = topPitchClasses(A.chroma, 12 * s);
  for (int k = 0; k < top.count; ++k) {
    out.pc[4 * s + static_cast<std::size_t>(k)] = static_cast<std::int8_t>(top.pc[static_cast<std::size_t>(k)]);
    out.pw[4 * s + static_cast<std::size_t>(k)] = static_cast<float>(top.w[static_cast<std::size_t>(k)]);
  }

  // The second's mean power spectrum, and its peaks.
  const float* spec = A.specRow(s);
  // Mean power per bin is the summed power over the second's n frames. For example, a sum of 6
  // over 3 frames gives 2.
  double* mean = scratch.power.data();
  const double nd = n;
  for (std::size_t k = 0; k < A.KB; ++k) mean[k] = static_cast<double>(spec[k]) / nd;
  const std::vector<core::Peak> pk = peaksOfPower(scratch.power, 1.0, binHz, 24, scratch.peaks);

  // A class takes its strongest peak in the mean spectrum, and the earlier peak wins a tie.
  // Without such a peak it falls back to the strongest single-frame peak of that class.
  for (int k = 0; k < top.count; ++k) {
    const int want = top.pc[static_cast<std::size_t>(k)];
    double f = 0, a = 0;
    bool found = false;
    for (const core::Peak& p : pk) {
      if (pitchClass(p.f, a4) == want && (!found || p.a > a)) {
        f = p.f;
        a = p.a;
        found = true;
      }
    }
    if (!found) f = A.bestF[12 * s + static_cast<std::size_t>(want)];
    out.pf[4 * s + static_cast<std::size_t>(k)] = static_cast<float>(f);
  }

  // Roughest pair: its term of roughness(pk)·Σa is roughness([i, j])·(a_i + a_j).
  double best = 0;
  std::size_t bi = 0, bj = 0;
  bool found = false;
  // Every pair i < j is tried. A strict > keeps the first pair on ties, and found stays false with
  // fewer than two peaks or when every term is 0.
  for (std::size_t i = 0; i < pk.size(); ++i) {
    for (std::size_t j = i + 1; j < pk.size(); ++j) {
      const core::Peak pair[2] = {pk[i], pk[j]};
      const double d = core::roughness(pair) * (pk[i].a + pk[j].a);
      if (d > best) {
        best = d;
        bi = i;
        bj = j;
        found = true;
      }
    }
  }
  double sum = 0;
  for (const core::Peak& p : pk) sum += p.a;
  // The share is capped at 1. For example, best 0.3 and tot 1.2 give 0.25. With no pair or tot =
  // 0, the second's roughest-pair fields stay 0.
  const double tot = core::roughness(pk) * sum;
  if (found && tot > 0) {
    out.rLo[s] = static_cast<float>(pk[bi].f);
    out.rHi[s] = static_cast<float>(pk[bj].f);
    out.rShare[s] = static_cast<float>(std::min(1.0, best / tot));
  }
}

}  // namespace ondaleum::track
