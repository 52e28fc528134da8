#pragma once
// Every second's mean spectrum, kept for the sections at the close of a
// streaming scan, where a long recording's would not fit in memory (three
// hours are about 70 MB of them). Rows come in order, s = 0, 1, 2, … and are
// read back once, section by section.

#include <cstddef>
#include <cstring>
#include <memory>
#include <vector>

namespace ondaleum::track {

class SpectrumSpill {
 public:
  virtual ~SpectrumSpill() = default;
  virtual void put(std::size_t s, const float* row) = 0;
  // Row s into buf; false when it cannot be read.
  virtual bool get(std::size_t s, float* buf) = 0;
};

// In memory: for short recordings, and where no scratch file can be made.
class MemorySpill : public SpectrumSpill {
 public:
  explicit MemorySpill(std::size_t rowLength) : n_(rowLength) {}
  void put(std::size_t, const float* row) override { rows_.insert(rows_.end(), row, row + n_); }
  bool get(std::size_t s, float* buf) override {
    if ((s + 1) * n_ > rows_.size()) return false;
    std::memcpy(buf, rows_.data() + s * n_, n_ * sizeof(float));
    return true;
  }

 private:
  std::size_t n_;
  std::vector<float> rows_;
};

// A scratch file the system deletes on its own (native builds only); in
// memory when none can be made.
std::unique_ptr<SpectrumSpill> scratchFileSpill(std::size_t rowLength);

}  // namespace ondaleum::track
