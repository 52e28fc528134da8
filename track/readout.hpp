#pragma once
// The spectrogram's readout of one point: time, frequency, the nearest note
// with its cents from A4, and the level of the scan's cell there, as one
// line: "1:23.4 · 440.0 Hz · A4 +0¢ · −18 dB".

#include <string>

namespace ondaleum::track {

// "m:ss.t" of max(0, ⌊10·t + 1e-6⌋ / 10): "1:23.4".
std::string mmssTenths(double t);

// The level of a spectrogram byte v (0..255): round(v·120/255 − 120) dB with
// U+2212, "below −120 dB" for 0, "–" outside 0..255.
std::string levelText(int v);

// The whole line; a frequency without a note (not finite and > 0) reads "–"
// in the frequency and note places.
std::string readoutText(double t, double f, double a4, int v);

}  // namespace ondaleum::track
