#include "core/integrity.hpp"
#include "core/simd.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>
#include <string>

#include "core/format.hpp"

namespace ondaleum::core {

namespace {

// Files are long and clipping is rare, so the first pass also keeps the
// largest |x| of every block: the run search then only reads blocks that
// reach the threshold, and a block that does not simply ends any open run.
constexpr std::size_t kBlock = 1024;

using simd::v2d;
using simd::v4f;

struct ChannelPass {
  double sum = 0;
  float peak = 0;
  std::size_t clipped = 0;
  std::size_t longest = 0;
};

// kept < |v| ? |v| : kept, so a NaN never wins.
inline v4f larger(v4f kept, v4f v) { return simd::max4f(kept, simd::abs4f(v)); }

}  // namespace

namespace detail {

// Peak of |x| (NaN never wins), the largest |x| of every block, and the
// plain sum for the DC estimate (four running sums, so the loop is not
// bound by one addition's latency), taken a stretch of whole blocks at a
// time so that all channels can go through the file together.
class FirstPass {
 public:
  FirstPass(std::size_t length, std::vector<float>& blockMax) : n_(length), bm_(&blockMax) {}

  void setLength(std::size_t length) { n_ = length; }

  // Samples [b0, b1) of the channel, from `src` (sample b0); b0 a multiple
  // of kBlock.
  void run(const float* src, std::size_t b0, std::size_t b1) {
    b1 = std::min(b1, n_);
    if (b0 >= b1) return;
    if (bm_->size() < (b1 + kBlock - 1) / kBlock) bm_->resize((b1 + kBlock - 1) / kBlock);
    float* bmOut = bm_->data() + b0 / kBlock;
    // From here on indices count from src; b0 is a whole number of blocks,
    // so the blocks fall where they would in the whole channel.
    const float* d = src;
    b1 -= b0;
    b0 = 0;
    // Locals, so the sums stay in registers through the loop.
    v2d s0 = s0_, s1 = s1_, s2 = s2_, s3 = s3_;
    double tail = tail_;
    float peak = peak_;
    // Eight samples a step, in two maxima and four sums, so no chain of
    // dependent operations sets the pace.
    for (; b0 < b1; b0 += kBlock) {
      const std::size_t e = std::min(b1, b0 + kBlock);
      v4f m0 = {0, 0, 0, 0}, m1 = m0;
      std::size_t i = b0;
      for (; i + 7 < e; i += 8) {
        v4f v0, v1;
        std::memcpy(&v0, d + i, sizeof v0);
        std::memcpy(&v1, d + i + 4, sizeof v1);
        m0 = larger(m0, v0);
        m1 = larger(m1, v1);
        // Widened from memory: the form both compilers turn into one conversion.
        s0 += v2d{d[i], d[i + 1]};
        s1 += v2d{d[i + 2], d[i + 3]};
        s2 += v2d{d[i + 4], d[i + 5]};
        s3 += v2d{d[i + 6], d[i + 7]};
      }
      m0 = larger(m0, m1);
      float bm = std::max(std::max(m0[0], m0[1]), std::max(m0[2], m0[3]));
      for (; i < e; ++i) {
        bm = std::max(bm, std::fabs(d[i]));
        tail += d[i];
      }
      *bmOut++ = bm;
      peak = std::max(peak, bm);
    }
    s0_ = s0;
    s1_ = s1;
    s2_ = s2;
    s3_ = s3;
    tail_ = tail;
    peak_ = peak;
  }

  float peak() const { return peak_; }

  ChannelPass result() const {
    ChannelPass out;
    const v2d a = s0_ + s2_, b = s1_ + s3_;
    out.sum = ((a[0] + b[0]) + (a[1] + b[1])) + tail_;
    out.peak = peak_;
    return out;
  }

