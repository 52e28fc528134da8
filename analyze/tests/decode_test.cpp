/*
 * Tests decodeFile and decodeBytes on files the tests write themselves with writeAudio. Lossless
 * files must give back their exact samples, rate and format name, and lossy ones must be marked.
 * Each kind of bad input must fail with a fixed reason, which problemLine turns into one line
 * naming the quoted path. Each test has its own TempDir, so its files go when the test ends. A
 * ThreadBudget of one spare thread covers the read in two halves, and borrowing again afterwards
 * shows the thread was given back.
 */
#include "analyze/decode.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <random>

#include "analyze/analyze.hpp"
#include "analyze/tests/audio_files.hpp"

namespace ondaleum::analyze {
namespace {

using testing::TempDir;
using testing::writeAudio;

// Copies each decoded channel into a plain float vector, so whole channels compare with == against
// the vectors that were written.
std::vector<std::vector<float>> asVectors(const std::vector<Samples>& chans) {
  std::vector<std::vector<float>> out;
  for (const Samples& c : chans) out.emplace_back(c.begin(), c.end());
  return out;
}

// Two sawtooth ramps whose values are whole multiples of 1/32768 within ±1500/32768, so 16-bit PCM
// stores them exactly and every lossless format must return them bit for bit; for example, i = 0
// gives -1000/32768 on the left and -1500/32768 on the right.
std::vector<std::vector<float>> stereoRamp(std::size_t L) {
  std::vector<std::vector<float>> c(2, std::vector<float>(L));
  for (std::size_t i = 0; i < L; ++i) {
    c[0][i] = static_cast<float>(static_cast<int>(i % 2000) - 1000) / 32768.0f;
    c[1][i] = static_cast<float>(static_cast<int>((i * 7) % 3000) - 1500) / 32768.0f;
  }
  return c;
}

TEST(Decode, LosslessFilesGiveBackTheirSamplesAtTheirOwnRate) {
  TempDir dir;
  const auto chans = stereoRamp(20000);
  // Each entry pairs a file name and its libsndfile format with the format name decodeFile must
  // report.
  for (const auto& [name, format, formatName] :
       {std::tuple{"f.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, "WAV (Microsoft)"},
        std::tuple{"p.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, "WAV (Microsoft)"},
        std::tuple{"p.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, "FLAC (Free Lossless Audio Codec)"}}) {
    // 22050 Hz is not a usual rate, so the rate check shows the decoded audio keeps the file's own
    // rate.
    ASSERT_TRUE(writeAudio(dir / name, chans, 22050, format)) << name;
    const DecodeResult d = decodeFile(dir / name);
    ASSERT_EQ(d.status, DecodeResult::Status::Ok) << name << ": " << d.reason;
    EXPECT_EQ(d.audio.rate, 22050);
    EXPECT_TRUE(d.audio.lossless);
    EXPECT_EQ(d.audio.format, formatName);
    EXPECT_EQ(asVectors(d.audio.channels), chans) << name;
  }
}

TEST(Decode, LossyCodecsAreMarkedSoTheClipCheckIsNotTrusted) {
  TempDir dir;
  // Vorbis changes the samples, so this test checks only the channel count, the rate and the
  // lossless flag, not the values.
  ASSERT_TRUE(writeAudio(dir / "a.ogg", stereoRamp(44100), 44100, SF_FORMAT_OGG | SF_FORMAT_VORBIS));
  const DecodeResult d = decodeFile(dir / "a.ogg");
  ASSERT_EQ(d.status, DecodeResult::Status::Ok) << d.reason;
  EXPECT_FALSE(d.audio.lossless);
  EXPECT_EQ(d.audio.channels.size(), 2u);
  EXPECT_EQ(d.audio.rate, 44100);
  // The lossy flag must reach the report line: "lossless" is false with "lossy" as the reason, and
  // the exactness text warns of a lossy file.
  const std::string line = analyzeFile(dir / "a.ogg", 440, false).text;
  EXPECT_NE(line.find(R"("lossless":false,"why":"lossy")"), std::string::npos);
  EXPECT_NE(line.find(R"("exactness":"Lossy file (MP3, AAC, OGG…))"), std::string::npos);
}

// One line per bad file, each named as given: missing, directory, empty,
// truncated, random bytes, text, too long.
TEST(Decode, BadInputsSayWhy) {
  TempDir dir;
  ASSERT_TRUE(writeAudio(dir / "whole.wav", stereoRamp(48000), 48000, SF_FORMAT_WAV | SF_FORMAT_PCM_16));
  {
    // The truncated copy keeps the header and the first half of the bytes, so the header still
    // announces all 48000 frames while the samples stop early.
    std::ifstream in(dir / "whole.wav", std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), {});
    std::ofstream(dir / "truncated.wav", std::ios::binary) << bytes.substr(0, bytes.size() / 2);
  }
  // A directory named like a WAV, so its name alone cannot make it look like audio.
  std::filesystem::create_directory(dir / "folder.wav");
  std::ofstream(dir / "empty.wav").close();
  {
    // A fixed seed gives the same random bytes on every run, so the expected reason is always the
    // same.
    std::mt19937 rng(7);
    std::ofstream out(dir / "random.wav", std::ios::binary);
    for (int i = 0; i < 65536; ++i) out.put(static_cast<char>(rng() & 0xff));
  }
  {
    // Plain text under an .mp3 name must be refused like the random bytes, whatever its extension
    // says.
    std::ofstream out(dir / "text.mp3");
    for (int i = 0; i < 200; ++i) out << "This is a text file, not a recording.\n";
  }
  // Eleven minutes of silence at 1 kHz keep the file small.
  ASSERT_TRUE(writeAudio(dir / "long.wav", {std::vector<float>(660 * 1000, 0.0f)}, 1000,
                         SF_FORMAT_WAV | SF_FORMAT_PCM_16));

  // In each expected line, NAME stands for the path in double quotes. The long file decodes, but
  // it is refused for its length, so its line has no "Could not decode" prefix: 660000 samples at
  // 1000 Hz is 660 s, which is 11:00.
  const std::pair<std::string, std::string> cases[] = {
      {"missing.wav", "Could not decode NAME: no such file"},
      {"folder.wav", "Could not decode NAME: it is a directory"},
      {"empty.wav", "Could not decode NAME: the file is empty"},
      {"truncated.wav",
       "Could not decode NAME: the file is truncated (it ends before the samples its header announces)"},
      {"random.wav", "Could not decode NAME: not a recognised audio format"},
      {"text.mp3", "Could not decode NAME: not a recognised audio format"},
      {"long.wav", "NAME: This track is 11:00 long. Whole-track analysis covers up to 10 minutes."},
  };
  for (const auto& [name, want] : cases) {
    const std::string path = dir / name;
    const DecodeResult d = decodeFile(path);
    // Every case, the too-long file included, must come back with a status other than Ok.
    EXPECT_NE(d.status, DecodeResult::Status::Ok) << name;
    std::string expected = want;
    // Replaces the first "NAME" (four characters) with the quoted path, as problemLine prints it.
    expected.replace(expected.find("NAME"), 4, "\"" + path + "\"");
    EXPECT_EQ(problemLine(path, d), expected);
  }

  // The check runs only when not root, because root can read a file with no permissions.
  if (::geteuid() != 0) {  // root reads anything
    std::ofstream(dir / "locked.wav") << "x";
    ::chmod((dir / "locked.wav").c_str(), 0);
    // The reason is compared raw here, not through problemLine, and is the system's text for a
    // denied read.
    EXPECT_EQ(decodeFile(dir / "locked.wav").reason, "Permission denied");
  }
}

// With a spare thread, uncompressed files are read in two halves at once:
// the same samples, and a file that ends early is still found out.
TEST(Decode, TwoHalvesReadTheSameSamples) {
  TempDir dir;
  // An odd frame count, 200001, so the two halves cannot be the same length, and the split has to
  // place the extra frame.
  const auto chans = stereoRamp(200001);
  for (const auto& [name, format] : {std::pair{"p16.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16},
                                     std::pair{"p24.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_24},
                                     std::pair{"f.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT},
                                     std::pair{"p.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16}}) {
    ASSERT_TRUE(writeAudio(dir / name, chans, 48000, format)) << name;
    // One spare thread, so decodeFile can borrow it to read the second half at the same time.
    ThreadBudget budget(1);
    const DecodeResult d = decodeFile(dir / name, &budget);
    ASSERT_EQ(d.status, DecodeResult::Status::Ok) << name << ": " << d.reason;
    EXPECT_EQ(asVectors(d.audio.channels), chans) << name;
    // borrow(5) gets 1 only if decodeFile released the thread it borrowed, and 0 if it kept it.
    EXPECT_EQ(budget.borrow(5), 1u) << name << ": the thread is given back";
  }
  std::ifstream in(dir / "p16.wav", std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), {});
  // Cutting at three quarters leaves the first half whole and makes the second half run short, so
  // truncation must be found in the half read on the other thread.
  std::ofstream(dir / "short.wav", std::ios::binary) << bytes.substr(0, bytes.size() * 3 / 4);
  ThreadBudget budget(1);
  const DecodeResult d = decodeFile(dir / "short.wav", &budget);
  EXPECT_EQ(d.reason, "the file is truncated (it ends before the samples its header announces)");
  const std::span<const std::uint8_t> whole(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  // After that failure, the same budget still decodes the whole bytes in memory to the original
  // samples.
  EXPECT_EQ(asVectors(decodeBytes(whole, &budget).audio.channels), chans);
}

TEST(Decode, BytesInMemoryDecodeAsTheFileDoes) {
  TempDir dir;
  // A small FLAC file, so the bytes in memory can be compared against decodeFile on the same file.
  ASSERT_TRUE(writeAudio(dir / "a.flac", stereoRamp(5000), 8000, SF_FORMAT_FLAC | SF_FORMAT_PCM_16));
  std::ifstream in(dir / "a.flac", std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), {});
  const DecodeResult d =
      decodeBytes({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
  ASSERT_EQ(d.status, DecodeResult::Status::Ok) << d.reason;
  EXPECT_EQ(asVectors(d.audio.channels), asVectors(decodeFile(dir / "a.flac").audio.channels));
  // An empty span gives the same reason as an empty file on disk.
  EXPECT_EQ(decodeBytes({}).reason, "the file is empty");
  // A RIFF tag followed by three bytes is far too short for a header, so it must fail; the test
  // checks only that it fails, not the reason.
  const std::uint8_t junk[] = {'R', 'I', 'F', 'F', 1, 2, 3};
  EXPECT_EQ(decodeBytes(junk).status, DecodeResult::Status::Failed);
}

}  // namespace
}  // namespace ondaleum::analyze
