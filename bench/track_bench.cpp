// Figures, not a test: the whole-track scan of ten minutes of 48 kHz stereo
// natively, and as a reference the bare cost of the same number of
// 8192-point real transforms with FFTW (linked here only, never in the
// product) and with our own transform.
//
//   cmake --build <b> --target track_bench && <b>/track/track_bench [reps]
// bench/track_bench.mjs runs this and the WebAssembly scan and prints all three.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <fftw3.h>

#include "bench/track_bench_input.hpp"
#include "track/fft.hpp"
#include "track/scan.hpp"

namespace {

using Clock = std::chrono::steady_clock;

double ms(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); }

double best(std::vector<double> v) { return *std::min_element(v.begin(), v.end()); }

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  using namespace ondaleum;
  // "serve": one round per line read from stdin, its figures on one line of
  // stdout, so a driver can alternate these rounds with its own and compare
  // figures taken minutes, not seconds, apart.
  const bool serve = argc > 1 && std::strcmp(argv[1], "serve") == 0;
  const int reps = serve ? 1 << 30 : argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
  const double rate = 48000;
  const std::vector<std::vector<float>> input = bench::trackBenchInput(rate, 600);
  const std::size_t L = input[0].size();
  const track::FrameSchedule sched = track::frameSchedule(L, 8192);
  const std::size_t frames = sched.frames;

  std::vector<double> scanMs, fftwMs, ownMs;
  double sink = 0;
  if (serve) {
    std::printf("ready\n");
    std::fflush(stdout);
  }
  // One scan, timed; the scan owns (and overwrites) its channels, so each
  // run gets copies, and the copy is not timed. Stage times printed if asked.
  auto scanOnce = [&](int id, bool stages) {
    std::vector<std::vector<float>> chans = input;
    std::vector<std::span<float>> spans;
    for (auto& c : chans) spans.emplace_back(c);
    const auto t0 = Clock::now();
    track::Scan scan({.id = id, .rate = rate, .lossless = true}, spans);
    // Time of each stage: integrity, mix and loudness, frames, seconds and the rest.
    std::vector<double> marks;
    while (const auto p = scan.advance()) {
      if (p->forced) marks.push_back(ms(t0, Clock::now()));
    }
    const auto t1 = Clock::now();
    if (marks.size() == 3 && stages) {
      std::printf("  stages ms: integrity %.1f, mix %.1f, frames %.1f, summary %.1f\n", marks[0], marks[1] - marks[0],
                  marks[2] - marks[1], ms(t0, t1) - marks[2]);
    }
    sink += scan.result().monoLoss;
    return ms(t0, t1);
  };

  for (int rep = 0; rep < reps; ++rep) {
    if (serve) {
      char line[64];
      if (!std::fgets(line, sizeof line, stdin)) break;
      // A round follows an idle wait, after which this machine runs slowly
      // for a while, and the other program's rounds have left the caches
      // cold: an untimed scan, then the better of two.
      scanOnce(rep, false);
      scanMs.push_back(std::min(scanOnce(rep, false), scanOnce(rep, false)));
    } else {
      scanMs.push_back(scanOnce(rep, true));
    }

    // FFTW: the same number of 8192-point real transforms over the signal.
    {
      double* in = fftw_alloc_real(8192);
      fftw_complex* out = fftw_alloc_complex(8192 / 2 + 1);
      fftw_plan plan = fftw_plan_dft_r2c_1d(8192, in, out, FFTW_MEASURE);
      const auto a = Clock::now();
      for (std::size_t f = 0; f < frames; ++f) {
        const std::size_t start = std::min(L - 8192, f * static_cast<std::size_t>(sched.hop));
        for (int n = 0; n < 8192; ++n) in[n] = input[0][start + static_cast<std::size_t>(n)];
        fftw_execute(plan);
        sink += out[100][0];
      }
      const auto b = Clock::now();
      fftwMs.push_back(ms(a, b));
      fftw_destroy_plan(plan);
      fftw_free(in);
      fftw_free(out);
    }

    // Our transform alone, including the squared magnitudes.
    {
      track::RealFft fft(8192);
      std::vector<double> in(8192), out(8192 / 2 + 1);
      const auto a = Clock::now();
      for (std::size_t f = 0; f < frames; ++f) {
        const std::size_t start = std::min(L - 8192, f * static_cast<std::size_t>(sched.hop));
        for (int n = 0; n < 8192; ++n) in[static_cast<std::size_t>(n)] = input[0][start + static_cast<std::size_t>(n)];
        fft(in.data(), out.data());
        sink += out[100];
      }
      const auto b = Clock::now();
      ownMs.push_back(ms(a, b));
    }
    if (serve) {
      std::printf("scan %.3f fftw %.3f own %.3f\n", scanMs.back(), fftwMs.back(), ownMs.back());
      std::fflush(stdout);
    }
  }
  if (serve) {
    std::fprintf(stderr, "(checksum %g)\n", sink);
    return 0;
  }

  std::printf("frames %zu (600 s, 48 kHz stereo, hop %d)\n", frames, sched.hop);
  std::printf("native scan ms: best %.1f median %.1f\n", best(scanMs), median(scanMs));
  std::printf("fftw r2c ms: best %.1f median %.1f\n", best(fftwMs), median(fftwMs));
  std::printf("own rfft ms: best %.1f median %.1f\n", best(ownMs), median(ownMs));
  std::printf("scan / fftw: %.2f\n", best(scanMs) / best(fftwMs));
  std::fprintf(stderr, "(checksum %g)\n", sink);
  return 0;
}
