#include "track/scan.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/consonance.hpp"
#include "core/simd.hpp"
#include "core/round.hpp"
#include "track/decibels.hpp"

namespace ondaleum::track {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

using core::roundHalfUp;

bool powerOfTwo(int n) { return n >= 4 && (n & (n - 1)) == 0; }

// Seconds of frames a streaming scan with spare threads splits at once:
// pieces begin seconds, so a few seconds make near-even pieces.
constexpr std::size_t kFrameBatchSeconds = 4;

// Samples per channel the integrity pass reads between two points.
constexpr std::size_t kIntegritySlice = std::size_t{1} << 18;

// Mean power spectrum → decibels with the −300 floor; entries at and above
// `count` keep their −300.
void meanDecibels(const std::vector<double>& sum, double frames, std::span<float> db) {
  for (std::size_t k = 0; k < sum.size(); ++k) {
    const double p = frames > 0 ? sum[k] / frames : 0.0;
    float d = -300.0f;
    if (p > 1e-30) toDecibels(&p, 1.0, &d, 1);
    db[k] = d;
  }
}

// The tasks dealt out over `parts` pieces, run together by runAll.
core::IntegrityScanner::RunAll dealt(std::size_t parts, const Scan::RunAll& runAll) {
  return [parts, &runAll](std::span<const std::function<void()>> tasks) {
    std::vector<std::function<void()>> pieces(std::min(parts, tasks.size()));
    for (std::size_t j = 0; j < pieces.size(); ++j) {
      pieces[j] = [tasks, j, step = pieces.size()] {
        for (std::size_t t = j; t < tasks.size(); t += step) tasks[t]();
      };
    }
    runAll(pieces);
  };
}

}  // namespace

const char* stageText(Stage stage) {
  switch (stage) {
    case Stage::Mix: return "mix";
    case Stage::Frames: return "frames";
    case Stage::Summary: return "summary";
  }
  return "mix";
}

Scan::Scan(const ScanRequest& req, std::vector<std::span<float>> chans) : req_(req), chans_(std::move(chans)) {
  const ScanConstants& k = req_.k;
  if (!(std::isfinite(req_.rate) && req_.rate > 0)) {
    error_ = "invalid sample rate";
  } else if (!powerOfTwo(k.N) || k.rows < 1 || k.envBins < 1 || !(k.fmin > 0) || !(k.fmax > k.fmin) ||
             !std::isfinite(k.fmax) || !(std::isfinite(req_.a4) && req_.a4 > 0)) {
    error_ = "invalid scan parameters";
  } else if (chans_.size() > 255) {
    error_ = "too many channels";
  }
  C_ = chans_.size();
  // Channels should share one length; a shorter one must never be read past
  // its end, so the scan covers the common length.
  std::size_t L = C_ > 0 ? chans_[0].size() : 0;
  for (const auto& c : chans_) L = std::min(L, c.size());
  setLength(error_.empty() ? L : 0);
}

Scan::Scan(const ScanRequest& req, std::size_t channels, std::size_t window)
    : Scan(req, std::vector<std::span<float>>(std::min<std::size_t>(channels, 256))) {
  streaming_ = true;
  window_ = window;
  if (!error_.empty()) return;
  integ_.emplace(C_, core::SampleGrid{req_.lossless ? req_.step : 0, req_.rate});
}

void Scan::measure(std::span<const std::span<const float>> block, bool last, std::size_t parts,
                   const RunAll& runAll) {
  if (!error_.empty() || !streaming_ || measured_) return;
  integ_->feed(block, last, parts > 1 ? dealt(parts, runAll) : core::IntegrityScanner::RunAll{});
  if (!last) return;
  measured_ = true;
  if (phase_ == Phase::Start) {
    startWindows(integ_->length());
  } else if (runsLater_ && integ_->runsGathered() && integ_->length() == L_) {
    // Every run lies in what the first reading gathered: no second reading.
    integ_->resolveRuns([&](std::size_t c, std::size_t s0, std::size_t len) { clipRuns_->add(c, s0, len); });
    runsDone_ = L_;
  }
}

void Scan::knownLength(std::size_t L) {
  if (!error_.empty() || !streaming_ || phase_ != Phase::Start || measured_) return;
  runsLater_ = true;
  // A few MB for the stretches near the peak; a recording with more (much
  // of it clipped, or growing louder all through) is read a second time.
  integ_->gatherRuns(req_.gatherBytes);
  startWindows(L);
}