 private:
  std::size_t n_;
  std::vector<float>* bm_;
  v2d s0_ = {0, 0}, s1_ = {0, 0}, s2_ = {0, 0}, s3_ = {0, 0};
  double tail_ = 0;
  float peak_ = 0;
};

// Σ l·r, Σ l², Σ r² over every fourth sample, sixteen samples a step in two
// pairs of lanes (i, i + 4) and (i + 8, i + 12), so the loop does not wait
// on its additions.
class Correlation {
 public:
  // Samples [i, e) of the two channels, from l and r (sample i); i a
  // multiple of 16, and e too unless it ends the file.
  void run(const float* l, const float* r, std::size_t i, std::size_t e) {
    // Indices count from l and r; i's lanes stay where they were.
    e -= i;
    i = 0;
    v2d lr0 = lr0_, ll0 = ll0_, rr0 = rr0_, lr1 = lr1_, ll1 = ll1_, rr1 = rr1_;
    for (; i + 12 < e; i += 16) {
      const v2d a0 = {l[i], l[i + 4]}, b0 = {r[i], r[i + 4]};
      const v2d a1 = {l[i + 8], l[i + 12]}, b1 = {r[i + 8], r[i + 12]};
      lr0 += a0 * b0;
      ll0 += a0 * a0;
      rr0 += b0 * b0;
      lr1 += a1 * b1;
      ll1 += a1 * a1;
      rr1 += b1 * b1;
    }
    for (; i < e; i += 4) {
      const double a = l[i];
      const double b = r[i];
      tail_[0] += a * b;
      tail_[1] += a * a;
      tail_[2] += b * b;
    }
    lr0_ = lr0;
    ll0_ = ll0;
    rr0_ = rr0;
    lr1_ = lr1;
    ll1_ = ll1;
    rr1_ = rr1;
  }

  // 1 when either channel is silent.
  double value() const {
    const v2d lr = lr0_ + lr1_, ll = ll0_ + ll1_, rr = rr0_ + rr1_;
    const double slr = lr[0] + lr[1] + tail_[0];
    const double sll = ll[0] + ll[1] + tail_[1];
    const double srr = rr[0] + rr[1] + tail_[2];
    return (sll == 0 || srr == 0) ? 1 : slr / std::sqrt(sll * srr);
  }

 private:
  v2d lr0_ = {0, 0}, ll0_ = {0, 0}, rr0_ = {0, 0}, lr1_ = {0, 0}, ll1_ = {0, 0}, rr1_ = {0, 0};
  double tail_[3] = {0, 0, 0};
};

}  // namespace detail

namespace {

// Channels go through the file together in stretches this long, so the
// correlation reads samples the first pass has just brought into cache.
constexpr std::size_t kStretch = IntegrityScanner::kStretch;
static_assert(kStretch % kBlock == 0);

}  // namespace

namespace detail {

// The search for maximal runs of minRun or more samples with |x| ≥ thresh
// in one channel, resumable at any whole block; a run is reported (with
// its first sample and length) when it ends. The channel's block maxima
// let it skip blocks that never reach the threshold.
struct RunSearch {
  std::size_t start = 0, run = 0;
  std::size_t clipped = 0, longest = 0;

  // Samples [b0, b1) from d (sample b0); b0 a multiple of kBlock, and b1
  // too unless it ends the channel.
  template <typename F>
  void feed(const float* d, std::size_t b0, std::size_t b1, const float* blockMax, double thresh, std::size_t minRun,
            F&& onRun) {
    for (std::size_t blk = b0 / kBlock; b0 < b1; b0 += kBlock, ++blk, d += kBlock) {
      const std::size_t n = std::min(b1 - b0, kBlock);
      if (!(static_cast<double>(blockMax[blk]) >= thresh)) {
        end(minRun, onRun);
        continue;
      }
      for (std::size_t i = 0; i < n; ++i) {
        if (std::fabs(static_cast<double>(d[i])) >= thresh) {
          if (run == 0) start = b0 + i;
          ++run;
        } else {
          end(minRun, onRun);
        }
      }
    }
  }

  template <typename F>
  void end(std::size_t minRun, F&& onRun) {
    if (run >= minRun) {
      clipped += run;
      longest = std::max(longest, run);
      onRun(start, run);
    }
    run = 0;
  }
};

// The stretches of one channel whose samples all reach a threshold that
// rises with the channel's peak so far (never above the final threshold,
// so every flat run lies inside one), kept with their samples while they
// fit in the budget; a stretch too short to hold a run of 3 is dropped.
struct RunGatherer {
  struct Stretch {
    std::size_t start = 0, length = 0;
    std::size_t at = 0;  // its first sample in `samples`
  };
  std::vector<Stretch> found;
  std::vector<float> samples;
  std::size_t budget = 0;  // samples at most, a stretch's place counted as 6
  bool overflow = false;
  std::size_t start = 0, run = 0;

