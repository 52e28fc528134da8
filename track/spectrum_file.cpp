/*
 * Writes spectrum rows one after another into a temporary file and reads row s back by seeking to
 * s·rowLength floats. It falls back to memory when no temporary file opens.
 */
#include <cstdio>

#include "track/spectrum_spill.hpp"

namespace ondaleum::track {
namespace {

class FileSpill : public SpectrumSpill {
 public:
  FileSpill(std::FILE* f, std::size_t rowLength) : f_(f), n_(rowLength) {}
  ~FileSpill() override { std::fclose(f_); }
  FileSpill(const FileSpill&) = delete;
  FileSpill& operator=(const FileSpill&) = delete;

  // s is ignored, so row s lands at offset s only when rows arrive as 0, 1, 2…. After one failed
  // write, every get returns false.
  void put(std::size_t, const float* row) override {
    // A row that cannot be written is missed when it is read back, and the
    // scan says so.
    ok_ = ok_ && std::fwrite(row, sizeof(float), n_, f_) == n_;
  }
  bool get(std::size_t s, float* buf) override {
    if (!ok_) return false;
    // The first read flushes buffered writes before seeking; later reads skip the flush.
    if (writing_) {
      ok_ = std::fflush(f_) == 0;
      writing_ = false;
    }
    return ok_ && std::fseek(f_, static_cast<long>(s * n_ * sizeof(float)), SEEK_SET) == 0 &&
           std::fread(buf, sizeof(float), n_, f_) == n_;
  }

 private:
  std::FILE* f_;
  std::size_t n_;
  bool ok_ = true;
  bool writing_ = true;
};

}  // namespace

// When tmpfile() fails, rows are kept in memory instead.
std::unique_ptr<SpectrumSpill> scratchFileSpill(std::size_t rowLength) {
  if (std::FILE* f = std::tmpfile()) return std::make_unique<FileSpill>(f, rowLength);
  return std::make_unique<MemorySpill>(rowLength);
}

}  // namespace ondaleum::track
