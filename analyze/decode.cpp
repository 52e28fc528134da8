#include "analyze/decode.hpp"

#include <fcntl.h>
#include <sndfile.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

namespace ondaleum::analyze {
namespace {

struct CloseFile {
  void operator()(SNDFILE* f) const { sf_close(f); }
};
using File = std::unique_ptr<SNDFILE, CloseFile>;

std::string withoutFullStop(std::string s) {
  while (!s.empty() && (s.back() == '.' || s.back() == ' ' || s.back() == '\n')) s.pop_back();
  return s;
}

bool isMpeg(int format) { return (format & SF_FORMAT_TYPEMASK) == SF_FORMAT_MPEG; }

// libsndfile's own words for a failure (and its decoders'), said the way a
// person who picked the file understands them.
std::string plainReason(std::string text, int format) {
  text = withoutFullStop(std::move(text));
  if (text.find("lost sync") != std::string::npos) {
    return "the audio data is damaged (the decoder lost its place in the stream)";
  }
  if (text.find("Unspecified internal error") != std::string::npos) {
    return isMpeg(format) ? "the MP3 data is damaged (its frames could not be decoded)" : "the audio data is damaged";
  }
  if (text.find("malformed") != std::string::npos) return "the file's header is damaged";
  if (text.starts_with("Error : ")) text.erase(0, 8);
  return text;
}

// Why libsndfile refused to open a file it could read.
std::string openFailure() {
  const int code = sf_error(nullptr);
  const std::string text = withoutFullStop(sf_strerror(nullptr));
  // With the descriptor already open and checked, "does not exist" is the
  // MPEG reader giving up on bytes that hold no audio frame.
  if (code == SF_ERR_UNRECOGNISED_FORMAT || text.find("does not exist") != std::string::npos) {
    return "not a recognised audio format";
  }
  return plainReason(text, 0);
}

// The length of an ID3v2 tag at the start of `head` (its 10-byte header, a
// size in four 7-bit bytes, and a 10-byte footer when flagged), 0 for none.
std::uint64_t id3v2Length(std::span<const std::uint8_t> head) {
  if (head.size() < 10 || head[0] != 'I' || head[1] != 'D' || head[2] != '3' || head[3] == 0xff ||
      head[4] == 0xff) {
    return 0;
  }
  std::uint64_t size = 0;
  for (int i = 6; i < 10; ++i) {
    if (head[i] & 0x80) return 0;
    size = size << 7 | head[i];
  }
  return 10 + size + ((head[5] & 0x10) ? 10 : 0);
}

// Formats libsndfile reads that never begin with a tag of their own: behind
// an ID3v2 tag (which some taggers put on any file, and web views skip),
// their bytes are handed over from the tag's end. An MP3's tag is its own
// reader's business.
bool startsUntagged(std::span<const std::uint8_t> magic) {
  if (magic.size() < 4) return false;
  const std::string_view m(reinterpret_cast<const char*>(magic.data()), 4);
  return m == "fLaC" || m == "OggS" || m == "RIFF" || m == "FORM";
}

// The most bytes a second of MP3 takes (320 kbit/s), and what a file may
// hold beyond its frames (an ID3v1 tag, a Xing frame, padding).
constexpr double kMp3MostBytesPerSecond = 40000;
constexpr double kMp3Slack = 8192;

bool lossyCodec(int format) {
  switch (format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_VORBIS:
    case SF_FORMAT_OPUS:
    case SF_FORMAT_MPEG_LAYER_I:
    case SF_FORMAT_MPEG_LAYER_II:
    case SF_FORMAT_MPEG_LAYER_III:
    case SF_FORMAT_GSM610:
    case SF_FORMAT_IMA_ADPCM:
    case SF_FORMAT_MS_ADPCM:
    case SF_FORMAT_VOX_ADPCM:
    case SF_FORMAT_G721_32:
    case SF_FORMAT_G723_24:
    case SF_FORMAT_G723_40:
    case SF_FORMAT_ULAW:
    case SF_FORMAT_ALAW:
    case SF_FORMAT_NMS_ADPCM_16:
    case SF_FORMAT_NMS_ADPCM_24:
    case SF_FORMAT_NMS_ADPCM_32:
      return true;
    default:
      return false;
  }
}

// One step of an integer sample format as full-scale floats; 0 for float
// and for everything not stored as plain integers.
double sampleStep(int format) {
  switch (format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8: return std::ldexp(1.0, -7);
    case SF_FORMAT_PCM_16:
    case SF_FORMAT_ALAC_16: return std::ldexp(1.0, -15);
    case SF_FORMAT_PCM_24:
    case SF_FORMAT_ALAC_24: return std::ldexp(1.0, -23);
    case SF_FORMAT_PCM_32:
    case SF_FORMAT_ALAC_32: return std::ldexp(1.0, -31);
    default: return 0;
  }
}

std::string formatName(int format) {
  SF_FORMAT_INFO info{};
  info.format = format & SF_FORMAT_TYPEMASK;
  if (sf_command(nullptr, SFC_GET_FORMAT_INFO, &info, sizeof info) == 0 && info.name) return info.name;
  return "audio";
}

// What libsndfile noted in its log: a data chunk that claims more bytes
// than the file holds, which it shortens ("data : 96000 (should be
// 47978)"), or a decoder that gave up partway and only logged why ("ERROR :
// FLAC__STREAM_DECODER_ERROR_STATUS_LOST_SYNC").
bool logHas(SNDFILE* f, bool (*sign)(const std::string& line)) {
  std::string log(16384, '\0');
  sf_command(f, SFC_GET_LOG_INFO, log.data(), static_cast<int>(log.size()));
  std::istringstream lines(log.c_str());
  for (std::string line; std::getline(lines, line);) {
    if (sign(line)) return true;
  }
  return false;
}

bool headerPromisesMore(SNDFILE* f) {
  return logHas(f, [](const std::string& line) {
    return (line.starts_with("data") || line.starts_with("SSND")) && line.find("(should be") != std::string::npos;
  });
}

bool decoderGaveUp(SNDFILE* f) {
  return logHas(f, [](const std::string& line) { return line.starts_with("ERROR"); });
}

// Makes room for n samples in v. Ten minutes of a channel is over 100 MB:
// asking for 2 MiB pages lets the kernel fault them in 512 times less often,
// which on a virtual machine costs more than the decoding itself.
void reserveChannel(Samples& v, std::size_t n) {
  if (n <= v.capacity()) return;
  Samples bigger;
  bigger.reserve(n);
  constexpr std::uintptr_t kHuge = std::uintptr_t(2) << 20;
  const auto begin = (reinterpret_cast<std::uintptr_t>(bigger.data()) + kHuge - 1) & ~(kHuge - 1);
  const auto end = reinterpret_cast<std::uintptr_t>(bigger.data() + n) & ~(kHuge - 1);
  if (end > begin) ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
  bigger.assign(v.begin(), v.end());
  v.swap(bigger);
}

constexpr std::size_t kBlock = 16384;  // frames per read

// Interleaved frames read a block at a time and scattered into the
// channels. 16-bit samples are read as integers and scaled here: the same
// floats libsndfile makes of them (x / 32768 is exact), without its pass
// over a float block in between.
class BlockReader {
 public:
  BlockReader(SNDFILE* f, int format, std::size_t channels)
      : f_(f), C_(channels), sixteenBit_((format & SF_FORMAT_SUBMASK) == SF_FORMAT_PCM_16) {
    if (sixteenBit_) {
      ints_.resize(kBlock * C_);
    } else {
      floats_.resize(kBlock * C_);
    }
  }