  // Samples [b0, b1) from d (sample b0), b0 a multiple of kBlock.
  void feed(const float* d, std::size_t b0, std::size_t b1, const float* blockMax, double thresh) {
    if (overflow) return;
    // |x| ≥ thresh for a float x exactly when |x| ≥ the least float not below thresh.
    float t = static_cast<float>(thresh);
    if (static_cast<double>(t) < thresh) t = std::nextafter(t, std::numeric_limits<float>::infinity());
    const v4f tv = {t, t, t, t};
    for (std::size_t blk = b0 / kBlock; b0 < b1; b0 += kBlock, ++blk, d += kBlock) {
      const std::size_t n = std::min(b1 - b0, kBlock);
      if (!(blockMax[blk] >= t)) {
        if (run > 0) end();
        continue;
      }
      std::size_t i = 0;
      // Eight samples a step while none reaches the threshold.
      for (; i + 8 <= n; i += 8) {
        const simd::v4i hit = (simd::abs4f(simd::load4f(d + i)) >= tv) | (simd::abs4f(simd::load4f(d + i + 4)) >= tv);
        if ((hit[0] | hit[1] | hit[2] | hit[3]) == 0) {
          if (run > 0) end();
          continue;
        }
        for (std::size_t j = i; j < i + 8; ++j) take(d[j], b0 + j, t);
      }
      for (; i < n; ++i) take(d[i], b0 + i, t);
      if (overflow) return;
    }
  }

  void take(float v, std::size_t at, float t) {
    if (std::fabs(v) >= t) {
      if (run == 0) start = at;
      ++run;
      samples.push_back(v);
    } else if (run > 0) {
      end();
    }
  }

