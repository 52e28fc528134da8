#include "core/integrity.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "core/format.hpp"

namespace ondaleum::core {

namespace {

// Samples at or above `thresh` in magnitude in runs of 3 or more, and the
// longest such run. Also returns the plain sum for the DC estimate. One
// tight loop with no calls inside: it runs over every sample of a file.
struct ChannelPass {
  double sum = 0;
  std::size_t clipped = 0;
  std::size_t longest = 0;
};

ChannelPass scanChannel(std::span<const float> x, double thresh, bool flatRuns) {
  ChannelPass out;
  const std::size_t n = x.size();
  const float* d = x.data();
  double sum = 0;
  if (!flatRuns) {
    for (std::size_t i = 0; i < n; ++i) sum += d[i];
    out.sum = sum;
    return out;
  }
  std::size_t run = 0;
  std::size_t clipped = 0;
  std::size_t longest = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const double v = d[i];
    sum += v;
    if (std::fabs(v) >= thresh) {
      ++run;
    } else {
      if (run >= 3) {
        clipped += run;
        longest = std::max(longest, run);
      }
      run = 0;
    }
  }
  if (run >= 3) {
    clipped += run;
    longest = std::max(longest, run);
  }
  out.sum = sum;
  out.clipped = clipped;
  out.longest = longest;
  return out;
}

void reportRuns(std::span<const float> x, std::size_t channel, double thresh, const RunCallback& onRun) {
  std::size_t start = 0;
  std::size_t run = 0;
  for (std::size_t i = 0; i < x.size(); ++i) {
    if (std::fabs(static_cast<double>(x[i])) >= thresh) {
      if (run == 0) start = i;
      ++run;
    } else {
      if (run >= 3) onRun(channel, start, run);
      run = 0;
    }
  }
  if (run >= 3) onRun(channel, start, run);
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

  double peak = 0;
  for (const auto& ch : channels) {
    float m = 0;
    for (const float v : ch) m = std::max(m, std::fabs(v));  // NaN never wins
    peak = std::max(peak, static_cast<double>(m));
  }
  const double thresh = peak - 1e-6;
  const bool flatRuns = peak > 0.05;

  std::size_t total = 0;
  double dc = 0;
  for (std::size_t c = 0; c < channels.size(); ++c) {
    const auto ch = channels[c];
    total += ch.size();
    const ChannelPass pass = scanChannel(ch, thresh, flatRuns);
    if (!ch.empty()) dc = std::max(dc, std::fabs(pass.sum / static_cast<double>(ch.size())));
    out.clipped += pass.clipped;
    out.longestRun = std::max(out.longestRun, pass.longest);
    if (onRun && pass.clipped > 0) reportRuns(ch, c, thresh, onRun);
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
