#pragma once
// The whole-track scan: one pass over a decoded file that checks integrity
// and finds every clipped run, mixes to mono, draws the outline, measures
// loudness per second, analyses the spectral frames, condenses them into one
// record per second, cuts the track into sections and sums up its energy.
//
// The scan is a resumable object. advance() runs to the next place where it
// may pause and says where it is. Whoever drives it decides, from its own
// clock, whether to pause there and whether to report progress: the page's
// one scan driver does, on a worker and on the page thread alike, so both
// give the same result.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/integrity.hpp"
#include "track/clip_runs.hpp"
#include "track/frames.hpp"
#include "track/sections.hpp"
#include "track/spectrum_spill.hpp"
#include "vibe/interpret.hpp"

namespace ondaleum::track {

struct ScanRequest {
  int id = 0;
  double rate = 0;   // Hz, of the channels
  double a4 = 440;   // Hz, reference pitch for pitch classes
  bool lossless = false;
  // One step of the source's integer samples, 0 for float or unknown: the
  // clip check tells a quantised crest from a clipped top by it.
  double step = 0;
  ScanConstants k = kScan;
  // A streaming scan of known length: memory for the stretches near the
  // peak that spare the second reading (see knownLength()).
  std::size_t gatherBytes = std::size_t{8} << 20;
};

enum class Stage { Mix, Frames, Summary };

// "mix", "frames", "summary".
const char* stageText(Stage stage);

// A clipped passage: runs less than 0.5 s apart, across channels.
struct ClipRange {
  double start = 0;  // s
  double end = 0;    // s
  std::size_t runs = 0;
  std::size_t longest = 0;  // samples
};

struct Section {
  int start = 0;       // whole second
  double end = 0;      // whole second, or the duration for the last section
  double harmony = 0;  // NaN when the section has no scored frame
  std::vector<int> pcs;  // up to four pitch classes, strongest first
  std::vector<float> pf;  // frequency of each listed class, 0 = none found
  std::vector<float> f, a;  // up to 12 strongest peaks of the mean spectrum, by frequency
};

// The record of one finished scan. Array layouts: env.lo/hi per outline
// bin; clips.at/len/ch per run in the order found (channel by channel, in
// sample order); spec.u8[row·cols + col], row 0 at fmax.
struct TrackResult {
  double rate = 0;
  int hop = 0;
  int N = 0;
  std::size_t frames = 0;
  double duration = 0;  // s, exact
  std::size_t T = 1;    // whole seconds, max(1, ceil(L/rate))
  double a4 = 440;
  bool lossless = false;
  std::size_t channels = 0;
  double monoLoss = 1;  // mono power / mean channel power
  core::Integrity integ;
  vibe::TrackSummary insight;
  struct {
    std::vector<float> lo, hi;
  } env;
  struct {
    std::vector<double> at;  // s
    std::vector<std::uint32_t> len;  // samples
    std::vector<std::uint8_t> ch;
    bool truncated = false;
    std::vector<ClipRange> ranges;
  } clips;
  SecondRecord sec{1};
  FrameProfile profile;  // frame by frame, for lining two recordings up
  std::vector<Section> sections;
  struct {
    int rows = 0;
    std::size_t cols = 0, fpc = 1;
    double fmin = 0, fmax = 0;
    std::vector<std::uint8_t> u8;
    int hiU8 = 128;
    double span = 0;  // s covered by the columns
  } spec;
  double ms = 0;
};

// A place where the scan may pause. A forced point always pauses; a quiet
// one (before the integrity record is out) never reports progress.
struct ScanPoint {
  bool forced = false;
  Stage stage = Stage::Mix;
  double frac = 0;
  bool quiet = false;
};

class Scan {
 public:
  // chans: the channels, all of one length; the scan overwrites channel 0
  // with the mono mix, so it must be a copy the caller can give up.
  Scan(const ScanRequest& req, std::vector<std::span<float>> chans);

  // A recording that is read twice rather than held (see StreamScan): its
  // `channels` channels come first through measure(), then through
  // scanWindow(), and the result is the one the scan of the whole
  // recording gives, to the bit.
  // `window`: the longest window scanWindow() will be given, in samples.
  Scan(const ScanRequest& req, std::size_t channels, std::size_t window);

  Scan(const Scan&) = delete;
  Scan& operator=(const Scan&) = delete;

  // Runs to the next point; empty once the scan is finished and the result
  // is complete. After the first call integrity() is ready.
  std::optional<ScanPoint> advance();

  // True once, right after the advance() that made integrity() ready.
  bool takeIntegrity() {
    const bool ready = integrityNew_;
    integrityNew_ = false;
    return ready;
  }

  // Runs every task once, on whatever threads it likes, and returns when
  // all have finished.
  using RunAll = std::function<void(std::span<const std::function<void()>> tasks)>;

  // For a caller with threads to spare, before the first advance() or right
  // after advance() has returned a forced point: does the stage ahead (the
  // integrity pass, the mix and loudness, the frames, or the per-second
  // records) in up to `parts` pieces, handed to runAll together. The result
  // is the one advance() gives, to the bit. A stage that does not split is
  // left to advance().
  void runStageInPieces(std::size_t parts, const RunAll& runAll);

  // First reading: the next samples of every channel, a multiple of
  // core::IntegrityScanner::kStretch until the last block, after which the
  // recording's length is known.
  void measure(std::span<const std::span<const float>> block, bool last, std::size_t parts, const RunAll& runAll);

