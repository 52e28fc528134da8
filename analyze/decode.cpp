#include "analyze/decode.hpp"

#include <fcntl.h>
#include <sndfile.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <sstream>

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

// Why libsndfile refused to open a file it could read.
std::string openFailure() {
  const int code = sf_error(nullptr);
  const std::string text = withoutFullStop(sf_strerror(nullptr));
  // With the descriptor already open and checked, "does not exist" is the
  // MPEG reader giving up on bytes that hold no audio frame.
  if (code == SF_ERR_UNRECOGNISED_FORMAT || text.find("does not exist") != std::string::npos) {
    return "not a recognised audio format";
  }
  return text;
}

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

std::string formatName(int format) {
  SF_FORMAT_INFO info{};
  info.format = format & SF_FORMAT_TYPEMASK;
  if (sf_command(nullptr, SFC_GET_FORMAT_INFO, &info, sizeof info) == 0 && info.name) return info.name;
  return "audio";
}

// libsndfile shortens a data chunk that claims more bytes than the file
// holds and notes it in its log ("data : 96000 (should be 47978)").
bool headerPromisesMore(SNDFILE* f) {
  std::string log(16384, '\0');
  sf_command(f, SFC_GET_LOG_INFO, log.data(), static_cast<int>(log.size()));
  std::istringstream lines(log.c_str());
  for (std::string line; std::getline(lines, line);) {
    if ((line.starts_with("data") || line.starts_with("SSND")) && line.find("(should be") != std::string::npos) {
      return true;
    }
  }
  return false;
}

// Makes room for n samples in v. Ten minutes of a channel is over 100 MB:
// asking for 2 MiB pages lets the kernel fault them in 512 times less often,
// which on a virtual machine costs more than the decoding itself.
void reserveChannel(std::vector<float>& v, std::size_t n) {
  if (n <= v.capacity()) return;
  std::vector<float> bigger;
  bigger.reserve(n);
  constexpr std::uintptr_t kHuge = std::uintptr_t(2) << 20;
  const auto begin = (reinterpret_cast<std::uintptr_t>(bigger.data()) + kHuge - 1) & ~(kHuge - 1);
  const auto end = reinterpret_cast<std::uintptr_t>(bigger.data() + n) & ~(kHuge - 1);
  if (end > begin) ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
  bigger.assign(v.begin(), v.end());
  v.swap(bigger);
}

// bytes: the file's size, which bounds what a header can honestly announce.
DecodeResult decodeOpen(SNDFILE* f, const SF_INFO& info, std::uint64_t bytes) {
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
  std::vector<std::vector<float>> chans(C);
  // Room for the announced samples at once, unless the header announces
  // far more than its file could hold even compressed.
  if (counted && static_cast<std::uint64_t>(info.frames) * C <= 32 * bytes) {
    for (auto& c : chans) reserveChannel(c, static_cast<std::size_t>(info.frames));
  }
  constexpr std::size_t kBlock = 16384;
  std::vector<float> block(kBlock * C);
  std::size_t total = 0;
  for (;;) {
    const sf_count_t n = sf_readf_float(f, block.data(), static_cast<sf_count_t>(kBlock));
    if (n <= 0) break;
    const auto got = static_cast<std::size_t>(n);
    // Past the cap only the count goes on, for the message.
    if (total + got <= cap) {
      for (std::size_t c = 0; c < C; ++c) {
        if (total + got > chans[c].capacity()) reserveChannel(chans[c], std::max(total + got, 2 * chans[c].capacity()));
        chans[c].resize(total + got);
        float* dst = chans[c].data() + total;
        const float* src = block.data() + c;
        for (std::size_t i = 0; i < got; ++i) dst[i] = src[i * C];
      }
    }
    total += got;
  }
  if (sf_error(f) != SF_ERR_NO_ERROR) {
    out.reason = withoutFullStop(sf_strerror(f));
    return out;
  }
  out.duration = static_cast<double>(total) / rate;
  // A lossy stream's count is the decoder's estimate (encoder delay and
  // padding make it differ by a frame or so); only a counted format promises.
  if (counted && !lossyCodec(info.format) && total < static_cast<std::size_t>(info.frames)) {
    out.reason = "the file is truncated (it ends before the samples its header announces)";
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
  out.audio.format = formatName(info.format);
  return out;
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

}  // namespace

DecodeResult decodeFile(const std::string& path) {
  DecodeResult out;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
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
  if (S_ISDIR(st.st_mode)) {
    ::close(fd);
    out.reason = "it is a directory";
    return out;
  }
  if (S_ISREG(st.st_mode) && st.st_size == 0) {
    ::close(fd);
    out.reason = "the file is empty";
    return out;
  }
  SF_INFO info{};
  File f(sf_open_fd(fd, SFM_READ, &info, SF_TRUE));
  if (!f) {
    // sf_open_fd closes the descriptor on failure as well.
    out.reason = openFailure();
    return out;
  }
  return decodeOpen(f.get(), info, static_cast<std::uint64_t>(st.st_size));
}

DecodeResult decodeBytes(std::span<const std::uint8_t> bytes) {
  DecodeResult out;
  if (bytes.empty()) {
    out.reason = "the file is empty";
    return out;
  }
  Memory m{bytes};
  SF_VIRTUAL_IO io{memLength, memSeek, memRead, memWrite, memTell};
  SF_INFO info{};
  File f(sf_open_virtual(&io, SFM_READ, &info, &m));
  if (!f) {
    out.reason = openFailure();
    return out;
  }
  return decodeOpen(f.get(), info, bytes.size());
}

}  // namespace ondaleum::analyze
