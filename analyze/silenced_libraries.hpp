#pragma once
// The decoders behind libsndfile (libmpg123 above all) print complaints of
// their own on standard error, several lines for one bad file, which would
// break the promise of one line per failed file and say nothing a person
// can act on. While a SilencedLibraries lives, descriptor 2 leads nowhere
// and err() writes where standard error went; each failure is told once,
// in our words, from the reason the decoding returns.
#include <memory>
#include <ostream>
#include <streambuf>

namespace ondaleum::analyze {

class SilencedLibraries {
 public:
  SilencedLibraries();
  ~SilencedLibraries();  // descriptor 2 back where it was
  SilencedLibraries(const SilencedLibraries&) = delete;
  SilencedLibraries& operator=(const SilencedLibraries&) = delete;

  std::ostream& err() { return err_; }

 private:
  int saved_ = -1;  // the original standard error, or -1 when it could not be kept
  std::unique_ptr<std::streambuf> buffer_;
  std::ostream err_;
};

}  // namespace ondaleum::analyze
