#include "core/json_text.hpp"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <optional>

namespace ondaleum::core {
namespace {

// v as printf's "%.*f" or "%.*g" gives it, into buf (32 chars). A standard
// library that formats floating point itself does so by the same rules, in
// a fraction of printf's time, which matters for the thousands of numbers
// of a track's record.
void printed(char (&buf)[32], double v, char style, int precision) {
#if defined(__cpp_lib_to_chars) && __cpp_lib_to_chars >= 201611L
  const auto format = style == 'f' ? std::chars_format::fixed : std::chars_format::general;
  const auto end = std::to_chars(buf, buf + sizeof buf - 1, v, format, precision).ptr;
  *end = '\0';
#else
  std::snprintf(buf, sizeof buf, style == 'f' ? "%.*f" : "%.*g", precision, v);
#endif
}

// What strtod makes of printed()'s text, when one correctly rounded
// operation gives it: a significand below 2^53 and a power of ten up to
// 10^22 are both exact doubles, so their product or quotient is the nearest
// double to the decimal, which is what strtod returns. The module's C
// library reads decimals through a software long double, a hundred times
// slower, and a track's record reads back thousands of numbers.
std::optional<double> exactlyRead(const char* s) {
  static constexpr double kTens[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                     1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  bool negative = false;
  if (*s == '-') {
    negative = true;
    ++s;
  }
  std::uint64_t digits = 0;
  int significant = 0, exponent = 0;
  bool point = false;
  for (;; ++s) {
    if (*s == '.') {
      point = true;
      continue;
    }
    if (*s < '0' || *s > '9') break;
    if (digits == 0 && *s == '0') {
      if (point) --exponent;
      continue;
    }
    if (++significant > 17) return std::nullopt;
    digits = digits * 10 + static_cast<std::uint64_t>(*s - '0');
    if (point) --exponent;
  }
  if (*s == 'e' || *s == 'E') {
    ++s;
    const bool down = *s == '-';
    if (*s == '-' || *s == '+') ++s;
    int e = 0;
    for (; *s >= '0' && *s <= '9'; ++s) {
      if (e > 1000) return std::nullopt;
      e = e * 10 + (*s - '0');
    }
    exponent += down ? -e : e;
  }
  if (*s != '\0' || digits >= (std::uint64_t{1} << 53) || exponent < -22 || exponent > 22) return std::nullopt;
  const double m = static_cast<double>(digits);
  const double x = exponent < 0 ? m / kTens[-exponent] : m * kTens[exponent];
  return negative ? -x : x;
}

}  // namespace

std::size_t utf8Length(std::string_view s, std::size_t i) {
  const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[i + k]); };
  const unsigned char c = b(0);
  std::size_t n;
  unsigned char lo = 0x80, hi = 0xbf;  // the second byte's range
  if (c < 0x80) return 1;
  if (c >= 0xc2 && c <= 0xdf) {
    n = 2;
  } else if (c >= 0xe0 && c <= 0xef) {
    n = 3;
    if (c == 0xe0) lo = 0xa0;
    if (c == 0xed) hi = 0x9f;
  } else if (c >= 0xf0 && c <= 0xf4) {
    n = 4;
    if (c == 0xf0) lo = 0x90;
    if (c == 0xf4) hi = 0x8f;
  } else {
    return 0;
  }
  if (i + n > s.size() || b(1) < lo || b(1) > hi) return 0;
  for (std::size_t k = 2; k < n; ++k) {
    if ((b(k) & 0xc0) != 0x80) return 0;
  }
  return n;
}

// A byte that is not part of well-formed UTF-8 (a file name from a system
// that names files in another encoding) becomes U+FFFD: the line stays valid
// JSON and the rest of the name stays readable.
void jsonString(std::string& out, std::string_view s) {
  out += '"';
  for (std::size_t i = 0; i < s.size();) {
    const char ch = s[i];
    const auto u = static_cast<unsigned char>(ch);
    if (u >= 0x80) {
      const std::size_t n = utf8Length(s, i);
      if (n == 0) {
        out += "\xef\xbf\xbd";  // U+FFFD
        ++i;
      } else {
        out.append(s.substr(i, n));
        i += n;
      }
      continue;
    }
    if (ch == '"' || ch == '\\') {
      out += '\\';
      out += ch;
    } else if (u < 0x20 || u == 0x7f) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", u);
      out += buf;
    } else {
      out += ch;
    }
    ++i;
  }
  out += '"';
}

void wholeNumber(std::string& out, double v) {
  char buf[24];
  if (std::signbit(v)) out += '-';
  const auto end = std::to_chars(buf, buf + sizeof buf, static_cast<long long>(std::abs(v))).ptr;
  out.append(buf, static_cast<std::size_t>(end - buf));
}

void jsonNumber(std::string& out, double v) {
  if (std::isnan(v)) {
    out += "\"NaN\"";
    return;
  }
  if (std::isinf(v)) {
    out += v > 0 ? "\"Infinity\"" : "\"-Infinity\"";
    return;
  }
  // Whole numbers as such ("8000", not the shorter "8e+03").
  char buf[32];
  if (std::abs(v) < 1e15 && v == std::trunc(v)) {
    wholeNumber(out, v);
    return;
  }
  // The fewest significant digits that read back as v. If p digits do, so
  // do p + 1 (the p-digit form is one of the (p + 1)-digit candidates, and
  // the chosen one is at least as near), and 17 always do: a bisection
  // finds the fewest in five tries rather than up to seventeen.
  auto readsBack = [&](int prec) {
    printed(buf, v, 'g', prec);
    const std::optional<double> read = exactlyRead(buf);
    return (read ? *read : std::strtod(buf, nullptr)) == v;
  };
  int lo = 1, hi = 17;
  while (lo < hi) {
    const int mid = (lo + hi) / 2;
    if (readsBack(mid)) {
      hi = mid;
    } else {
      lo = mid + 1;
    }
  }
  printed(buf, v, 'g', hi);
  out += buf;
}

void jsonOptional(std::string& out, const std::optional<double>& v) {
  if (v) {
    jsonNumber(out, *v);
  } else {
    out += "null";
  }
}

void jsonStrings(std::string& out, const std::vector<std::string>& v) {
  out += '[';
  for (std::size_t i = 0; i < v.size(); ++i) {
    if (i) out += ',';
    jsonString(out, v[i]);
  }
  out += ']';
}

void jsonKey(std::string& out, const char* k) {
  if (out.back() != '{') out += ',';
  jsonString(out, k);
  out += ':';
}

}  // namespace ondaleum::core