  void end() {
    if (run >= 3) {
      found.push_back({start, run, samples.size() - run});
      if (samples.size() + 6 * found.size() > budget) {
        overflow = true;
        found = {};
        samples = {};
      }
    } else {
      samples.resize(samples.size() - run);
    }
    run = 0;
  }
};

}  // namespace detail

namespace {

constexpr double kSlowestHz = 10;

}  // namespace

std::string_view levelText(Level level) {
  switch (level) {
    case Level::Clean:
      return "Clean";
    case Level::MinorIssues:
      return "Minor issues";
    case Level::Distorted:
      return "Distorted";
  }
  return "Clean";
}

std::string_view severityText(Severity sev) {
  switch (sev) {
    case Severity::High:
      return "high";
    case Severity::Low:
      return "low";
    case Severity::Info:
      return "info";
  }
  return "info";
}

double crestLimit(double peak, SampleGrid grid) {
  if (!(grid.step > 0) || !(peak > 0)) return 0;
  const double rate = grid.rate > 0 ? grid.rate : 48000;
  const double omega = 2 * std::numbers::pi * kSlowestHz / rate;
  const double c = 1 - (1.5 * grid.step + grid.step) / peak;
  const double half = (c <= -1 ? std::numbers::pi : std::acos(c)) / omega;
  return 2 * std::floor(half) + 1;
}

IntegrityScanner::IntegrityScanner(std::span<const std::span<const float>> channels, SampleGrid grid)
    : channels_(channels.begin(), channels.end()), grid_(grid) {
  for (const auto& ch : channels_) longest_ = std::max(longest_, ch.size());
  std::vector<std::size_t> lengths;
  for (const auto& ch : channels_) lengths.push_back(ch.size());
  start(lengths);
}

IntegrityScanner::IntegrityScanner(std::size_t channels, SampleGrid grid) : grid_(grid) {
  // The length is learnt at the end; until then no channel ends.
  start(std::vector<std::size_t>(channels, std::numeric_limits<std::size_t>::max()));
}

void IntegrityScanner::start(const std::vector<std::size_t>& lengths) {
  lengths_ = lengths;
  blockMax_.resize(lengths.size());
  first_.reserve(lengths.size());
  for (std::size_t c = 0; c < lengths.size(); ++c) first_.emplace_back(lengths[c], blockMax_[c]);
  search_.resize(lengths.size());
  if (lengths.size() >= 2) {
    pairLength_ = std::min(lengths[0], lengths[1]);
    corr_ = std::make_unique<detail::Correlation>();
  }
}

IntegrityScanner::~IntegrityScanner() = default;

std::size_t IntegrityScanner::done() const { return done_; }

std::size_t IntegrityScanner::length() const { return longest_; }

void IntegrityScanner::advance(std::size_t upTo) {
  // Whole stretches, except the last one of the longest channel.
  const std::size_t end = upTo >= longest_ ? longest_ : upTo - upTo % kStretch;
  while (done_ < end) {
    const std::size_t s0 = done_, s1 = s0 + kStretch;
    for (std::size_t c = 0; c < first_.size(); ++c) {
      if (s0 < lengths_[c]) first_[c].run(channels_[c].data() + s0, s0, s1);
    }
    if (corr_ && s0 < pairLength_) corr_->run(channels_[0].data() + s0, channels_[1].data() + s0, s0, std::min(s1, pairLength_));
    done_ = std::min(s1, longest_);
  }
}

void IntegrityScanner::readAllInTasks(const std::function<void(std::span<const std::function<void()>>)>& runAll) {
  // Each pass keeps its sums between calls, so one call over the rest adds
  // in the order the stretches would.
  const std::size_t from = done_;
  std::vector<std::function<void()>> tasks;
  for (std::size_t c = 0; c < first_.size(); ++c) {
    if (from < lengths_[c]) {
      tasks.emplace_back([this, c, from] { first_[c].run(channels_[c].data() + from, from, longest_); });
    }
  }
  if (corr_ && from < pairLength_) {
    tasks.emplace_back([this, from] { corr_->run(channels_[0].data() + from, channels_[1].data() + from, from, pairLength_); });
  }
  runAll(tasks);
  done_ = longest_;
}

void IntegrityScanner::feed(std::span<const std::span<const float>> block, bool last, const RunAll& runAll) {
  const std::size_t n = block.empty() ? 0 : block[0].size();
  const std::size_t s0 = done_, s1 = done_ + n;
  if (last) {
    // Now the channels' length is known: the last stretch ends there.
    for (std::size_t c = 0; c < first_.size(); ++c) {
      lengths_[c] = s1;
      first_[c].setLength(s1);
    }
    longest_ = s1;
    pairLength_ = corr_ ? s1 : 0;
  }
  std::vector<std::function<void()>> tasks;
  const double tol = tolerance();
  for (std::size_t c = 0; c < first_.size(); ++c) {
    tasks.emplace_back([this, c, s0, s1, last, tol, d = block[c].data()] {
      first_[c].run(d, s0, s1);
      if (c < gather_.size()) {
        gather_[c].feed(d, s0, s1, blockMax_[c].data(), static_cast<double>(first_[c].peak()) - tol);
        if (last) gather_[c].end();
      }
    });
  }
  if (corr_) tasks.emplace_back([this, s0, s1, l = block[0].data(), r = block[1].data()] { corr_->run(l, r, s0, s1); });
  if (runAll) {
    runAll(tasks);
  } else {
    for (const auto& t : tasks) t();
  }
  done_ = s1;
}

double IntegrityScanner::tolerance() const { return grid_.step > 0 ? std::max(1e-6, 1.5 * grid_.step) : 1e-6; }

void IntegrityScanner::gatherRuns(std::size_t bytes) {
  if (done_ > 0) return;
  gather_.resize(first_.size());
  for (detail::RunGatherer& g : gather_) g.budget = bytes / sizeof(float) / gather_.size();
}

bool IntegrityScanner::runsGathered() const {
  if (gather_.size() != first_.size()) return false;
  for (const detail::RunGatherer& g : gather_) {
    if (g.overflow) return false;
  }
  return true;
}

void IntegrityScanner::resolveRuns(const RunCallback& onRun) {
  prepareRuns();
  if (!flatRuns_ || !runsGathered()) return;
  for (std::size_t c = 0; c < gather_.size(); ++c) {
    detail::RunSearch& search = search_[c];
    auto report = [&](std::size_t s, std::size_t len) {
      if (onRun) onRun(c, s, len);
    };
    // Outside the stretches no sample reaches the threshold, so a run
    // ends with its stretch at the latest.
    for (const detail::RunGatherer::Stretch& st : gather_[c].found) {
      const float* x = gather_[c].samples.data() + st.at;
      for (std::size_t i = 0; i < st.length; ++i) {
        if (std::fabs(static_cast<double>(x[i])) >= thresh_) {
          if (search.run == 0) search.start = st.start + i;
          ++search.run;
        } else {
          search.end(minRun_, report);
        }
      }
      search.end(minRun_, report);
    }
  }
}

void IntegrityScanner::prepareRuns() {
  if (ruled_) return;
  ruled_ = true;
  double peak = 0;
  for (const detail::FirstPass& f : first_) peak = std::max(peak, static_cast<double>(f.result().peak));
  peak_ = peak;
  const bool quantised = grid_.step > 0;
  const double tol = tolerance();
  thresh_ = peak - tol;
  flatRuns_ = peak > 0.05;
  // Below full scale a quantised crest is flat by nature: only a run longer
  // than any slow wave's crest is clipping there.
  const bool belowFullScale = quantised && peak < 1 - 1.5 * grid_.step;
  minRun_ = belowFullScale ? std::max<std::size_t>(3, static_cast<std::size_t>(crestLimit(peak, grid_)) + 1) : 3;
}

void IntegrityScanner::findRuns(std::span<const std::span<const float>> block, std::size_t at, const RunCallback& onRun) {
  prepareRuns();
  if (!flatRuns_) return;
  for (std::size_t c = 0; c < block.size(); ++c) {
    const std::size_t end = std::min(lengths_[c], at + block[c].size());
    if (at >= end) continue;
    search_[c].feed(block[c].data(), at, end, blockMax_[c].data(), thresh_, minRun_,
                    [&](std::size_t s, std::size_t len) {
                      if (onRun) onRun(c, s, len);
                    });
    if (end == lengths_[c]) {
      search_[c].end(minRun_, [&](std::size_t s, std::size_t len) {
        if (onRun) onRun(c, s, len);
      });
    }
  }
}

std::size_t IntegrityScanner::nextRunBlock(std::size_t at) {
  prepareRuns();
  if (!flatRuns_) return longest_;
  const std::size_t blocks = (longest_ + kBlock - 1) / kBlock;
  for (std::size_t b = at / kBlock; b < blocks; ++b) {
    for (const std::vector<float>& bm : blockMax_) {
      if (b < bm.size() && static_cast<double>(bm[b]) >= thresh_) return b * kBlock;
    }
  }
  return longest_;
}

Integrity IntegrityScanner::finish(const RunCallback& onRun) {
  advance(longest_);
  // Channel by channel, each in sample order.
  for (std::size_t c = 0; c < channels_.size(); ++c) {
    std::vector<std::span<const float>> only(channels_.size());
    only[c] = channels_[c];
    findRuns(only, 0, onRun);
  }
  return record();
}

Integrity IntegrityScanner::record() {
  prepareRuns();
  Integrity out;
  const double peak = peak_;
  std::size_t total = 0;
  double dc = 0;
  for (std::size_t c = 0; c < first_.size(); ++c) {
    const std::size_t n = lengths_[c];
    total += n;
    const ChannelPass pass = first_[c].result();
    if (n > 0) dc = std::max(dc, std::fabs(pass.sum / static_cast<double>(n)));
    out.clipped += search_[c].clipped;
    out.longestRun = std::max(out.longestRun, search_[c].longest);
  }

  if (corr_) out.corr = corr_->value();
  const double clipRatio = total > 0 ? static_cast<double>(out.clipped) / static_cast<double>(total) : 0;
  out.peakDb = 20 * std::log10(peak > 0 ? peak : 1e-9);

  if (clipRatio > 1e-4 || out.longestRun >= 8) {
    out.flags.push_back({Severity::High, "clipping: " + toFixed(clipRatio * 100, 3) + " % of samples, longest flat run " +
                                             std::to_string(out.longestRun)});
  } else if (out.clipped > 0) {
    out.flags.push_back({Severity::Low, "a few flat-topped runs (longest " + std::to_string(out.longestRun) + ")"});
  }
  if (out.peakDb > -0.1) {
    out.flags.push_back({Severity::Low, "sample peak " + toFixed(out.peakDb, 1) + " dBFS (no headroom)"});
  }
  if (dc > 0.005) {
    out.flags.push_back({Severity::Low, "DC offset " + toFixed(dc * 100, 2) + " % FS"});
  }
  if (out.corr < -0.3) {
    out.flags.push_back({Severity::High, "stereo correlation " + toFixed(out.corr, 2) + " (phase problem)"});
  }

  out.level = Level::Clean;
  for (const Flag& f : out.flags) {
    if (f.sev == Severity::High) {
      out.level = Level::Distorted;
      break;
    }
    out.level = Level::MinorIssues;
  }
  return out;
}

Integrity integrityOf(std::span<const std::span<const float>> channels, const RunCallback& onRun,
                      SampleGrid grid) {
  return IntegrityScanner(channels, grid).finish(onRun);
}

}  // namespace ondaleum::core
