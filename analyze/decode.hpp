#pragma once
// Decoding an audio file for `ondaleum analyze`: libsndfile (WAV, AIFF,
// FLAC, Ogg Vorbis, Opus, MP3, …) at the file's own sample rate, every
// channel kept, as full-scale ±1 floats.

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "analyze/threads.hpp"

namespace ondaleum::analyze {

// An allocator whose new elements start uninitialised: the decoder writes
// every sample, and zeroing a few hundred megabytes first would be a pass
// of its own, in one thread, over memory the kernel must first provide.
template <typename T>
struct UninitialisedAllocator : std::allocator<T> {
  template <typename U>
  struct rebind {
    using other = UninitialisedAllocator<U>;
  };
  UninitialisedAllocator() = default;
  template <typename U>
  UninitialisedAllocator(const UninitialisedAllocator<U>&) noexcept {}
  template <typename U>
  void construct(U* p) noexcept {
    ::new (static_cast<void*>(p)) U;
  }
  template <typename U, typename... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
};

// One channel's samples.
using Samples = std::vector<float, UninitialisedAllocator<float>>;

// Channel buffers kept from one file for the next, so that a thread going
// through many files asks the kernel for fresh memory (which it must clear
// and, on a virtual machine, often first obtain from the host) only once.
using ChannelPool = std::vector<Samples>;

// Files longer than this are not scanned (seconds).
inline constexpr double kLongestSeconds = 600;

struct Decoded {
  std::vector<Samples> channels;  // all of one length
  double rate = 0;                           // Hz
  // Whether flat tops survive the format: false for lossy codecs, whose
  // rounding hides clipping ("lossy" is then the verdict's reason).
  bool lossless = true;
  // One step of the file's integer samples (2^-15 for 16-bit), 0 for float.
  double step = 0;
  std::string format;  // "WAV", "FLAC", … for the record
};

struct DecodeResult {
  enum class Status { Ok, Failed, TooLong };
  Status status = Status::Failed;
  Decoded audio;          // when Ok
  std::string reason;     // when Failed: why, without the file's name
  double duration = 0;    // s, when known (always for Ok and TooLong)
};

// Reads the file at `path`. A missing, unreadable, empty, truncated or
// undecodable file, or one without samples, fails with a reason; a file
// longer than kLongestSeconds is TooLong (its samples are not kept).
// Uncompressed samples are read in two halves at once when `budget` has a
// spare thread; the channels are made in `reuse`'s buffers, if given.
DecodeResult decodeFile(const std::string& path, ThreadBudget* budget = nullptr, ChannelPool* reuse = nullptr);

// What the header of a file about to be read tells.
struct AudioFacts {
  double rate = 0;
  std::size_t channels = 0;
  std::size_t frames = 0;  // as the header counts them, 0 when it does not
  bool lossless = true;
  double step = 0;
  std::string format;
};

// Where the samples of a file read in blocks go (a track::StreamScan, say).
class SampleSink {
 public:
  virtual ~SampleSink() = default;
  // Room for the next samples, one span per channel, all of one length.
  virtual std::span<const std::span<float>> space() = 0;
  virtual void wrote(std::size_t n) = 0;
  // The reading has reached the end; whether the sink wants another, from
  // the start.
  virtual bool endReading() = 0;
  // The first sample of this reading the sink still needs (`at`, the
  // samples handed over so far, or later). A reader that can move there
  // exactly does, and says so with skipTo().
  virtual std::size_t wanted(std::size_t at) { return at; }
  virtual void skipTo(std::size_t) {}
};

// Reads the file at `path`, block by block, into the sink `start` gives
// for its facts, as many times as the sink asks (at most three): the first
// reading checks the file as decodeFile() does (a file that fails gets the
// same reason, before any other reading), and every later one must give
// as many samples. Any length; no channel is ever held whole. When Ok,
// `audio` has everything but the channels.
DecodeResult streamFile(const std::string& path, const std::function<SampleSink*(const AudioFacts&)>& start);

// The same decoding from bytes in memory.
DecodeResult decodeBytes(std::span<const std::uint8_t> bytes, ThreadBudget* budget = nullptr);

}  // namespace ondaleum::analyze