void Scan::startWindows(std::size_t L) {
  setLength(L);
  TrackResult& r = result_;
  clipRuns_ = std::make_unique<ClipRuns>(C_, req_.rate, r.sec);
  // The seconds a window's frames can reach, those not yet finished before
  // it, and a spare.
  const auto rows = static_cast<std::size_t>(std::ceil(static_cast<double>(window_) / req_.rate)) + 4;
  frames_.emplace(L_, req_.rate, req_.a4, req_.k, r.T, std::span<const float>(loud_), rows);
  if (!spill_) spill_ = std::make_unique<MemorySpill>(frames_->KB());
  r.hop = frames_->schedule().hop;
  r.frames = frames_->schedule().frames;
  phase_ = Phase::Windows;
}

std::size_t Scan::keepOthersFrom() const {
  if (phase_ != Phase::Windows) return 0;
  const auto EB = static_cast<std::size_t>(std::max(1, req_.k.envBins));
  std::size_t keep = runsLater_ ? std::numeric_limits<std::size_t>::max() : runsDone_;
  if (i_ < EB) keep = std::min(keep, binStart(i_));
  return std::max(keep, keepFrom());
}

std::size_t Scan::keepFrom() const {
  if (phase_ != Phase::Windows) return 0;
  const auto EB = static_cast<std::size_t>(std::max(1, req_.k.envBins));
  std::size_t keep = runsLater_ ? std::numeric_limits<std::size_t>::max() : runsDone_;
  if (i_ < EB) keep = std::min(keep, binStart(i_));
  if (loudDone_ < result_.T) keep = std::min(keep, std::min(secondStart(loudDone_), secondEnd(loudDone_)));
  if (framesDone_ < frames_->schedule().frames) keep = std::min(keep, frames_->frameFirst(framesDone_));
  return keep;
}

void Scan::scanWindow(std::span<const std::span<float>> window, std::size_t base, std::size_t parts,
                      const RunAll& runAll) {
  if (phase_ != Phase::Windows) return;
  chans_.assign(window.begin(), window.end());
  base_ = base;
  const std::size_t end = base + (window.empty() ? 0 : window[0].size());
  TrackResult& r = result_;
  const auto EB = static_cast<std::size_t>(std::max(1, req_.k.envBins));

  // 1. Flat runs, on the samples as read: the mix is about to overwrite
  // channel 0.
  if (!runsLater_) runsTo(end);

  // 2. The mix and each second's loudness, up to where the runs are found.
  const std::size_t ready = runsLater_ ? std::min(end, L_) : runsDone_;
  std::size_t upTo = i_;
  while (upTo < EB && binStart(upTo + 1) <= ready) ++upTo;
  if (parts > 1 && L_ >= EB && C_ > 0 && upTo - i_ >= 2 * parts) {
    // With threads to spare, the bins in pieces: each bin's power is kept
    // and summed in bin order after, as one thread would.
    std::vector<BinPower> power(upTo - i_);
    std::vector<std::function<void()>> tasks;
    for (std::size_t j = 0; j < parts; ++j) {
      tasks.emplace_back([&, b0 = i_ + (upTo - i_) * j / parts, b1 = i_ + (upTo - i_) * (j + 1) / parts] {
        for (std::size_t b = b0; b < b1; ++b) power[b - i_] = mixSamples(b, binStart(b), binStart(b + 1));
      });
    }
    runAll(tasks);
    for (const BinPower& p : power) {
      pm_ += p.mix;
      pc_ += p.channels;
    }
    i_ = filledBins_ = upTo;
    while (loudDone_ < r.T && secondEnd(loudDone_) <= binStart(i_)) loudness(loudDone_++);
  }
  while (i_ < upTo) {
    mixBin(i_);
    ++i_;
    const auto mixed = static_cast<std::size_t>(static_cast<std::uint64_t>(i_) * L_ / EB);
    while (loudDone_ < r.T && secondEnd(loudDone_) <= mixed) loudness(loudDone_++);
  }
  if (i_ == EB) {
    while (loudDone_ < r.T) loudness(loudDone_++);
  }
  const std::size_t mixedTo = i_ == EB ? L_ : binStart(i_);

  // 3–4. Frames whose samples are mixed, and the seconds all of whose frames
  // are in; a second's spectrum goes once its record is made, so the ring
  // of spectra never laps a second still open.
  FrameAnalysis& fa = *frames_;
  fa.setWindow(chans_.empty() ? nullptr : chans_[0].data(), base_);
  const std::size_t n = fa.schedule().frames;
  const std::size_t rows = fa.accumulators().specRows;
  for (bool moved = true; moved;) {
    moved = false;
    std::size_t to = framesDone_;
    while (to < n && fa.frameEnd(to) <= mixedTo && fa.secondOf(to) < secondsDone_ + rows) ++to;
    // Pieces begin seconds, and a window brings a little over one second's
    // frames: with threads to share them, frames whose samples are still to
    // come wait until there are enough for even pieces.
    const bool waiting = parts > 1 && to < n && fa.frameEnd(to) > mixedTo && framesDone_ < n &&
                         fa.secondOf(to) < fa.secondOf(framesDone_) + kFrameBatchSeconds;
    if (to > framesDone_ && !waiting) {
      framesInRange(framesDone_, to, std::min(parts, to - framesDone_), runAll);
      framesDone_ = to;
      moved = true;
    }
    const std::size_t settled = framesDone_ == n ? r.T : std::min(r.T, fa.secondOf(framesDone_));
    while (secondsDone_ < settled && secondsDone_ < loudDone_) {
      fillSecond(secondsDone_, fa.accumulators(), r.sec, fa.secondScratch(), fa.binHz(), req_.a4);
      retireSecond(secondsDone_++);
      moved = true;
    }
  }
}

