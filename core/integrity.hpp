#pragma once
// A quick check of a decoded recording for clipped (flat-topped) peaks, no
// headroom, DC offset and opposing stereo channels.

#include <cstddef>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ondaleum::core {

enum class Level { Clean, MinorIssues, Distorted };
enum class Severity { High, Low, Info };

// "Clean", "Minor issues", "Distorted".
std::string_view levelText(Level level);
// "high", "low", "info".
std::string_view severityText(Severity sev);

struct Flag {
  Severity sev;
  std::string text;
};

struct Integrity {
  Level level = Level::Clean;
  std::vector<Flag> flags;
  double peakDb = -180;  // sample peak, dBFS
  double corr = 1;       // correlation of the first two channels; 1 for mono
  // What the flags were made from, for callers that mark clipping.
  std::size_t clipped = 0;     // samples in flat runs of 3 or more
  std::size_t longestRun = 0;  // longest such run
};

// What the samples were before they became floats. An integer format puts
// the crest of a slow wave on a few equal samples, one step below where the
// wave peaks; that is no clipping, and decoders disagree by up to a step
// about where full scale lies (+32767 read as 1 or as 32767/32768).
struct SampleGrid {
  double step = 0;  // one step of the source's integer format (2^-15 for 16-bit); 0 for float or unknown
  double rate = 0;  // Hz, of the samples
};

// Called once per maximal flat-topped run of at least 3 samples, channel by
// channel, in sample order: (channel index, first sample, length).
using RunCallback = std::function<void(std::size_t channel, std::size_t start, std::size_t length)>;

// Channels of full-scale ±1 float samples, normally of equal length.
// A sample is "at the peak" when |x| ≥ peak − tol and the peak exceeds
// 0.05; runs of 3 or more such samples count as clipped. For float sources
// tol is 1e-6. For integer sources (grid.step > 0) tol is 1.5 steps, and
// when the peak stays more than 1.5 steps below full scale a run counts only
// when it is longer than the crest of a 10 Hz wave at the peak's level could
// be once quantised (crestLimit). The result is the same with or without
// onRun; runs are found in a second pass, only over channels that clipped,
// so the main pass stays a tight loop.
Integrity integrityOf(std::span<const std::span<const float>> channels, const RunCallback& onRun = {},
                      SampleGrid grid = {});

// The longest run of equal-looking samples (within tol + one step) at the
// crest of a wave of the slowest frequency worth hearing (10 Hz) with
// amplitude `peak`, on `grid`: n samples either side of the crest where
// peak · (1 − cos(ω n)) ≤ tol + step, ω = 2π · 10 / rate.
double crestLimit(double peak, SampleGrid grid);

namespace detail {
class FirstPass;
class Correlation;
struct RunSearch;
struct RunGatherer;
}  // namespace detail

// The same check a stretch at a time, so that a caller with a time budget
// can take it in slices, or a caller that never holds the whole recording
// can hand it over as it reads it, twice.
class IntegrityScanner {
 public:
  // Channels held whole: their storage must outlive the scanner and stay
  // unchanged until finish().
  explicit IntegrityScanner(std::span<const std::span<const float>> channels, SampleGrid grid = {});
  // `channels` channels of one length, learnt at the end of the first
  // reading: their samples come through feed(), then findRuns().
  IntegrityScanner(std::size_t channels, SampleGrid grid);
  ~IntegrityScanner();
  IntegrityScanner(const IntegrityScanner&) = delete;
  IntegrityScanner& operator=(const IntegrityScanner&) = delete;

  // The whole-file figures are summed a stretch at a time.
  static constexpr std::size_t kStretch = 16 * 1024;
  // The run search resumes at any multiple of this.
  static constexpr std::size_t kRunBlock = 1024;

  using RunAll = std::function<void(std::span<const std::function<void()>>)>;

  // Reads the samples below upTo, in whole stretches (the rest waits for a
  // later call); done() tells how far it got, length() where it ends.
  void advance(std::size_t upTo);
  std::size_t done() const;
  std::size_t length() const;
  // Reads what is left with the channels' passes run as separate tasks,
  // handed to runAll together (which runs each once, on any threads, and
  // returns when all are done); the record is the same to the bit.
  void readAllInTasks(const RunAll& runAll);
  // Reads what is left and gives the record, exactly as integrityOf().
  Integrity finish(const RunCallback& onRun = {});

  // First reading: samples [done(), done() + n) of every channel, n a
  // multiple of kStretch except in the last call, whose end is the
  // channels' length. The channels' passes run as tasks through runAll if
  // given; the sums are the same either way.
  void feed(std::span<const std::span<const float>> block, bool last, const RunAll& runAll = {});
  // Second reading, after the first: samples [at, at + n) of every channel,
  // `at` a multiple of kRunBlock and n too unless the block ends the
  // channels. Each flat run goes to onRun once it has ended; runs of one
  // channel come in sample order, channels interleave.
  void findRuns(std::span<const std::span<const float>> block, std::size_t at, const RunCallback& onRun);
  // First reading, before the first feed(): also gather, channel by
  // channel, every stretch of 3 or more samples at or above the channel's
  // peak so far less the tolerance (a threshold never above the final
  // one), with its samples, up to about `bytes` in all. Every flat
  // run lies inside one, so when they all fit, resolveRuns() finds the
  // runs without a second reading.
  void gatherRuns(std::size_t bytes);
  // After the first reading: whether everything gathered fitted.
  bool runsGathered() const;
  // The runs findRuns() would find over the whole recording, from what was
  // gathered (runsGathered() must hold), in the same order per channel.
  void resolveRuns(const RunCallback& onRun);
  // After the first reading: the first sample, a multiple of kRunBlock at
  // or after `at` (itself one), of a block where some channel reaches the
  // clipping threshold; length() when there is none. findRuns() finds
  // nothing in the blocks before it (it only ends the runs open there), so
  // a caller may leave those out as long as it hands over the block just
  // before it.
  std::size_t nextRunBlock(std::size_t at);
  // The record, once findRuns() has reached the end of every channel.
  Integrity record();

 private:
  void start(const std::vector<std::size_t>& lengths);
  // The threshold and shortest run, from the first reading's peak.
  void prepareRuns();
  // How far below the peak a sample still counts as at the peak.
  double tolerance() const;

  std::vector<std::span<const float>> channels_;
  SampleGrid grid_;
  std::vector<std::size_t> lengths_;
  std::vector<std::vector<float>> blockMax_;  // per channel, the largest |x| of every block
  std::vector<detail::FirstPass> first_;
  std::unique_ptr<detail::Correlation> corr_;
  std::vector<detail::RunSearch> search_;
  std::vector<detail::RunGatherer> gather_;
  std::size_t longest_ = 0;
  std::size_t pairLength_ = 0;
  std::size_t done_ = 0;
  bool ruled_ = false;
  bool flatRuns_ = false;
  double peak_ = 0, thresh_ = 0;
  std::size_t minRun_ = 3;
};

}  // namespace ondaleum::core