  // Up to `most` (≤ kBlock) frames; how many were read.
  std::size_t read(std::size_t most) {
    const auto n = static_cast<sf_count_t>(std::min(most, kBlock));
    const sf_count_t got = sixteenBit_ ? sf_readf_short(f_, ints_.data(), n) : sf_readf_float(f_, floats_.data(), n);
    return got > 0 ? static_cast<std::size_t>(got) : 0;
  }

  // The frames just read, into the channels from frame `at` on.
  // The frames just read into the first `frames` samples of each span.
  void scatterInto(std::size_t frames, std::span<const std::span<float>> out) const {
    std::vector<float*> dst;
    for (const auto& c : out) dst.push_back(c.data());
    if (sixteenBit_) {
      scatterTo(ints_.data(), frames, dst.data(), [](short v) { return static_cast<float>(v) * (1.0f / 32768.0f); });
    } else {
      scatterTo(floats_.data(), frames, dst.data(), [](float v) { return v; });
    }
  }

  void scatter(std::size_t frames, std::vector<Samples>& chans, std::size_t at) const {
    if (sixteenBit_) {
      scatterAs(ints_.data(), frames, chans, at, [](short v) { return static_cast<float>(v) * (1.0f / 32768.0f); });
    } else {
      scatterAs(floats_.data(), frames, chans, at, [](float v) { return v; });
    }
  }

