#pragma once
// The spectral half of the whole-track scan: which frames a file gets and
// what each 8192-point frame contributes. A frame centred at c reads
// samples round(c − N/2) .. + N − 1 of the mono mix (zeros outside the
// file), Blackman-windowed; its power spectrum |X_k|² gives the acoustic
// cues (frame_features), adds |X_k/N|² into its second's sums
// (second_record), and puts its loudest decibels into its spectrogram
// column (row_map: the loudest frame of a column wins each cell, at
// (dB + 120)·2.125 as a byte). A frame whose mean square reaches 1e−5
// (−50 dBFS) is scored: its peaks (peaks) give roughness R, the harmony
// score from R, the weighted Tenney height and the harmonic energy ratio,
// and each peak's a² goes to the chroma of its pitch class.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "core/interval.hpp"
#include "track/decibels.hpp"
#include "track/fft.hpp"
#include "track/frame_features.hpp"
#include "track/peaks.hpp"
#include "track/pitch_classes.hpp"
#include "track/row_map.hpp"
#include "track/second_record.hpp"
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

inline constexpr ScanConstants kScan{8192, 256, 40, 9000, 4096};

// Longest file that is scanned, seconds.
inline constexpr double kLongestTrack = 600;

// Clipped runs kept individually for the timeline ticks.
inline constexpr std::size_t MAXRUN = 20000;

// Which frames a file of L samples gets: hop 512 doubling while it stays
// below 4096 and 2·hop ≤ L/2400; one frame when L ≤ N, else ceil(L/hop);
// `fpc` frames pooled per spectrogram column, `cols` columns (≤ 8192).
struct FrameSchedule {
  int hop;
  std::size_t frames;
  std::size_t fpc;
  std::size_t cols;
};

FrameSchedule frameSchedule(std::size_t length, int n);

// Centre of frame f in samples: hop·f + hop/2, or L/2 for a one-frame file.
double frameCentre(const FrameSchedule& sched, std::size_t f, std::size_t length, int n);

// Energy-accounting duration of frame f, seconds.
double frameSeconds(const FrameSchedule& sched, std::size_t f, std::size_t length, double rate);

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
  // The same from a piece this analysis has joined before, kept for the
  // next window: a new one would set up its transform and tables again.
  void reusePiece(FrameAnalysis& p, std::size_t first);

  // Takes in a piece whose frames all follow this analysis's frames, once
  // both are done; frames analysed after it follow the piece's last. Pieces joined in frame order give, to the bit, what one
  // analysis running every frame gives. The piece may be reused after.
  void join(FrameAnalysis& later);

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
  std::vector<std::size_t> pcs_;  // pitch class of each of a frame's peaks
  SecondScratch second_;
  FrameAccumulators A_;
  std::vector<std::uint8_t> u8_;
  vibe::TrackAccumulator acc_;
  // A piece: its sums go into `into_`'s, its energy shares wait in held_.
  FrameAnalysis* into_ = nullptr;
  std::vector<EnergyShare> held_;
};

}  // namespace ondaleum::track
