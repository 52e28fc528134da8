// A file read twice in blocks gives the record that decoding it whole and
// scanning the buffer gives, to the bit, in every format the decoder
// treats differently (16-bit, 24-bit and float PCM, FLAC, lossy codecs whose
// decoders carry state from frame to frame), with and without spare threads.

#include <gtest/gtest.h>

#include <cmath>

#include "analyze/analyze.hpp"
#include "analyze/tests/audio_files.hpp"
#include "track/report.hpp"

namespace ondaleum::analyze {
namespace {

using testing::TempDir;

// The scan time is set to 0 so that two runs of the same file give identical JSON. A failure is
// recorded as the scan error followed by the decode reason.
std::string record(const ScanOutcome& s, const DecodeResult& d) {
  if (!s.result) return "error: " + s.error + d.reason;
  track::TrackResult r = *s.result;
  r.ms = 0;
  return track::reportJson({"f", d.audio.format, d.audio.lossless ? "" : "lossy"}, r);
}

// Each channel has its own multiple of 261.63 Hz plus a shared 392 Hz tone, so channels differ.
// With a gain of 0.9 the sum passes 0.999 and is clamped.
std::vector<std::vector<float>> chord(double rate, double seconds, std::size_t channels, double gain) {
  const auto L = static_cast<std::size_t>(rate * seconds);
  std::vector<std::vector<float>> ch(channels, std::vector<float>(L));
  for (std::size_t c = 0; c < channels; ++c) {
    for (std::size_t i = 0; i < L; ++i) {
      const double t = static_cast<double>(i) / rate;
      const double v = gain * (std::sin(2 * M_PI * 261.63 * (c + 1) * t) + 0.7 * std::sin(2 * M_PI * 392 * t));
      ch[c][i] = static_cast<float>(std::clamp(v, -0.999, 0.999));  // driven into flat tops
    }
  }
  return ch;
}

TEST(Stream, EveryFormatGivesTheRecordOfTheWholeBuffer) {
  TempDir dir;
  struct Case {
    const char* name;
    std::vector<std::vector<float>> ch;
    int rate, format;
  };
  // One file for each format that the decoder treats differently. Lengths and channel counts vary,
  // so block edges fall in different places.
  const std::vector<Case> cases{
      {"clipped.wav", chord(44100, 40, 2, 0.9), 44100, SF_FORMAT_WAV | SF_FORMAT_PCM_16},
      {"deep.flac", chord(48000, 13, 1, 0.4), 48000, SF_FORMAT_FLAC | SF_FORMAT_PCM_24},
      {"float.wav", chord(22050, 9, 3, 0.3), 22050, SF_FORMAT_WAV | SF_FORMAT_FLOAT},
      {"lossy.ogg", chord(44100, 12, 2, 0.5), 44100, SF_FORMAT_OGG | SF_FORMAT_VORBIS},
      {"lossy.mp3", chord(44100, 12, 2, 0.5), 44100, SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir / c.name;
    ASSERT_TRUE(testing::writeAudio(path, c.ch, c.rate, c.format));
    DecodeResult whole = decodeFile(path);
    ASSERT_EQ(whole.status, DecodeResult::Status::Ok) << whole.reason;
    const std::string expected = record(scanAudio(whole.audio, 440), whole);
    // With 0 and with 1 spare thread, the streamed record must match the whole-buffer record
    // exactly.
    for (unsigned spare : {0u, 1u}) {
      ThreadBudget budget(spare);
      DecodeResult streamed;
      // streamAndScan fills streamed as an output, so its format, lossless flag and reason feed
      // the record as decodeFile's result does.
      const ScanOutcome s = streamAndScan(path, 440, &budget, streamed);
      EXPECT_EQ(record(s, streamed), expected) << spare << " spare threads";
    }
  }
}

TEST(Stream, BadFilesFailBeforeTheSecondReadingWithTheWholeDecodersReason) {
  TempDir dir;
  ASSERT_TRUE(testing::writeAudio(dir / "cut.wav", chord(8000, 3, 2, 0.3), 8000, SF_FORMAT_WAV | SF_FORMAT_PCM_16));
  // The audio data is 8000 × 3 × 2 channels × 2 bytes = 96000 bytes, so cutting the file to 20000
  // bytes leaves the header announcing far more samples than remain.
  std::filesystem::resize_file(dir / "cut.wav", 20000);
  for (const std::string name : {"cut.wav", "missing.wav"}) {
    DecodeResult streamed;
    // No budget, so there are no spare threads; the failure must still be found before any scan
    // result exists.
    const ScanOutcome s = streamAndScan(dir / name, 440, nullptr, streamed);
    EXPECT_FALSE(s.result);
    EXPECT_EQ(streamed.status, DecodeResult::Status::Failed);
    // The streamed failure gives the same reason that decoding the whole file gives.
    EXPECT_EQ(streamed.reason, decodeFile(dir / name).reason);
  }
}

}  // namespace
}  // namespace ondaleum::analyze
