/*
 * Sends descriptor 2 to /dev/null while an instance lives, so whatever libraries print there
 * vanishes. std::cerr is redirected to a duplicate of the original stderr, so its messages still
 * appear. If any step fails, nothing is redirected. The destructor puts the saved descriptor back
 * on 2.
 */
#include "analyze/silenced_libraries.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <iostream>
#include <string>

namespace ondaleum::analyze {
namespace {

// Unbuffered writes to a descriptor: every message is flushed by the caller
// at its end anyway.
class DescriptorBuffer : public std::streambuf {
 public:
  explicit DescriptorBuffer(int fd) : fd_(fd) {}

 protected:
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    for (std::streamsize done = 0; done < n;) {
      // Loops over partial writes and retries on EINTR; on an error or a zero-byte write it
      // returns the count written so far.
      const ssize_t w = ::write(fd_, s + done, static_cast<std::size_t>(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) return done;
      done += w;
    }
    return n;
  }
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    const char ch = traits_type::to_char_type(c);
    return xsputn(&ch, 1) == 1 ? c : traits_type::eof();
  }

 private:
  int fd_;
};

}  // namespace

SilencedLibraries::SilencedLibraries() : err_(std::cerr.rdbuf()) {
  std::cerr.flush();
  const int nowhere = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  // Duplicates stderr to a descriptor numbered 3 or above, closed on exec.
  saved_ = nowhere < 0 ? -1 : ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
  if (saved_ < 0 || ::dup2(nowhere, STDERR_FILENO) < 0) {
    // Keep the libraries' noise rather than lose our own messages.
    if (saved_ >= 0) ::close(saved_);
    saved_ = -1;
  } else {
    buffer_ = std::make_unique<DescriptorBuffer>(saved_);
    err_.rdbuf(buffer_.get());
  }
  if (nowhere >= 0) ::close(nowhere);
}

SilencedLibraries::~SilencedLibraries() {
  if (saved_ < 0) return;
  // Pushes anything still held in the stream out to the saved descriptor before descriptor 2 is
  // restored.
  err_.flush();
  ::dup2(saved_, STDERR_FILENO);
  ::close(saved_);
}

}  // namespace ondaleum::analyze
