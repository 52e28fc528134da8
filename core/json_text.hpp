#pragma once
// The small JSON writer behind the ABI's text records. Numbers are written
// in the shortest form that reads back as the same double; non-finite values,
// which JSON cannot hold, are written as the strings "NaN", "Infinity" and
// "-Infinity" for the facades to turn back into numbers.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ondaleum::core {

// The length of the well-formed UTF-8 sequence at s[i], or 0 when the byte
// there starts none (a stray continuation byte, an overlong form, a
// surrogate, a value past U+10FFFF or a sequence cut short).
std::size_t utf8Length(std::string_view s, std::size_t i);

// Bytes that are not well-formed UTF-8 are written as U+FFFD.
void jsonString(std::string& out, std::string_view s);
void jsonNumber(std::string& out, double v);
// A whole number of at most 18 digits as printf's "%.0f" (and "%.*g" with
// more digits than it has) writes it, "-0" included, without printf.
void wholeNumber(std::string& out, double v);
void jsonOptional(std::string& out, const std::optional<double>& v);  // null when absent
void jsonStrings(std::string& out, const std::vector<std::string>& v);
// Writes "k": after a comma unless the object was just opened.
void jsonKey(std::string& out, const char* k);

}  // namespace ondaleum::core
