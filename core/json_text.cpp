#include "core/json_text.hpp"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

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

}  // namespace

void jsonString(std::string& out, std::string_view s) {
  out += '"';
  for (const char ch : s) {
    const auto u = static_cast<unsigned char>(ch);
    if (ch == '"' || ch == '\\') {
      out += '\\';
      out += ch;
    } else if (u < 0x20) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", u);
      out += buf;
    } else {
      out += ch;
    }
  }
  out += '"';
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
    printed(buf, v, 'f', 0);
    out += buf;
    return;
  }
  // The fewest significant digits that read back as v. If p digits do, so
  // do p + 1 (the p-digit form is one of the (p + 1)-digit candidates, and
  // the chosen one is at least as near), and 17 always do: a bisection
  // finds the fewest in five tries rather than up to seventeen.
  auto readsBack = [&](int prec) {
    printed(buf, v, 'g', prec);
    return std::strtod(buf, nullptr) == v;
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
