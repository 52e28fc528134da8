#pragma once
// The small JSON writer behind the ABI's text records. Numbers are written
// in the shortest form that reads back as the same double; non-finite values,
// which JSON cannot hold, are written as the strings "NaN", "Infinity" and
// "-Infinity" for the facades to turn back into numbers.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ondaleum::core {

void jsonString(std::string& out, std::string_view s);
void jsonNumber(std::string& out, double v);
void jsonOptional(std::string& out, const std::optional<double>& v);  // null when absent
void jsonStrings(std::string& out, const std::vector<std::string>& v);
// Writes "k": after a comma unless the object was just opened.
void jsonKey(std::string& out, const char* k);

}  // namespace ondaleum::core
