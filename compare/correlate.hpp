#pragma once
// Cross-correlation of real sequences through a radix-2 FFT, of several
// column pairs at once and summed (the pitch-class shares are twelve).

#include <cstddef>
#include <span>
#include <vector>

namespace ondaleum::compare {

// columnsA[c] and columnsB[c] pair up. The result r has na + nb − 1 entries:
// r[k + na − 1] = Σ_c Σ_i a_c[i]·b_c[i + k], for lags k = −(na − 1) .. nb − 1.
std::vector<double> crossCorrelate(std::span<const std::vector<double>> columnsA,
                                   std::span<const std::vector<double>> columnsB);

}  // namespace ondaleum::compare
