/*
 * Builds JSON text by appending to a caller-owned string: escaped strings, shortest round-trip
 * numbers with NaN and infinities written as quoted strings, null for an empty optional, string
 * arrays, and keys that place their own comma.
 */
#include "binding/json_text.hpp"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace ondaleum::binding {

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
  char buf[32];
  // Takes the fewest significant digits, from 1 upward, that parse back to exactly v: 0.1 stops at
  // one digit, while 17 digits round-trip any double.
  for (int prec = 1; prec <= 17; ++prec) {
    std::snprintf(buf, sizeof buf, "%.*g", prec, v);
    if (std::strtod(buf, nullptr) == v) break;
  }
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
  // Needs a non-empty out; a key right after '{' gets no comma, and any later key is preceded by
  // one.
  if (out.back() != '{') out += ',';
  jsonString(out, k);
  out += ':';
}

}  // namespace ondaleum::binding