 private:
  template <typename T, typename Scale>
  void scatterAs(const T* block, std::size_t frames, std::vector<Samples>& chans, std::size_t at, Scale scale) const {
    std::vector<float*> dst;
    for (auto& c : chans) dst.push_back(c.data() + at);
    scatterTo(block, frames, dst.data(), scale);
  }

  template <typename T, typename Scale>
  void scatterTo(const T* block, std::size_t frames, float* const* chans, Scale scale) const {
    if (C_ == 2) {
      float* l = chans[0];
      float* r = chans[1];
      for (std::size_t i = 0; i < frames; ++i) {
        l[i] = scale(block[2 * i]);
        r[i] = scale(block[2 * i + 1]);
      }
      return;
    }
    for (std::size_t c = 0; c < C_; ++c) {
      float* dst = chans[c];
      const T* src = block + c;
      for (std::size_t i = 0; i < frames; ++i) dst[i] = scale(src[i * C_]);
    }
  }

  SNDFILE* f_;
  std::size_t C_;
  bool sixteenBit_;
  std::vector<short> ints_;
  std::vector<float> floats_;
};

// Frames [from, to) through f, which stands at `from`, into channels that
// already hold that many. Returns how many it read.
std::size_t readRange(SNDFILE* f, int format, std::vector<Samples>& chans, std::size_t from, std::size_t to) {
  BlockReader reader(f, format, chans.size());
  std::size_t at = from;
  while (at < to) {
    const std::size_t n = reader.read(to - at);
    if (n == 0) break;
    reader.scatter(n, chans, at);
    at += n;
  }
  return at - from;
}

// Plain samples, each of a fixed size: integer PCM or floating point.
bool uncompressedSamples(int format) {
  switch (format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8:
    case SF_FORMAT_PCM_16:
    case SF_FORMAT_PCM_24:
    case SF_FORMAT_PCM_32:
    case SF_FORMAT_FLOAT:
    case SF_FORMAT_DOUBLE:
      return true;
    default:
      return false;
  }
}

// Every frame takes the same bytes, so a second handle can start reading at
// any frame and give exactly the samples the first would.
bool evenlyFramed(int format) {
  switch (format & SF_FORMAT_TYPEMASK) {
    case SF_FORMAT_WAV:
    case SF_FORMAT_WAVEX:
    case SF_FORMAT_AIFF:
    case SF_FORMAT_W64:
    case SF_FORMAT_RF64:
    case SF_FORMAT_CAF:
    case SF_FORMAT_AU:
      break;
    default:
      return false;
  }
  return uncompressedSamples(format);
}

// Below this many frames a second reader is not worth its start.
constexpr sf_count_t kHalvesFrom = 1 << 16;

// Reads the frames in two halves at once, the second through `second`;
// false (nothing read) when that handle cannot reach the middle.
bool readHalves(SNDFILE* f, SNDFILE* second, int format, std::size_t frames, std::vector<Samples>& chans,
                std::size_t& total) {
  const std::size_t mid = frames / 2;
  if (sf_seek(second, static_cast<sf_count_t>(mid), SEEK_SET) != static_cast<sf_count_t>(mid)) return false;
  for (auto& c : chans) {
    reserveChannel(c, frames);
    c.resize(frames);
  }
  std::size_t late = 0;
  std::size_t early = 0;
  {
    std::jthread other([&] { late = readRange(second, format, chans, mid, frames); });
    early = readRange(f, format, chans, 0, mid);
  }
  total = early < mid ? early : mid + late;
  for (auto& c : chans) c.resize(total);
  return true;
}

// bytes: the file's size, which bounds what a header can honestly announce.
// another: a second handle on the same bytes, for reading in two halves.
DecodeResult decodeOpen(SNDFILE* f, const SF_INFO& info, std::uint64_t bytes, ThreadBudget* budget,
                        const std::function<File()>& another, ChannelPool* reuse = nullptr) {
  DecodeResult out;
  if (info.channels <= 0 || info.samplerate <= 0) {
    out.reason = "no audio channels";
    return out;
  }
  const double rate = info.samplerate;
  if (headerPromisesMore(f)) {
    out.reason = "the file is truncated (it ends before the samples its header announces)";
    return out;
  }
  const auto C = static_cast<std::size_t>(info.channels);
  // Frames libsndfile knows of; a stream without a count reports a huge one.
  const bool counted = info.frames > 0 && info.frames < SF_COUNT_MAX / 2;
  if (counted && static_cast<double>(info.frames) / rate > kLongestSeconds) {
    out.status = DecodeResult::Status::TooLong;
    out.duration = static_cast<double>(info.frames) / rate;
    return out;
  }
  const auto cap = static_cast<std::size_t>(kLongestSeconds * rate) + 1;
  std::vector<Samples> chans;
  if (reuse) chans = std::move(*reuse);
  chans.resize(C);
  for (auto& c : chans) c.clear();
  // Room for the announced samples at once, unless the header announces
  // far more than its file could hold even compressed.
  const bool believable = counted && static_cast<std::uint64_t>(info.frames) * C <= 32 * bytes;
  std::size_t total = 0;
  bool read = false;
  if (believable && evenlyFramed(info.format) && info.frames >= kHalvesFrom && budget && budget->borrow(1) == 1) {
    File second = another();
    read = second && readHalves(f, second.get(), info.format, static_cast<std::size_t>(info.frames), chans, total);
    if (read && sf_error(second.get()) != SF_ERR_NO_ERROR) {
      out.reason = plainReason(sf_strerror(second.get()), info.format);
      budget->release(1);
      return out;
    }
    budget->release(1);
  }
  if (!read) {
    if (believable) {
      for (auto& c : chans) reserveChannel(c, static_cast<std::size_t>(info.frames));
    }
    BlockReader reader(f, info.format, C);
    for (;;) {
      const std::size_t got = reader.read(kBlock);
      if (got == 0) break;
      // Past the cap only the count goes on, for the message.
      if (total + got <= cap) {
        for (auto& c : chans) {
          if (total + got > c.capacity()) reserveChannel(c, std::max(total + got, 2 * c.capacity()));
          c.resize(total + got);
        }
        reader.scatter(got, chans, total);
      }
      total += got;
    }
  }
  out.duration = static_cast<double>(total) / rate;
  // MPEG frames are found by a sync pattern that other bytes hold by
  // chance: audio far too short for the file's bytes (whether the decoder
  // then stumbled or just stopped) is such a chance find.
  if (isMpeg(info.format) && static_cast<double>(bytes) > 2 * kMp3MostBytesPerSecond * out.duration + kMp3Slack) {
    out.reason = "no MP3 audio found (the bytes only look like MP3 frames in places)";
    return out;
  }
  if (sf_error(f) != SF_ERR_NO_ERROR) {
    out.reason = plainReason(sf_strerror(f), info.format);
    return out;
  }
  // A lossy stream's count is the decoder's estimate (encoder delay and
  // padding make it differ by a frame or so): it is held to a frame's
  // worth and a fiftieth of the length, a counted format to every sample.
  const std::size_t slack = lossyCodec(info.format) ? std::max<std::size_t>(4608, info.frames / 50) : 0;
  if (counted && total + slack < static_cast<std::size_t>(info.frames)) {
    out.reason = decoderGaveUp(f) ? "the audio data is damaged (the decoder lost its place in the stream)"
                 : lossyCodec(info.format)
                     ? "the file is truncated (it ends before the frames its header announces)"
                     : "the file is truncated (it ends before the samples its header announces)";
    return out;
  }
  if (out.duration > kLongestSeconds) {
    out.status = DecodeResult::Status::TooLong;
    return out;
  }
  if (total == 0) {
    out.reason = "the file holds no audio samples";
    return out;
  }
  out.status = DecodeResult::Status::Ok;
  out.audio.channels = std::move(chans);
  out.audio.rate = rate;
  out.audio.lossless = !lossyCodec(info.format);
  out.audio.step = out.audio.lossless ? sampleStep(info.format) : 0;
  out.audio.format = formatName(info.format);
  return out;
}

// f, when it reads what `info` describes.
File sameAs(File f, const SF_INFO& info) {
  if (!f) return f;
  SF_INFO got{};
  sf_command(f.get(), SFC_GET_CURRENT_SF_INFO, &got, sizeof got);
  const bool same = got.frames == info.frames && got.channels == info.channels && got.format == info.format &&
                    got.samplerate == info.samplerate;
  return same ? std::move(f) : nullptr;
}

// Bytes in memory as a libsndfile virtual file.
struct Memory {
  std::span<const std::uint8_t> bytes;
  sf_count_t at = 0;
};

sf_count_t memLength(void* user) { return static_cast<sf_count_t>(static_cast<Memory*>(user)->bytes.size()); }

sf_count_t memSeek(sf_count_t offset, int whence, void* user) {
  auto* m = static_cast<Memory*>(user);
  const auto size = static_cast<sf_count_t>(m->bytes.size());
  sf_count_t to = whence == SEEK_SET ? offset : whence == SEEK_CUR ? m->at + offset : size + offset;
  m->at = std::clamp<sf_count_t>(to, 0, size);
  return m->at;
}

sf_count_t memRead(void* ptr, sf_count_t count, void* user) {
  auto* m = static_cast<Memory*>(user);
  const auto size = static_cast<sf_count_t>(m->bytes.size());
  const sf_count_t n = std::clamp<sf_count_t>(size - m->at, 0, std::max<sf_count_t>(count, 0));
  if (n > 0) std::memcpy(ptr, m->bytes.data() + m->at, static_cast<std::size_t>(n));
  m->at += n;
  return n;
}

sf_count_t memWrite(const void*, sf_count_t, void*) { return 0; }
sf_count_t memTell(void* user) { return static_cast<Memory*>(user)->at; }

// A part of an open file, from `base` to its end, as a libsndfile virtual
// file.
struct FdSlice {
  int fd;
  off_t base;
  sf_count_t size;
  sf_count_t at = 0;
};

sf_count_t sliceLength(void* user) { return static_cast<FdSlice*>(user)->size; }

sf_count_t sliceSeek(sf_count_t offset, int whence, void* user) {
  auto* s = static_cast<FdSlice*>(user);
  const sf_count_t to = whence == SEEK_SET ? offset : whence == SEEK_CUR ? s->at + offset : s->size + offset;
  s->at = std::clamp<sf_count_t>(to, 0, s->size);
  return s->at;
}

sf_count_t sliceRead(void* ptr, sf_count_t count, void* user) {
  auto* s = static_cast<FdSlice*>(user);
  const sf_count_t n = std::clamp<sf_count_t>(s->size - s->at, 0, std::max<sf_count_t>(count, 0));
  if (n == 0) return 0;
  const ssize_t got = ::pread(s->fd, ptr, static_cast<std::size_t>(n), s->base + s->at);
  if (got <= 0) return 0;
  s->at += got;
  return got;
}

sf_count_t sliceTell(void* user) { return static_cast<FdSlice*>(user)->at; }

// What to do with a file libsndfile has opened: its handle and header, the
// bytes that hold its audio, and a way to open it once more.
using OpenedFile = std::function<DecodeResult(SNDFILE* f, const SF_INFO& info, std::uint64_t bytes,
                                              const std::function<File()>& another)>;

DecodeResult openFile(const std::string& path, const OpenedFile& use) {
  DecodeResult out;
  // Without blocking: opening a FIFO for reading would otherwise wait for a
  // writer that may never come, and hold back every later file.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    out.reason = errno == ENOENT ? "no such file" : std::strerror(errno);
    return out;
  }
  struct stat st{};
  if (::fstat(fd, &st) != 0) {
    out.reason = std::strerror(errno);
    ::close(fd);
    return out;
  }
  if (S_ISDIR(st.st_mode) || !S_ISREG(st.st_mode)) {
    ::close(fd);
    out.reason = S_ISDIR(st.st_mode) ? "it is a directory" : "it is not a regular file (a pipe, device or socket)";
    return out;
  }
  if (st.st_size == 0) {
    ::close(fd);
    out.reason = "the file is empty";
    return out;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  const auto size = static_cast<std::uint64_t>(st.st_size);
  std::uint8_t head[10] = {};
  const ssize_t got = ::pread(fd, head, sizeof head, 0);
  const std::uint64_t tag = id3v2Length(std::span(head, got > 0 ? std::size_t(got) : 0));
  std::uint8_t magic[4] = {};
  if (tag > 0 && tag < size && ::pread(fd, magic, sizeof magic, off_t(tag)) == 4 && startsUntagged(magic)) {
    // The bytes from the tag's end on, as a file of their own.
    FdSlice slice{fd, off_t(tag), static_cast<sf_count_t>(size - tag)};
    SF_VIRTUAL_IO io{sliceLength, sliceSeek, sliceRead, memWrite, sliceTell};
    SF_INFO info{};
    File f(sf_open_virtual(&io, SFM_READ, &info, &slice));
    if (!f) {
      out.reason = openFailure();
    } else {
      FdSlice again{fd, off_t(tag), static_cast<sf_count_t>(size - tag)};
      out = use(f.get(), info, size - tag, [&]() -> File {
        again.at = 0;
        SF_INFO info2{};
        return sameAs(File(sf_open_virtual(&io, SFM_READ, &info2, &again)), info);
      });
    }
    ::close(fd);
    return out;
  }
  SF_INFO info{};
  File f(sf_open_fd(fd, SFM_READ, &info, SF_TRUE));
  if (!f) {
    // sf_open_fd closes the descriptor on failure as well.
    out.reason = openFailure();
    return out;
  }
  // The same file once more, with a read position of its own.
  auto another = [&]() -> File {
    const int again = ::open(("/proc/self/fd/" + std::to_string(fd)).c_str(), O_RDONLY | O_CLOEXEC);
    if (again < 0) return nullptr;
    struct stat st2{};
    if (::fstat(again, &st2) != 0 || st2.st_dev != st.st_dev || st2.st_ino != st.st_ino) {
      ::close(again);
      return nullptr;
    }
    SF_INFO info2{};
    return sameAs(File(sf_open_fd(again, SFM_READ, &info2, SF_TRUE)), info);
  };
  // An MP3's leading tag (cover art, often) holds no frames.
  const std::uint64_t audioBytes = isMpeg(info.format) && tag < size ? size - tag : size;
  return use(f.get(), info, audioBytes, another);
}

// The checks every reading ends with: why a reading of `total` frames from
// f is not the whole recording, or "".
std::string incomplete(SNDFILE* f, const SF_INFO& info, std::uint64_t bytes, std::size_t total) {
  const double duration = static_cast<double>(total) / info.samplerate;
  if (isMpeg(info.format) && static_cast<double>(bytes) > 2 * kMp3MostBytesPerSecond * duration + kMp3Slack) {
    return "no MP3 audio found (the bytes only look like MP3 frames in places)";
  }
  if (sf_error(f) != SF_ERR_NO_ERROR) return plainReason(sf_strerror(f), info.format);
  const bool counted = info.frames > 0 && info.frames < SF_COUNT_MAX / 2;
  const std::size_t slack = lossyCodec(info.format) ? std::max<std::size_t>(4608, info.frames / 50) : 0;
  if (counted && total + slack < static_cast<std::size_t>(info.frames)) {
    return decoderGaveUp(f) ? "the audio data is damaged (the decoder lost its place in the stream)"
           : lossyCodec(info.format)
               ? "the file is truncated (it ends before the frames its header announces)"
               : "the file is truncated (it ends before the samples its header announces)";
  }
  if (total == 0) return "the file holds no audio samples";
  return "";
}

// Whether a seek lands on exactly the samples a reading from the start
// would give there: uncompressed samples.
bool seeksExactly(const SF_INFO& info) {
  switch (info.format & SF_FORMAT_TYPEMASK) {
    case SF_FORMAT_FLAC:
    case SF_FORMAT_OGG:
    case SF_FORMAT_MPEG:
      return false;
    default:
      break;
  }
  return uncompressedSamples(info.format) && info.seekable != 0;
}

// One reading of f from the start (where it stands) to its end, into the
// sink; the samples reached, counting those it let the reader skip.
std::size_t readInto(SNDFILE* f, const SF_INFO& info, SampleSink& sink) {
  BlockReader reader(f, info.format, static_cast<std::size_t>(info.channels));
  const bool seeks = seeksExactly(info);
  std::size_t total = 0;
  for (;;) {
    if (seeks) {
      const std::size_t to = sink.wanted(total);
      if (to > total && sf_seek(f, static_cast<sf_count_t>(to), SEEK_SET) == static_cast<sf_count_t>(to)) {
        sink.skipTo(to);
        total = to;
      }
    }
    const std::span<const std::span<float>> room = sink.space();
    const std::size_t got = reader.read(room.empty() ? kBlock : room[0].size());
    if (got == 0) break;
    reader.scatterInto(got, room);
    sink.wrote(got);
    total += got;
  }
  return total;
}

DecodeResult streamOpen(SNDFILE* f, const SF_INFO& info, std::uint64_t bytes, const std::function<File()>& another,
                        const std::function<SampleSink*(const AudioFacts&)>& start) {
  DecodeResult out;
  if (info.channels <= 0 || info.samplerate <= 0) {
    out.reason = "no audio channels";
    return out;
  }
  if (headerPromisesMore(f)) {
    out.reason = "the file is truncated (it ends before the samples its header announces)";
    return out;
  }
  AudioFacts facts;
  facts.rate = info.samplerate;
  facts.channels = static_cast<std::size_t>(info.channels);
  facts.frames = info.frames > 0 && info.frames < SF_COUNT_MAX / 2 ? static_cast<std::size_t>(info.frames) : 0;
  facts.lossless = !lossyCodec(info.format);
  facts.step = facts.lossless ? sampleStep(info.format) : 0;
  facts.format = formatName(info.format);
  SampleSink* sink = start(facts);
  if (!sink) {
    out.reason = "no audio channels";
    return out;
  }
  // The first reading proves the file whole before another begins.
  const std::size_t total = readInto(f, info, *sink);
  out.duration = static_cast<double>(total) / info.samplerate;
  out.reason = incomplete(f, info, bytes, total);
  if (!out.reason.empty()) return out;

  for (int readings = 1; sink->endReading(); ++readings) {
    // A fresh decoder for each further reading: one that seeks back to the
    // start may not give the same samples (an MP3 decoder's state at its
    // first frames, for one).
    File again = another();
    SNDFILE* next = again.get();
    if (!next && sf_seek(f, 0, SEEK_SET) == 0) next = f;
    const std::size_t got = next && readings < 3 ? readInto(next, info, *sink) : 0;
    if (got != total || sf_error(next) != SF_ERR_NO_ERROR) {
      out.reason = "the file changed while it was being read";
      return out;
    }
  }
  out.status = DecodeResult::Status::Ok;
  out.audio.rate = facts.rate;
  out.audio.lossless = facts.lossless;
  out.audio.step = facts.step;
  out.audio.format = facts.format;
  return out;
}

}  // namespace

DecodeResult decodeFile(const std::string& path, ThreadBudget* budget, ChannelPool* reuse) {
  return openFile(path, [&](SNDFILE* f, const SF_INFO& info, std::uint64_t bytes, const std::function<File()>& another) {
    return decodeOpen(f, info, bytes, budget, another, reuse);
  });
}

DecodeResult streamFile(const std::string& path, const std::function<SampleSink*(const AudioFacts&)>& start) {
  return openFile(path, [&](SNDFILE* f, const SF_INFO& info, std::uint64_t bytes, const std::function<File()>& another) {
    return streamOpen(f, info, bytes, another, start);
  });
}

DecodeResult decodeBytes(std::span<const std::uint8_t> bytes, ThreadBudget* budget) {
  DecodeResult out;
  if (bytes.empty()) {
    out.reason = "the file is empty";
    return out;
  }
  const std::uint64_t tag = id3v2Length(bytes);
  if (tag > 0 && tag < bytes.size() && startsUntagged(bytes.subspan(tag))) {
    bytes = bytes.subspan(tag);
  }
  Memory m{bytes};
  SF_VIRTUAL_IO io{memLength, memSeek, memRead, memWrite, memTell};
  SF_INFO info{};
  File f(sf_open_virtual(&io, SFM_READ, &info, &m));
  if (!f) {
    out.reason = openFailure();
    return out;
  }
  Memory again{bytes};
  auto another = [&]() -> File {
    SF_INFO info2{};
    return sameAs(File(sf_open_virtual(&io, SFM_READ, &info2, &again)), info);
  };
  return decodeOpen(f.get(), info, bytes.size(), budget, another);
}

}  // namespace ondaleum::analyze