  // Second reading: `window` holds samples [base, base + n) of every
  // channel, n > 0, beginning no later than keepFrom() and ending no
  // earlier than the window before. Every stage goes as far as these
  // samples allow (the mix is written into channel 0).
  void scanWindow(std::span<const std::span<float>> window, std::size_t base, std::size_t parts,
                  const RunAll& runAll);

  // A recording whose length is known before it is read: the stages then
  // go along with the first reading (each window's samples go through
  // measure() before scanWindow() mixes them), all but the run search,
  // which needs the first reading's peak and waits for the second
  // (runWindow). Before the first measure().
  void knownLength(std::size_t L);
  // Second reading of a recording of known length: samples [base, base + n)
  // for the run search alone. `base` is where the last window ended, or a
  // later multiple of core::IntegrityScanner::kRunBlock no earlier than
  // the block before nextRunSample() of that end.
  void runWindow(std::span<const std::span<float>> window, std::size_t base);
  // The first sample from `at` (a multiple of kRunBlock) on where a flat
  // run may lie; length() when none does.
  std::size_t nextRunSample(std::size_t at);
  // Whether the run search has read every sample it needs.
  bool runsFound() const { return runsDone_ >= L_; }
  // The first sample a later window must still hold.
  std::size_t keepFrom() const;
  // The same for every channel but the first (which holds the mix, read
  // after the others are done with).
  std::size_t keepOthersFrom() const;
  // Once the window reaching the end has been scanned: sections, the
  // spectrogram's scale and the summary.
  void finishWindows();
  // Where finished seconds' spectra wait for the sections (in memory unless
  // given, before the first reading ends).
  void setSpill(std::unique_ptr<SpectrumSpill> spill) { spill_ = std::move(spill); }
  std::size_t length() const { return L_; }
  // Bins of a second's spectrum, once the first reading has ended.
  std::size_t spectrumBins() const { return frames_ ? frames_->KB() : 0; }

  // Set when the request cannot be scanned; the scan then finishes at once.
  const std::string& error() const { return error_; }
  bool finished() const { return phase_ == Phase::Finished; }
  const core::Integrity& integrity() const { return result_.integ; }
  TrackResult& result() { return result_; }
  const TrackResult& result() const { return result_; }
  int id() const { return req_.id; }
  // The frame accumulators and per-second loudness behind the result, once
  // the frames have been analysed (for diagnostics and tests).
  const FrameAccumulators* accumulators() const { return frames_ ? &frames_->accumulators() : nullptr; }
  std::span<const float> loudness() const { return loud_; }

 private:
  // Complete: the result is whole, and the next advance() hands it over.
  // Windows: a streaming scan between its two readings' windows.
  enum class Phase { Start, Mix, Loudness, FramesStart, Frames, SummaryStart, Seconds, Finish, Complete, Finished, Windows };

  void setLength(std::size_t L);
  void startWindows(std::size_t L);
  void runsTo(std::size_t end);
  void startIntegrity();
  void framesInRange(std::size_t from, std::size_t to, std::size_t parts, const RunAll& runAll);
  // Section sums need every second's spectrum once more at the end.
  const float* settledSpectrum(std::size_t s, std::vector<float>& buf);
  void retireSecond(std::size_t s);
  void integrityPass();
  struct BinPower {
    double mix = 0, channels = 0;  // Σ mix², Σ over channels of sample²
  };
  void mixBin(std::size_t b);
  BinPower mixSamples(std::size_t b, std::size_t i0, std::size_t i1);
  std::size_t binStart(std::size_t b) const;
  std::size_t secondStart(std::size_t s) const;
  void mixInPieces(std::size_t parts, const RunAll& runAll);
  void framesInPieces(std::size_t parts, const RunAll& runAll);
  void secondsInPieces(std::size_t parts, const RunAll& runAll);
  void loudness(std::size_t s);
  std::size_t secondEnd(std::size_t s) const;
  void finish();

  ScanRequest req_;
  std::vector<std::span<float>> chans_;  // samples base_ .. of each channel
  std::size_t base_ = 0;
  bool streaming_ = false;
  std::size_t window_ = 0;
  std::size_t runsDone_ = 0;  // the run search has read up to here
  bool measured_ = false;     // streaming: the first reading is over
  bool runsLater_ = false;    // streaming: the run search waits for the second reading
  std::size_t framesDone_ = 0, secondsDone_ = 0;
  std::unique_ptr<ClipRuns> clipRuns_;
  std::unique_ptr<SpectrumSpill> spill_;
  std::string error_;
  std::size_t L_ = 0;
  std::size_t C_ = 0;
  Phase phase_ = Phase::Start;
  std::size_t i_ = 0;           // bin, second or frame of the current phase
  std::size_t filledBins_ = 0;  // outline bins up to here hold values
  std::size_t loudDone_ = 0;    // seconds whose loudness is known
  double pm_ = 0, pc_ = 0;      // Σ mix², Σ over channels of sample²
  std::vector<float> loud_;
  std::optional<core::IntegrityScanner> integ_;
  std::optional<FrameAnalysis> frames_;
  std::vector<FrameAnalysis> pieces_;  // of frames_, kept between windows
  TrackResult result_;
  bool integrityNew_ = false;
};

}  // namespace ondaleum::track
