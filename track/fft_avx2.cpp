// The transform's radix-4 passes on four-lane AVX2 vectors, for x86-64 builds
// (compiled with -mavx2 and without fused multiply-add, so each lane rounds
// as the two-lane build does). Reached only through widestKernels(), after
// the CPU has been asked.
#include "track/fft_kernels.hpp"

namespace ondaleum::track::detail {
namespace {

using v4d = double __attribute__((vector_size(32), aligned(8)));

void radix4Avx2(double* z, int m, int h, const double* tw) { radix4<v4d>(z, m, h, tw); }

}  // namespace

const FftKernels& avx2Kernels() {
  static const FftKernels k{radix4Avx2};
  return k;
}

}  // namespace ondaleum::track::detail
