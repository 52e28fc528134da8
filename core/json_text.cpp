#include "core/json_text.hpp"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace ondaleum::core {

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
    std::snprintf(buf, sizeof buf, "%.0f", v);
    out += buf;
    return;
  }
  // The fewest significant digits that read back as v. If p digits do, so
  // do p + 1 (the p-digit form is one of the (p + 1)-digit candidates, and
  // the chosen one is at least as near), and 17 always do: a bisection
  // finds the fewest in five tries rather than up to seventeen.
  auto readsBack = [&](int prec) {
    std::snprintf(buf, sizeof buf, "%.*g", prec, v);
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
  std::snprintf(buf, sizeof buf, "%.*g", hi, v);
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
