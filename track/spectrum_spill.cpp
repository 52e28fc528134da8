/*
 * Keeps spectrum rows in a temporary file and moves them into memory when a write fails.
 */
#include "track/spectrum_spill.hpp"

#include <cstring>

namespace ondaleum::track {

void SpectrumSpill::start(std::size_t rowLength) {
  n_ = rowLength;
  file_.reset(std::tmpfile());
}

void SpectrumSpill::put(std::size_t s, const float* row) {
  // On a failed write, the s rows before it are reread into memory, trimmed to what was actually
  // read. For example, s = 5 and n = 100 reread up to 500 floats; the file is then dropped and the
  // row appended.
  if (file_ && std::fwrite(row, sizeof(float), n_, file_.get()) == n_) return;
  if (file_) {
    // The disk is full or gone: what was written is read back into memory.
    memory_.assign(s * n_, 0.0f);
    std::fflush(file_.get());
    std::rewind(file_.get());
    const std::size_t got = std::fread(memory_.data(), sizeof(float), s * n_, file_.get());
    memory_.resize(got);
    file_.reset();
  }
  memory_.insert(memory_.end(), row, row + n_);
}

bool SpectrumSpill::get(std::size_t s, float* buf) const {
  if (!file_) {
    // Without a file, a row not yet stored returns false.
    if ((s + 1) * n_ > memory_.size()) return false;
    std::memcpy(buf, memory_.data() + s * n_, n_ * sizeof(float));
    return true;
  }
  std::fflush(file_.get());
  if (std::fseek(file_.get(), static_cast<long>(s * n_ * sizeof(float)), SEEK_SET) != 0) return false;
  const bool ok = std::fread(buf, sizeof(float), n_, file_.get()) == n_;
  // Seeking back to the end lets the next put append after this read.
  std::fseek(file_.get(), 0, SEEK_END);
  return ok;
}

}  // namespace ondaleum::track
