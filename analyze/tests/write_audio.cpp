// Test helper: writes 16-bit interleaved samples from standard input to an
// audio file through libsndfile, so tests in Node can make a FLAC or an MP3
// (with the Xing frame that counts its frames).
//   analyze_write_audio OUT.flac|OUT.mp3|OUT.wav RATE CHANNELS < samples.s16le
#include <sndfile.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s OUT RATE CHANNELS < s16le\n", argv[0]);
    return 2;
  }
  const std::string out = argv[1];
  SF_INFO info{};
  info.samplerate = std::atoi(argv[2]);
  info.channels = std::atoi(argv[3]);
  const auto endsWith = [&](const std::string& ext) {
    return out.size() > ext.size() && out.substr(out.size() - ext.size()) == ext;
  };
  info.format = endsWith(".flac") ? SF_FORMAT_FLAC | SF_FORMAT_PCM_16
                : endsWith(".mp3") ? SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III
                                   : SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  std::vector<short> samples;
  short buf[4096];
  for (std::size_t n; (n = std::fread(buf, sizeof(short), 4096, stdin)) > 0;) {
    samples.insert(samples.end(), buf, buf + n);
  }
  SNDFILE* f = sf_open(out.c_str(), SFM_WRITE, &info);
  if (!f) {
    std::fprintf(stderr, "%s\n", sf_strerror(nullptr));
    return 1;
  }
  const sf_count_t frames = static_cast<sf_count_t>(samples.size()) / info.channels;
  const bool ok = sf_writef_short(f, samples.data(), frames) == frames;
  sf_close(f);
  return ok ? 0 : 1;
}
