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

// Called once per maximal flat-topped run of at least 3 samples, channel by
// channel, in sample order: (channel index, first sample, length).
using RunCallback = std::function<void(std::size_t channel, std::size_t start, std::size_t length)>;

// Channels of full-scale ±1 float samples, normally of equal length.
// A sample is "at the peak" when |x| ≥ peak − 1e-6 and the peak exceeds
// 0.05; runs of 3 or more such samples count as clipped. The result is the
// same with or without onRun; runs are found in a second pass, only over
// channels that clipped, so the main pass stays a tight loop.
Integrity integrityOf(std::span<const std::span<const float>> channels, const RunCallback& onRun = {});

namespace detail {
class FirstPass;
class Correlation;
}  // namespace detail

// The same check a stretch at a time, so that a caller with a time budget
// can take it in slices. The channels' storage must outlive the scanner and
// stay unchanged until finish().
class IntegrityScanner {
 public:
  explicit IntegrityScanner(std::span<const std::span<const float>> channels);
  ~IntegrityScanner();
  IntegrityScanner(const IntegrityScanner&) = delete;
  IntegrityScanner& operator=(const IntegrityScanner&) = delete;

  // Reads the samples below upTo, in whole stretches (the rest waits for a
  // later call); done() tells how far it got, length() where it ends.
  void advance(std::size_t upTo);
  std::size_t done() const;
  std::size_t length() const;
  // Reads what is left with the channels' passes run as separate tasks,
  // handed to runAll together (which runs each once, on any threads, and
  // returns when all are done); the record is the same to the bit.
  void readAllInTasks(const std::function<void(std::span<const std::function<void()>>)>& runAll);
  // Reads what is left and gives the record, exactly as integrityOf().
  Integrity finish(const RunCallback& onRun = {});

 private:
  std::vector<std::span<const float>> channels_;
  std::vector<std::size_t> firstBlock_;  // where channel c's block maxima start
  std::vector<float> blockMax_;
  std::vector<detail::FirstPass> first_;
  std::unique_ptr<detail::Correlation> corr_;
  std::size_t longest_ = 0;
  std::size_t pairLength_ = 0;
  std::size_t done_ = 0;
};

}  // namespace ondaleum::core
