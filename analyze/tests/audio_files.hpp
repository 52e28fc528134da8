#pragma once
// Audio files the tests write themselves, and the example track's recipe.
#include <sndfile.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

namespace ondaleum::analyze::testing {

// A fresh folder under the system's temporary one, removed at the end.
struct TempDir {
  std::filesystem::path path;
  TempDir() {
    path = std::filesystem::temp_directory_path() / ("ondaleum-analyze-" + std::to_string(::getpid()) + "-" +
                                                     std::to_string(reinterpret_cast<std::uintptr_t>(this)));
    std::filesystem::create_directories(path);
  }
  ~TempDir() { std::filesystem::remove_all(path); }
  std::string operator/(const std::string& name) const { return (path / name).string(); }
};

// Writes channels (all one length) as `format` (e.g. SF_FORMAT_WAV |
// SF_FORMAT_FLOAT, or SF_FORMAT_FLAC | SF_FORMAT_PCM_16 from 16-bit values
// k/32768). Returns false on failure.
inline bool writeAudio(const std::string& path, const std::vector<std::vector<float>>& chans, int rate, int format) {
  SF_INFO info{};
  info.samplerate = rate;
  info.channels = static_cast<int>(chans.size());
  info.format = format;
  SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
  if (!f) return false;
  const std::size_t L = chans.empty() ? 0 : chans[0].size(), C = chans.size();
  const bool pcm16 = (format & SF_FORMAT_SUBMASK) == SF_FORMAT_PCM_16;
  std::vector<float> inter(L * C);
  std::vector<short> ints(pcm16 ? L * C : 0);
  for (std::size_t i = 0; i < L; ++i) {
    for (std::size_t c = 0; c < C; ++c) {
      inter[i * C + c] = chans[c][i];
      if (pcm16) ints[i * C + c] = static_cast<short>(std::lround(chans[c][i] * 32768.0f));
    }
  }
  // 16-bit values are written as integers: libsndfile reads them back as
  // k/32768 but would write floats scaled by 32767.
  const sf_count_t n = pcm16 ? sf_writef_short(f, ints.data(), static_cast<sf_count_t>(L))
                             : sf_writef_float(f, inter.data(), static_cast<sf_count_t>(L));
  sf_close(f);
  return n == static_cast<sf_count_t>(L);
}

// The example track: a fifth, a major triad, a cluster and the fifth again,
// clipped, five seconds each, one channel, six harmonics per note.
inline std::vector<float> exampleTrack(double rate) {
  struct Row {
    double t0, t1;
    std::vector<int> notes;
  };
  const std::vector<Row> rows = {{0, 5, {60, 67}}, {5, 10, {60, 64, 67}}, {10, 15, {60, 61, 62}}, {15, 20, {60, 67}}};
  constexpr double X = 0.015, kGain = 0.2, kPi = 3.14159265358979323846;
  const auto L = static_cast<std::size_t>(std::lround(20 * rate));
  std::vector<double> y(L, 0.0);
  for (std::size_t r = 0; r < rows.size(); ++r) {
    const Row& row = rows[r];
    const double u0 = r == 0 ? 0 : row.t0 - X, u1 = r == 0 ? 2 * X : row.t0 + X;
    const double d0 = r + 1 == rows.size() ? 20 - 2 * X : row.t1 - X, d1 = r + 1 == rows.size() ? 20 : row.t1 + X;
    for (std::size_t i = 0; i < L; ++i) {
      const double t = static_cast<double>(i) / rate;
      if (t < u0 || t >= d1) continue;
      const double g = t < u1 ? kGain * (t - u0) / (u1 - u0) : t < d0 ? kGain : kGain * (d1 - t) / (d1 - d0);
      double v = 0;
      for (const int m : row.notes) {
        const double f = 440 * std::pow(2.0, (m - 69) / 12.0);
        for (int k = 1; k <= 6; ++k) v += std::sin(2 * kPi * k * f * (t - u0)) / k;
      }
      y[i] += g * v;
    }
  }
  const auto c15 = static_cast<std::size_t>(std::lround(15 * rate));
  double pk = 0;
  for (std::size_t i = 0; i < c15; ++i) pk = std::max(pk, std::abs(y[i]));
  const double k = pk > 0 ? 0.5 / pk : 1;
  std::vector<float> out(L);
  for (std::size_t i = 0; i < L; ++i) {
    out[i] = static_cast<float>(i < c15 ? k * y[i] : std::clamp(4 * k * y[i], -0.5, 0.5) * (0.989 / 0.5));
  }
  return out;
}

}  // namespace ondaleum::analyze::testing