// The run search over the window's samples from runsDone_ up to `end`.
void Scan::runsTo(std::size_t end) {
  const std::size_t runTo = end >= L_ ? L_ : end - end % core::IntegrityScanner::kRunBlock;
  if (runTo > runsDone_ || (runTo == L_ && runsDone_ == 0)) {
    std::vector<std::span<const float>> block;
    for (const auto& c : chans_) block.emplace_back(c.data() + (runsDone_ - base_), runTo - runsDone_);
    integ_->findRuns(block, runsDone_, [&](std::size_t c, std::size_t s0, std::size_t len) { clipRuns_->add(c, s0, len); });
    runsDone_ = runTo;
  }
}

void Scan::runWindow(std::span<const std::span<float>> window, std::size_t base) {
  if (phase_ != Phase::Windows || !runsLater_ || window.empty() || base < runsDone_) return;
  chans_.assign(window.begin(), window.end());
  base_ = base;
  // The blocks left out reach no run; the one before `base`, read, ended
  // any run open before them.
  runsDone_ = base;
  runsTo(base + window[0].size());
}

std::size_t Scan::nextRunSample(std::size_t at) {
  if (phase_ != Phase::Windows || !integ_) return at;
  return integ_->nextRunBlock(at);
}

void Scan::retireSecond(std::size_t s) {
  FrameAccumulators& A = frames_->accumulators();
  float* row = A.specRow(s);
  spill_->put(s, row);
  std::fill(row, row + A.KB, 0.0f);
}

const float* Scan::settledSpectrum(std::size_t s, std::vector<float>& buf) {
  if (!streaming_) return frames_->accumulators().specRow(s);
  if (!spill_->get(s, buf.data())) {
    std::fill(buf.begin(), buf.end(), 0.0f);
    if (error_.empty()) error_ = "the scan's scratch file could not be read back";
  }
  return buf.data();
}

void Scan::finishWindows() {
  if (phase_ != Phase::Windows) return;
  if (L_ == 0) scanWindow({}, 0, 1, {});
  // No block reaches the clipping threshold: the run search has nothing to read.
  if (runsLater_ && measured_ && runsDone_ == 0 && nextRunSample(0) >= L_) runsDone_ = L_;
  TrackResult& r = result_;
  if (runsDone_ < L_ || secondsDone_ < r.T) {
    error_ = "the recording ended before its samples were all read";
    phase_ = Phase::Finished;
    return;
  }
  r.integ = integ_->record();
  clipRuns_->finish(r.clips.at, r.clips.len, r.clips.ch, r.clips.truncated, r.clips.ranges);
  finish();
  phase_ = Phase::Finished;
}

