#include "core/integrity.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "core/format.hpp"

namespace ondaleum::core {

namespace {

// Files are long and clipping is rare, so the first pass also keeps the
// largest |x| of every block: the run search then only reads blocks that
// reach the threshold, and a block that does not simply ends any open run.
constexpr std::size_t kBlock = 1024;

using v4f = float __attribute__((vector_size(16), aligned(4)));
using v4i = int __attribute__((vector_size(16), aligned(4)));
using v2d = double __attribute__((vector_size(16), aligned(8)));

struct ChannelPass {
  double sum = 0;
  float peak = 0;
  std::size_t clipped = 0;
  std::size_t longest = 0;
};

// Peak of |x| (NaN never wins), block maxima appended to `blockMax`, and
// the plain sum for the DC estimate (four running sums, so the loop is not
// bound by one addition's latency).
ChannelPass firstPass(std::span<const float> x, std::vector<float>& blockMax) {
  ChannelPass out;
  const std::size_t n = x.size();
  const float* d = x.data();
  // Sized up front: a call inside the loop would push the sums out of
  // registers.
  const std::size_t first = blockMax.size();
  blockMax.resize(first + (n + kBlock - 1) / kBlock);
  float* bmOut = blockMax.data() + first;
  v2d s0 = {0, 0}, s1 = {0, 0}, s2 = {0, 0}, s3 = {0, 0};
  double tail = 0;
  float peak = 0;
  // Eight samples a step, in two maxima and four sums, so no chain of
  // dependent operations sets the pace.
  // kept < |v| ? |v| : kept, so a NaN never wins: one instruction on SSE
  // (maxps) and in WebAssembly (pmax), which have exactly that rule.
  auto larger = [](v4f kept, v4f v) {
    const v4f a = (v4f)((v4i)v & 0x7fffffff);
#if defined(__SSE__)
    using F = float __attribute__((vector_size(16)));
    return (v4f)__builtin_ia32_maxps((F)a, (F)kept);
#elif defined(__wasm_simd128__)
    return __builtin_wasm_pmax_f32x4(kept, a);
#else
    const v4i more = kept < a;
    return (v4f)(((v4i)a & more) | ((v4i)kept & ~more));
#endif
  };
  for (std::size_t b0 = 0; b0 < n; b0 += kBlock) {
    const std::size_t b1 = std::min(n, b0 + kBlock);
    v4f m0 = {0, 0, 0, 0}, m1 = m0;
    std::size_t i = b0;
    for (; i + 7 < b1; i += 8) {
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
    for (; i < b1; ++i) {
      bm = std::max(bm, std::fabs(d[i]));
      tail += d[i];
    }
    *bmOut++ = bm;
    peak = std::max(peak, bm);
  }
  s0 += s2;
  s1 += s3;
  out.sum = ((s0[0] + s1[0]) + (s0[1] + s1[1])) + tail;
  out.peak = peak;
  return out;
}

// Every maximal run of 3 or more samples with |x| ≥ thresh, in order, as
// onRun(start, length). `blockMax` holds this channel's block maxima.
template <typename F>
void forEachRun(std::span<const float> x, const float* blockMax, double thresh, F&& onRun) {
  const std::size_t n = x.size();
  const float* d = x.data();
  std::size_t start = 0;
  std::size_t run = 0;
  for (std::size_t b0 = 0, blk = 0; b0 < n; b0 += kBlock, ++blk) {
    const std::size_t b1 = std::min(n, b0 + kBlock);
    if (!(static_cast<double>(blockMax[blk]) >= thresh)) {
      if (run >= 3) onRun(start, run);
      run = 0;
      continue;
    }
    for (std::size_t i = b0; i < b1; ++i) {
      if (std::fabs(static_cast<double>(d[i])) >= thresh) {
        if (run == 0) start = i;
        ++run;
      } else {
        if (run >= 3) onRun(start, run);
        run = 0;
      }
    }
  }
  if (run >= 3) onRun(start, run);
}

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

Integrity integrityOf(std::span<const std::span<const float>> channels, const RunCallback& onRun) {
  Integrity out;

  std::vector<float> blockMax;
  std::vector<std::size_t> firstBlock;
  std::vector<ChannelPass> passes;
  passes.reserve(channels.size());
  double peak = 0;
  for (const auto& ch : channels) {
    firstBlock.push_back(blockMax.size());
    passes.push_back(firstPass(ch, blockMax));
    peak = std::max(peak, static_cast<double>(passes.back().peak));
  }
  const double thresh = peak - 1e-6;
  const bool flatRuns = peak > 0.05;

  std::size_t total = 0;
  double dc = 0;
  for (std::size_t c = 0; c < channels.size(); ++c) {
    const auto ch = channels[c];
    total += ch.size();
    ChannelPass& pass = passes[c];
    if (flatRuns) {
      forEachRun(ch, blockMax.data() + firstBlock[c], thresh, [&](std::size_t, std::size_t len) {
        pass.clipped += len;
        pass.longest = std::max(pass.longest, len);
      });
    }
    if (!ch.empty()) dc = std::max(dc, std::fabs(pass.sum / static_cast<double>(ch.size())));
    out.clipped += pass.clipped;
    out.longestRun = std::max(out.longestRun, pass.longest);
    if (onRun && pass.clipped > 0) {
      forEachRun(ch, blockMax.data() + firstBlock[c], thresh,
                 [&](std::size_t start, std::size_t len) { onRun(c, start, len); });
    }
  }

  if (channels.size() >= 2) {
    const auto l = channels[0];
    const auto r = channels[1];
    const std::size_t n = std::min(l.size(), r.size());
    double lr = 0;
    double ll = 0;
    double rr = 0;
    for (std::size_t i = 0; i < n; i += 4) {
      const double a = l[i];
      const double b = r[i];
      lr += a * b;
      ll += a * a;
      rr += b * b;
    }
    out.corr = (ll == 0 || rr == 0) ? 1 : lr / std::sqrt(ll * rr);
  }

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

}  // namespace ondaleum::core
