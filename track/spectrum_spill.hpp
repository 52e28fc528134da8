#pragma once
// Every second's mean spectrum, kept where a long recording's would not fit
// in memory (three hours are about 70 MB of them): a scratch file that the
// system deletes on its own, read back once, section by section, when the
// scan closes. Without a scratch file the rows stay in memory.

#include <cstddef>
#include <cstdio>
#include <memory>
#include <vector>

namespace ondaleum::track {

class SpectrumSpill {
 public:
  void start(std::size_t rowLength);
  // Rows come in order: s = 0, 1, 2, …
  void put(std::size_t s, const float* row);
  // Row s into buf (rowLength entries); false when it cannot be read.
  bool get(std::size_t s, float* buf) const;

 private:
  struct Close {
    void operator()(std::FILE* f) const { std::fclose(f); }
  };
  std::size_t n_ = 0;
  std::unique_ptr<std::FILE, Close> file_;
  std::vector<float> memory_;
};

}  // namespace ondaleum::track