void Scan::setLength(std::size_t L) {
  L_ = L;
  if (!error_.empty()) return;
  const ScanConstants& k = req_.k;
  TrackResult& r = result_;
  r.rate = req_.rate;
  r.N = k.N;
  r.a4 = req_.a4;
  r.lossless = req_.lossless;
  r.channels = C_;
  r.duration = static_cast<double>(L_) / req_.rate;
  r.T = static_cast<std::size_t>(std::max(1.0, std::ceil(static_cast<double>(L_) / req_.rate)));
  r.sec = SecondRecord(r.T);
  r.env.lo.assign(static_cast<std::size_t>(k.envBins), 0.0f);
  r.env.hi.assign(static_cast<std::size_t>(k.envBins), 0.0f);
  loud_.assign(r.T, -120.0f);
}

void Scan::integrityPass() {
  if (!clipRuns_) clipRuns_ = std::make_unique<ClipRuns>(C_, req_.rate, result_.sec);
  result_.integ = integ_->record();
  auto& k = result_.clips;
  clipRuns_->finish(k.at, k.len, k.ch, k.truncated, k.ranges);
}

// Outline bin b covers samples floor(b·L/EB) .. floor((b+1)·L/EB) − 1.
std::size_t Scan::binStart(std::size_t b) const {
  // 64-bit products: b·L exceeds 32 bits for long files in WebAssembly.
  const auto EB = static_cast<std::uint64_t>(req_.k.envBins);
  return static_cast<std::size_t>(b * static_cast<std::uint64_t>(L_) / EB);
}

// The bin's samples are mixed into channel 0 on the way.
void Scan::mixBin(std::size_t b) {
  const std::size_t i0 = binStart(b), i1 = binStart(b + 1);
  if (i1 <= i0) return;
  const BinPower p = mixSamples(b, i0, i1);
  pm_ += p.mix;
  pc_ += p.channels;
  // Files shorter than EB samples leave bins without a sample of their own;
  // they take the next bin's values.
  for (std::size_t j = filledBins_; j < b; ++j) {
    result_.env.lo[j] = result_.env.lo[b];
    result_.env.hi[j] = result_.env.hi[b];
  }
  filledBins_ = b + 1;
}

// Mixes samples i0 .. i1 − 1 (bin b, not empty) and sets the bin's outline.
Scan::BinPower Scan::mixSamples(std::size_t b, std::size_t i0, std::size_t i1) {
  // Indices into the window from here on.
  i0 -= base_;
  i1 -= base_;
  float lo = std::numeric_limits<float>::infinity();
  float hi = -std::numeric_limits<float>::infinity();
  double pm = 0, pc = 0;
  float* x = chans_[0].data();
  if (C_ == 1) {
    for (std::size_t i = i0; i < i1; ++i) {
      const float v = x[i];
      lo = std::min(lo, v);
      hi = std::max(hi, v);
      const double d = v;
      pm += d * d;
      pc += d * d;
    }
  } else if (C_ == 2) {
    // Stereo, four samples at a time; the lanes' sums are added at the end.
    using namespace ondaleum::simd;
    const float* l = chans_[0].data();
    const float* r = chans_[1].data();
    constexpr float kInfF = std::numeric_limits<float>::infinity();
    // Each channel keeps its own extremes (met at the end; the order of a
    // minimum does not matter), so the two chains run side by side.
    v4f flo = {kInfF, kInfF, kInfF, kInfF}, fhi = -flo, clo = flo, chi = fhi;
    v2d pm0 = {0, 0}, pm1 = {0, 0}, pc0 = {0, 0}, pc1 = {0, 0};
    std::size_t i = i0;
    for (; i + 3 < i1; i += 4) {
      const v4f a = load4f(l + i), c = load4f(r + i);
      flo = min4f(flo, a);
      clo = min4f(clo, c);
      fhi = max4f(fhi, a);
      chi = max4f(chi, c);
      const v2d a0 = widen2(l + i), a1 = widen2(l + i + 2), c0 = widen2(r + i), c1 = widen2(r + i + 2);
      const v2d m0 = (a0 + c0) / 2.0, m1 = (a1 + c1) / 2.0;
      store4f(x + i, narrow4(m0, m1));
      pm0 += m0 * m0;
      pm1 += m1 * m1;
      pc0 = (pc0 + a0 * a0) + c0 * c0;
      pc1 = (pc1 + a1 * a1) + c1 * c1;
    }
    flo = min4f(flo, clo);
    fhi = max4f(fhi, chi);
    lo = std::min(std::min(flo[0], flo[1]), std::min(flo[2], flo[3]));
    hi = std::max(std::max(fhi[0], fhi[1]), std::max(fhi[2], fhi[3]));
    pm = (pm0[0] + pm1[0]) + (pm0[1] + pm1[1]);
    pc = (pc0[0] + pc1[0]) + (pc0[1] + pc1[1]);
    for (; i < i1; ++i) {
      const float a = l[i], c = r[i];
      lo = std::min(std::min(lo, a), c);
      hi = std::max(std::max(hi, a), c);
      const double m = (static_cast<double>(a) + c) / 2.0;
      x[i] = static_cast<float>(m);
      pm += m * m;
      pc += static_cast<double>(a) * a;
      pc += static_cast<double>(c) * c;
    }
  } else {
    const double C = static_cast<double>(C_);
    for (std::size_t i = i0; i < i1; ++i) {
      double sum = 0;
      for (std::size_t c = 0; c < C_; ++c) {
        const float v = chans_[c][i];
        lo = std::min(lo, v);
        hi = std::max(hi, v);
        const double d = v;
        sum += d;
        pc += d * d;
      }
      const double m = sum / C;
      x[i] = static_cast<float>(m);
      pm += m * m;
    }
  }
  result_.env.lo[b] = lo;
  result_.env.hi[b] = hi;
  return {pm, pc};
}

