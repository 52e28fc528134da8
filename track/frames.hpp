#pragma once
// The spectral half of the whole-track scan: the frame schedule, what each
// 8192-point frame contributes, and how one second's frames become that
// second's record. Everything here is a pure function of its inputs.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "core/interval.hpp"
#include "track/fft.hpp"
#include "vibe/features.hpp"
#include "vibe/interpret.hpp"

namespace ondaleum::track {

// Frame size (the live analyser's), spectrogram rows over the peak picker's
// band (Hz), and the number of outline bins.
struct ScanConstants {
  int N;
  int rows;
  double fmin;
  double fmax;
  int envBins;
};

inline constexpr ScanConstants TG_SCAN{8192, 256, 40, 9000, 4096};

// Longest file that is scanned, seconds.
inline constexpr double TG_CAP = 600;

// Clipped runs kept individually for the timeline ticks.
inline constexpr std::size_t MAXRUN = 20000;

// Spectrogram row → bins. Row 0 is the top (fmax). k0 = −1: the row lies
// above the last bin and has no data. k1 > k0: the row's value is the
// largest dB of bins k0..k1. k1 == k0: a narrow low row, interpolated
// db[k0] + (db[k0+1] − db[k0])·t.
struct RowMap {
  std::vector<std::int32_t> k0;
  std::vector<std::int32_t> k1;
  std::vector<float> t;
};

RowMap tgRowMap(int n, double rate, int rows, double fmin, double fmax);

// Pitch class 0..11 (0 = C) of the nearest 12-TET note relative to a4.
int tgPc(double f, double a4);

// Up to four pitch classes from twelve energies ch[o..o+11], strongest
// first, each with its weight relative to the strongest; a class below 15 %
// of the strongest ends the list.
struct TopPcs {
  int count = 0;
  std::array<int, 4> pc{};
  std::array<double, 4> w{};
};

TopPcs tgTopPcs(std::span<const float> ch, std::size_t o);

// Which frames a file of L samples gets: hop 512 doubling while it stays
// below 4096 and 2·hop ≤ L/2400; one frame when L ≤ N, else ceil(L/hop);
// `fpc` frames pooled per spectrogram column, `cols` columns (≤ 8192).
struct FrameSchedule {
  int hop;
  std::size_t frames;
  std::size_t fpc;
  std::size_t cols;
};

FrameSchedule tgFrameSchedule(std::size_t length, int n);

// Centre of frame f in samples: hop·f + hop/2, or L/2 for a one-frame file.
double tgFrameCentre(const FrameSchedule& sched, std::size_t f, std::size_t length, int n);

// Energy-accounting duration of frame f, seconds.
double tgFrameSeconds(const FrameSchedule& sched, std::size_t f, std::size_t length, double rate);

// The spectrum of the previous frame as shares of its power, for spectral
// change. Starts as N/2 zeros, unavailable and silent.
struct PriorSpectrum {
  std::vector<double> power;  // index k = bin, 1..N/2−1 used
  bool available = false;
  bool silent = true;
  double binHz = 0;
};

PriorSpectrum tgPriorSpectrum(int n, double binHz);

// Acoustic cues of one frame from its power spectrum P (N/2 + 1 entries, any
// scale) and its waveform level (dBFS; −∞ allowed; empty = unavailable).
// Updates `prior` to this frame. The record has the measured form without
// `power` and `binHz`.
vibe::AudioFeatures tgAcousticFrame(std::span<const double> power, double binHz, std::optional<double> level,
                                    PriorSpectrum& prior);

// Frame accumulators of one scan. Per-second arrays are indexed by second s;
// pitch-class arrays by 12·s + pc; `spec` by s·KB + k.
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

// Scratch of tgPeaksOfPower: candidate bins, and the powers and decibels
// of each candidate and its two neighbours.
struct PeakScratch {
  std::vector<std::uint32_t> bin;
  std::vector<double> p;
  std::vector<float> db;
};

// core::pickPeaks of the decibels tgDecibels gives power·scale, worked out
// from the powers: the decibels never decrease as the power grows (NaN
// gives what 0 gives), so the loudest bin and the noise floor's median are
// found on powers, and only bins that can be peaks get a logarithm.
std::vector<core::Peak> tgPeaksOfPower(std::span<const double> power, double scale, double binHz, int maxPeaks,
                                       PeakScratch& scratch);

// Scratch of tgSecond: the second's mean powers (N/2 entries, which stay 0
// from KB up) and the peak picker's.
struct SecondScratch {
  std::vector<double> power;
  PeakScratch peaks;
};

// Fills second s of `out` from `A`.
void tgSecond(std::size_t s, const FrameAccumulators& A, SecondRecord& out, SecondScratch& scratch, double binHz,
              double a4);

// 10·log10(p·scale) into db[k], or −300 where p·scale ≤ 1e−30, for k < n.
// Our own logarithm, so native and WebAssembly builds agree to the bit.
void tgDecibels(const double* p, double scale, float* db, std::size_t n);

// The per-frame work of the scan, owning every table and scratch array so
// a frame allocates nothing but the peak lists of the consonance measures.
class FrameAnalysis {
 public:
  // x: the mono mix (L samples); loud: per-second loudness (T entries).
  FrameAnalysis(std::span<const float> x, double rate, double a4, const ScanConstants& k, std::size_t T,
                std::span<const float> loud);
  // A mix of L samples seen through a moving window (setWindow) rather
  // than whole; the spectra of specRows seconds are held at once.
  FrameAnalysis(std::size_t L, double rate, double a4, const ScanConstants& k, std::size_t T,
                std::span<const float> loud, std::size_t specRows);

