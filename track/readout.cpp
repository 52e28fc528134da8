/*
 * Builds the spectrogram readout line: time to tenths, frequency and note through core::noteCents,
 * and a level decoded from the cell byte.
 */
#include "track/readout.hpp"

#include <cmath>
#include <cstdio>

#include "core/format.hpp"
#include "core/note_axis.hpp"
#include "track/insight.hpp"

namespace ondaleum::track {

std::string mmssTenths(double t) {
  double tenths = std::floor(10 * t + 1e-6);
  if (!(tenths > 0)) tenths = 0;
  const auto n = static_cast<long long>(tenths);
  char buf[64];
  // n counts tenths: n = 834 gives 834 / 600 = 1 minute, 83 % 60 = 23 seconds and 4 tenths,
  // "1:23.4".
  std::snprintf(buf, sizeof buf, "%lld:%02lld.%lld", n / 600, (n / 10) % 60, n % 10);
  return buf;
}

std::string levelText(int v) {
  if (v < 0 || v > 255) return "\u2013";
  if (v == 0) return "below \u2212120 dB";
  // v = 1 gives −119.53, which num rounds to "−120 dB".
  return num(v * 120.0 / 255 - 120) + " dB";
}

std::string readoutText(double t, double f, double a4, int v) {
  const std::string note = core::noteCents(f, a4);
  const bool known = !note.empty();
  return mmssTenths(t) + " \u00b7 " + (known ? core::toFixed(f, 1) + " Hz" : "\u2013") + " \u00b7 " +
         (known ? note : "\u2013") + " \u00b7 " + levelText(v);
}

}  // namespace ondaleum::track