std::size_t Scan::secondStart(std::size_t s) const {
  return static_cast<std::size_t>(roundHalfUp(static_cast<double>(s) * req_.rate));
}

std::size_t Scan::secondEnd(std::size_t s) const {
  return std::min(L_, static_cast<std::size_t>(roundHalfUp(static_cast<double>(s + 1) * req_.rate)));
}

void Scan::loudness(std::size_t s) {
  // Indices into the window.
  const std::size_t b = secondEnd(s) - base_;
  const std::size_t a = std::min(secondStart(s), secondEnd(s)) - base_;
  const float* x = L_ > 0 ? chans_[0].data() : nullptr;
  // Four running sums, so the loop is not bound by one addition's latency.
  simd::v2d s0 = {0, 0}, s1 = {0, 0};
  std::size_t i = a;
  for (; i + 3 < b; i += 4) {
    const simd::v2d v0 = simd::widen2(x + i), v1 = simd::widen2(x + i + 2);
    s0 += v0 * v0;
    s1 += v1 * v1;
  }
  double sum = (s0[0] + s1[0]) + (s0[1] + s1[1]);
  for (; i < b; ++i) {
    const double v = x[i];
    sum += v * v;
  }
  float level = -120.0f;
  if (b > a && sum > 0) level = static_cast<float>(std::max(-120.0, 10 * std::log10(sum / static_cast<double>(b - a))));
  loud_[s] = level;
}