  // The mix's samples [base, base + size) are at x; every frame analysed
  // until the next call must lie inside.
  void setWindow(const float* x, std::size_t base) {
    x_ = x;
    base_ = base;
  }
  // First and one past the last sample of the file that frame f reads.
  std::size_t frameFirst(std::size_t f) const;
  std::size_t frameEnd(std::size_t f) const;

  const FrameSchedule& schedule() const { return sched_; }
  double binHz() const { return binHz_; }
  std::size_t KB() const { return A_.KB; }

  // Analyses frame f; frames may be run in any order but each exactly once.
  void frame(std::size_t f);

  // The second frame f counts towards.
  std::size_t secondOf(std::size_t f) const;

  // Whether a piece may start at frame f: it opens a second and a
  // spectrogram column, so no second or cell holds frames of two pieces.
  bool opensPiece(std::size_t f) const;

  // A second analysis of the frames from `first` on (where opensPiece), to
  // run on another thread beside this one. It adds its seconds and cells
  // straight into this analysis's sums, starts with the spectral-change
  // memory frame first − 1 leaves, and keeps each frame's share of the
  // track's energy until join() adds them in frame order.
  FrameAnalysis piece(std::size_t first);

  // Takes in a piece whose frames all follow this analysis's frames, once
  // both are done; frames analysed after it follow the piece's last. Pieces joined in frame order give, to the bit, what one
  // analysis running every frame gives.
  void join(FrameAnalysis&& later);

  FrameAccumulators& accumulators() { return A_; }
  const FrameAccumulators& accumulators() const { return A_; }
  const std::vector<std::uint8_t>& u8() const { return u8_; }
  std::vector<std::uint8_t>& u8() { return u8_; }
  vibe::TrackAccumulator& energy() { return acc_; }
  std::span<float> scratchDb() { return db_; }
  SecondScratch& secondScratch() { return second_; }

 private:
  // ownSums false: a piece, whose sums go to another analysis.
  FrameAnalysis(const float* x, std::size_t base, std::size_t L, double rate, double a4, const ScanConstants& k,
                std::size_t T, std::span<const float> loud, bool ownSums, std::size_t specRows);

  // Mean square of a frame's samples and the level its cues are given.
  struct FrameLevel {
    double meanSquare;
    std::optional<double> level;
  };
  // Steps 1–2 of a frame: its power spectrum into P_.
  FrameLevel powerSpectrum(std::size_t f);

  // A frame's share of the track's energy, held by a piece until join().
  struct EnergyShare {
    vibe::AudioFeatures cues;
    double seconds;
  };

  const float* x_;     // sample base_ of the mix
  std::size_t base_;
  std::size_t L_;
  double rate_, a4_;
  ScanConstants k_;
  int n_;
  int rows_;
  std::size_t T_;
  double binHz_, sc_;
  FrameSchedule sched_;
  RealFft fft_;
  std::vector<double> window_;
  RowMap rowMap_;
  std::vector<double> fr_, P_;
  std::vector<float> db_;
  PriorSpectrum prior_;
  // Spectrogram rows: the wide ones in order, their largest powers and
  // decibels; the bins narrow rows interpolate between and their decibels.
  std::vector<std::int32_t> rowWide_;
  std::vector<double> rowP_;
  std::vector<float> rowDb_;
  std::size_t narrowLo_ = 0;
  std::vector<float> narrowDb_;
  PeakScratch peakScratch_;
  SecondScratch second_;
  FrameAccumulators A_;
  std::vector<std::uint8_t> u8_;
  vibe::TrackAccumulator acc_;
  // A piece: its sums go into `into_`'s, its energy shares wait in held_.
  FrameAnalysis* into_ = nullptr;
  std::vector<EnergyShare> held_;
};

}  // namespace ondaleum::track
