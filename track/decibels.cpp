#include "track/decibels.hpp"

#include <cstring>
#include <limits>

#include "core/simd.hpp"

namespace ondaleum::track {
namespace {

// Natural logarithm of a positive normal double, after fdlibm's e_log.c:
// x = 2^k·m with m in [√½, √2), f = m − 1, s = f/(2 + f), and
// ln(1 + f) = f − (f²/2 − s·(f²/2 + R(s²))) with R a minimax polynomial;
// error below 1 ulp. Written once for two lanes so it vectorises, and ours
// so the native and WebAssembly builds give the same bits.
constexpr double kLn2Hi = 6.93147180369123816490e-01;
constexpr double kLn2Lo = 1.90821492927058770002e-10;
constexpr double kLg1 = 6.666666666666735130e-01;
constexpr double kLg2 = 3.999999999940941908e-01;
constexpr double kLg3 = 2.857142874366239149e-01;
constexpr double kLg4 = 2.222219843214978396e-01;
constexpr double kLg5 = 1.818357216161805012e-01;
constexpr double kLg6 = 1.531383769920937332e-01;
constexpr double kLg7 = 1.479819860511658591e-01;
constexpr double kSqrt2 = 1.41421356237309504880;
constexpr double kTenOverLn10 = 4.34294481903251827651;  // 10 / ln 10

using namespace ondaleum::simd;

inline v2d logPositive2(v2d x) {
  const v2l bits = bitsOf(x);
  v2d m = fromBits((bits & 0x000fffffffffffffLL) | 0x3ff0000000000000LL);
  // Biased exponent as a double without an integer conversion (which
  // WebAssembly's SIMD lacks for 64-bit lanes): (2^52 + e) − 2^52.
  const v2d e = fromBits(((bits >> 52) & 0x7ff) | 0x4330000000000000LL) - 4503599627370496.0 - 1023.0;
  const v2l big = opaque(m > kSqrt2);
  m = fromBits((bitsOf(m * 0.5) & big) | (bitsOf(m) & ~big));
  const v2d k = e + fromBits(bitsOf(v2d{1.0, 1.0}) & big);
  const v2d f = m - 1.0;
  const v2d hfsq = 0.5 * f * f;
  const v2d s = f / (2.0 + f);
  const v2d z = s * s;
  const v2d w = z * z;
  const v2d t1 = w * (kLg2 + w * (kLg4 + w * kLg6));
  const v2d t2 = z * (kLg1 + w * (kLg3 + w * (kLg5 + w * kLg7)));
  const v2d R = t2 + t1;
  return k * kLn2Hi - ((hfsq - (s * (hfsq + R) + k * kLn2Lo)) - f);
}

// p where it is a finite positive number, else 0 (NaN fails both tests).
inline v2d usable(v2d p) {
  const v2l ok = opaque(p > 0.0) & opaque(p <= std::numeric_limits<double>::max());
  return fromBits(bitsOf(p) & ok);
}

inline double decibel(double p) {
  if (!(p > 1e-30)) return -300;
  const v2d v = logPositive2(v2d{p, p});
  return v[0] * kTenOverLn10;
}

}  // namespace

namespace {

// Two decibel values as floats, −300 where x ≤ 1e−30 (or NaN).
inline v2f decibels2(v2d x) {
  const v2d d = logPositive2(x) * kTenOverLn10;
  const v2l ok = x > 1e-30;
  return __builtin_convertvector(select(ok, d, v2d{-300.0, -300.0}), v2f);
}

inline void storeF2(float* p, v2f v) { std::memcpy(p, &v, sizeof v); }

}  // namespace

void toDecibels(const double* p, double scale, float* db, std::size_t n) {
  std::size_t k = 0;
  for (; k + 1 < n; k += 2) storeF2(db + k, decibels2(load2(p + k) * scale));
  for (; k < n; ++k) db[k] = static_cast<float>(decibel(p[k] * scale));
}

double decibelOf(double p) { return decibel(p); }

}  // namespace ondaleum::track