std::optional<ScanPoint> Scan::advance() {
  const auto EB = static_cast<std::size_t>(std::max(1, req_.k.envBins));
  TrackResult& r = result_;
  for (;;) {
    switch (phase_) {
      case Phase::Start:
        if (!error_.empty()) {
          phase_ = Phase::Finished;
          return std::nullopt;
        }
        // Integrity goes out before the mix overwrites channel 0. Its pass
        // over the file is read a slice at a time, so a caller on the page
        // thread can pause within it.
        startIntegrity();
        if (integ_->done() < integ_->length()) {
          integ_->advance(integ_->done() + kIntegritySlice);
          const double part = static_cast<double>(integ_->done()) / static_cast<double>(integ_->length());
          return ScanPoint{false, Stage::Mix, 0.05 * part, true};
        }
        // The search for flat runs reads a loud file once more: in slices
        // too, or it is the longest step of the scan.
        if (runsDone_ < L_) {
          if (!clipRuns_) clipRuns_ = std::make_unique<ClipRuns>(C_, req_.rate, result_.sec);
          const std::size_t end = std::min(L_, runsDone_ + kIntegritySlice);
          std::vector<std::span<const float>> block;
          for (const auto& c : chans_) block.emplace_back(c.data() + runsDone_, end - runsDone_);
          integ_->findRuns(block, runsDone_, [&](std::size_t c, std::size_t s0, std::size_t len) { clipRuns_->add(c, s0, len); });
          runsDone_ = end;
          const double part = static_cast<double>(runsDone_) / static_cast<double>(L_);
          if (runsDone_ < L_) return ScanPoint{false, Stage::Mix, 0.05 + 0.05 * part, true};
        }
        integrityPass();
        integrityNew_ = true;
        phase_ = Phase::Mix;
        i_ = 0;
        return ScanPoint{true, Stage::Mix, 0.1};

      case Phase::Mix:
        if (L_ == 0) {
          i_ = EB;
        }
        while (i_ < EB) {
          mixBin(i_);
          ++i_;
          // A second's loudness as soon as it is mixed, while its samples
          // are still in cache.
          const auto mixed = static_cast<std::size_t>(static_cast<std::uint64_t>(i_) * L_ / EB);
          while (loudDone_ < r.T && secondEnd(loudDone_) <= mixed) loudness(loudDone_++);
          if (i_ % 64 == 0 && i_ < EB) {
            return ScanPoint{false, Stage::Mix, 0.1 + 0.08 * static_cast<double>(i_) / static_cast<double>(EB)};
          }
        }
        phase_ = Phase::Loudness;
        i_ = loudDone_;
        break;

      case Phase::Loudness:
        while (i_ < r.T) {
          loudness(i_);
          ++i_;
          if (i_ % 16 == 0 && i_ < r.T) {
            return ScanPoint{false, Stage::Mix, 0.18 + 0.02 * static_cast<double>(i_) / static_cast<double>(r.T)};
          }
        }
        phase_ = Phase::FramesStart;
        break;

      case Phase::FramesStart: {
        const std::span<const float> x = C_ > 0 ? std::span<const float>(chans_[0].data(), L_) : std::span<const float>();
        frames_.emplace(x, req_.rate, req_.a4, req_.k, r.T, std::span<const float>(loud_));
        const FrameSchedule& sc = frames_->schedule();
        r.hop = sc.hop;
        r.frames = sc.frames;
        phase_ = Phase::Frames;
        i_ = 0;
        return ScanPoint{true, Stage::Frames, 0.2};
      }

      case Phase::Frames: {
        const std::size_t n = frames_->schedule().frames;
        while (i_ < n) {
          frames_->frame(i_);
          ++i_;
          if (i_ % 8 == 0 && i_ < n) {
            return ScanPoint{false, Stage::Frames, 0.2 + 0.72 * static_cast<double>(i_) / static_cast<double>(n)};
          }
        }
        phase_ = Phase::SummaryStart;
        break;
      }

      case Phase::SummaryStart:
        phase_ = Phase::Seconds;
        i_ = 0;
        return ScanPoint{true, Stage::Summary, 0.92};

      case Phase::Seconds:
        while (i_ < r.T) {
          fillSecond(i_, frames_->accumulators(), r.sec, frames_->secondScratch(), frames_->binHz(), req_.a4);
          ++i_;
          if (i_ % 16 == 0 && i_ < r.T) {
            return ScanPoint{false, Stage::Summary,
                             0.92 + 0.06 * static_cast<double>(i_) / static_cast<double>(r.T)};
          }
        }
        // The closing work and the hand-over of the result each get a step
        // of their own: together they would be one long step on the page
        // thread.
        phase_ = Phase::Finish;
        return ScanPoint{false, Stage::Summary, 0.98};

      case Phase::Finish:
        finish();
        phase_ = Phase::Complete;
        return ScanPoint{false, Stage::Summary, 0.99};

      case Phase::Complete:
        phase_ = Phase::Finished;
        return std::nullopt;

      case Phase::Finished:
      case Phase::Windows: return std::nullopt;
    }
  }
}

void Scan::startIntegrity() {
  if (integ_) return;
  std::vector<std::span<const float>> view;
  for (const auto& c : chans_) view.emplace_back(c.data(), L_);
  integ_.emplace(view, core::SampleGrid{req_.lossless ? req_.step : 0, req_.rate});
}

void Scan::runStageInPieces(std::size_t parts, const RunAll& runAll) {
  if (parts < 2) return;
  if (phase_ == Phase::Start && error_.empty()) {
    // One task per channel and one for the correlation, dealt out over the
    // pieces.
    startIntegrity();
    integ_->readAllInTasks(dealt(parts, runAll));
  }
  if (phase_ == Phase::Mix) mixInPieces(parts, runAll);
  if (phase_ == Phase::Frames) framesInPieces(parts, runAll);
  if (phase_ == Phase::Seconds) secondsInPieces(parts, runAll);
}

void Scan::secondsInPieces(std::size_t parts, const RunAll& runAll) {
  if (!frames_ || i_ != 0) return;
  const std::size_t T = result_.T;
  parts = std::min(parts, T);
  // Each piece its own scratch; every second's record depends on its sums only.
  std::vector<SecondScratch> scratch(parts - 1);
  for (SecondScratch& sc : scratch) sc.power.assign(frames_->secondScratch().power.size(), 0.0);
  std::vector<std::function<void()>> tasks;
  for (std::size_t j = 0; j < parts; ++j) {
    SecondScratch& sc = j == 0 ? frames_->secondScratch() : scratch[j - 1];
    tasks.emplace_back([this, &sc, s0 = T * j / parts, s1 = T * (j + 1) / parts] {
      for (std::size_t s = s0; s < s1; ++s) {
        fillSecond(s, frames_->accumulators(), result_.sec, sc, frames_->binHz(), req_.a4);
      }
    });
  }
  runAll(tasks);
  i_ = T;
}

void Scan::mixInPieces(std::size_t parts, const RunAll& runAll) {
  const auto EB = static_cast<std::size_t>(std::max(1, req_.k.envBins));
  // Only whole stages, and only where every bin has samples of its own.
  if (i_ != 0 || L_ < EB || C_ == 0) return;
  parts = std::min(parts, EB);
  // Each bin's power is kept, to be summed in bin order afterwards. A
  // second's loudness is taken by the piece that mixed all of it, as soon
  // as it is mixed (while its samples are in cache); the others after.
  std::vector<BinPower> power(EB);
  std::vector<char> loudDone(result_.T, 0);
  std::vector<std::function<void()>> tasks;
  for (std::size_t j = 0; j < parts; ++j) {
    tasks.emplace_back([&, b0 = EB * j / parts, b1 = EB * (j + 1) / parts] {
      std::size_t s = 0;
      while (s < result_.T && secondStart(s) < binStart(b0)) ++s;
      for (std::size_t b = b0; b < b1; ++b) {
        power[b] = mixSamples(b, binStart(b), binStart(b + 1));
        for (; s < result_.T && secondEnd(s) <= binStart(b + 1); ++s) {
          loudness(s);
          loudDone[s] = 1;
        }
      }
    });
  }
  runAll(tasks);
  for (const BinPower& p : power) {
    pm_ += p.mix;
    pc_ += p.channels;
  }
  for (std::size_t s = 0; s < result_.T; ++s) {
    if (!loudDone[s]) loudness(s);
  }
  filledBins_ = EB;
  loudDone_ = result_.T;
  i_ = EB;
}

void Scan::framesInPieces(std::size_t parts, const RunAll& runAll) {
  if (!frames_) return;
  framesInRange(i_, frames_->schedule().frames, parts, runAll);
  i_ = frames_->schedule().frames;
}

void Scan::framesInRange(std::size_t from, std::size_t n, std::size_t parts, const RunAll& runAll) {
  FrameAnalysis& fa = *frames_;
  // Near-equal shares of the frames, each cut moved to the nearest place
  // where a second and a column begin, so that no second or cell is split
  // between pieces.
  std::vector<std::size_t> cuts{from};
  for (std::size_t p = 1; p < parts; ++p) {
    const std::size_t target = std::max(cuts.back() + 1, from + (n - from) * p / parts);
    std::size_t after = target;
    while (after < n && !fa.opensPiece(after)) ++after;
    std::size_t before = target;
    while (before > cuts.back() && !fa.opensPiece(before)) --before;
    const bool early = before > cuts.back() && (after >= n || target - before < after - target);
    const std::size_t f = early ? before : after;
    if (f >= n) break;
    cuts.push_back(f);
  }
  cuts.push_back(n);
  // A streaming scan splits every window's frames: its pieces are kept.
  std::vector<FrameAnalysis>& pieces = pieces_;
  for (std::size_t j = 1; j + 1 < cuts.size(); ++j) {
    if (j <= pieces.size()) {
      fa.reusePiece(pieces[j - 1], cuts[j]);
    } else {
      pieces.push_back(fa.piece(cuts[j]));
    }
  }
  std::vector<std::function<void()>> tasks;
  for (std::size_t j = 0; j + 1 < cuts.size(); ++j) {
    FrameAnalysis& a = j == 0 ? fa : pieces[j - 1];
    tasks.emplace_back([&a, from = cuts[j], to = cuts[j + 1]] {
      for (std::size_t f = from; f < to; ++f) a.frame(f);
    });
  }
  if (tasks.size() == 1) {
    tasks[0]();
  } else {
    runAll(tasks);
  }
  for (std::size_t j = 0; j + 2 < cuts.size(); ++j) fa.join(pieces[j]);
}

void Scan::finish() {
  TrackResult& r = result_;
  FrameAnalysis& fa = *frames_;
  const FrameAccumulators& A = fa.accumulators();
  const std::size_t T = r.T;
  const std::size_t KB = A.KB;
  const double binHz = fa.binHz();
  std::span<float> db = fa.scratchDb();

  // Sections and what each one sounds like on average.
  const std::vector<int> bounds = sectionBounds(A.chroma, loud_, T);
  std::vector<double> bins(KB);
  std::vector<float> row(KB);
  for (std::size_t i = 0; i + 1 < bounds.size(); ++i) {
    const auto a = static_cast<std::size_t>(bounds[i]);
    const auto b = static_cast<std::size_t>(bounds[i + 1]);
    double hs = 0, es = 0, nf = 0;
    double chroma[12] = {};
    std::fill(bins.begin(), bins.end(), 0.0);
    for (std::size_t s = a; s < b; ++s) {
      hs += A.hS[s];
      es += A.eS[s];
      nf += A.nfr[s];
      for (std::size_t c = 0; c < 12; ++c) chroma[c] += A.chroma[12 * s + c];
      const float* spec = settledSpectrum(s, row);
      for (std::size_t k = 0; k < KB; ++k) bins[k] += spec[k];
    }
    Section sec;
    sec.start = bounds[i];
    sec.end = b >= T ? r.duration : static_cast<double>(b);
    sec.harmony = es > 0 ? hs / es : kNaN;
    if (es > 0) {
      meanDecibels(bins, nf, db);
      const std::span<const float> dbc(db.data(), db.size());
      const std::vector<core::Peak> top = core::pickPeaks(dbc, binHz, 12);
      const std::vector<core::Peak> all = core::pickPeaks(dbc, binHz, 24);
      float ch[12];
      for (std::size_t c = 0; c < 12; ++c) ch[c] = static_cast<float>(chroma[c]);
      const TopPcs pcs = topPitchClasses(ch, 0);
      for (int k = 0; k < pcs.count; ++k) {
        const int pc = pcs.pc[static_cast<std::size_t>(k)];
        sec.pcs.push_back(pc);
        double f = 0, amp = 0;
        for (const core::Peak& p : all) {
          if (pitchClass(p.f, req_.a4) == pc && p.a > amp) {
            amp = p.a;
            f = p.f;
          }
        }
        sec.pf.push_back(static_cast<float>(f));
      }
      for (const core::Peak& p : top) {
        sec.f.push_back(static_cast<float>(p.f));
        sec.a.push_back(static_cast<float>(p.a));
      }
    }
    r.sections.push_back(std::move(sec));
  }
  // The scratch spectrum must hold −300 above KB for anyone after us.
  std::fill(db.begin() + static_cast<std::ptrdiff_t>(KB), db.end(), -300.0f);

  // Spectrogram display top: the byte under which 99.9 % of cells lie, at
  // least 128 (about −60 dB) so a near-silent file keeps a dim picture.
  const FrameSchedule& sc = fa.schedule();
  r.spec.rows = req_.k.rows;
  r.spec.cols = sc.cols;
  r.spec.fpc = sc.fpc;
  r.spec.fmin = req_.k.fmin;
  r.spec.fmax = req_.k.fmax;
  r.spec.u8 = std::move(fa.u8());
  r.profile = std::move(fa.accumulators().profile);
  std::size_t hist[256] = {};
  for (const std::uint8_t v : r.spec.u8) ++hist[v];
  const double cells = static_cast<double>(r.spec.u8.size());
  int hiU8 = 255;
  std::size_t cum = 0;
  for (int v = 0; v < 256; ++v) {
    cum += hist[v];
    if (static_cast<double>(cum) >= 0.999 * cells) {
      hiU8 = v;
      break;
    }
  }
  r.spec.hiU8 = std::max(128, hiU8);
  r.spec.span = sc.frames == 1 ? r.duration
                               : static_cast<double>(sc.cols * sc.fpc) * sc.hop / req_.rate;

  r.monoLoss = C_ > 1 && pc_ > 0 ? pm_ / (pc_ / static_cast<double>(C_)) : 1.0;
  std::optional<double> level;
  if (L_ > 0 && std::isfinite(pm_)) level = pm_ > 0 ? 10 * std::log10(pm_ / static_cast<double>(L_)) : -kInf;
  r.insight = trackInsight(fa.energy(), r.sec, r.duration, level);
}

}  // namespace ondaleum::track
