#pragma once
// The command line of `ondaleum compare`.

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ondaleum::analyze {

struct CompareOptions {
  std::vector<std::string> files;  // A and B
  bool csv = false;
  double a4 = 440;
  bool help = false;
  bool version = false;
};

struct ParsedCompareOptions {
  CompareOptions options;
  std::string error;  // a usage error, "" when the line is fine
};

// args: what follows "compare".
ParsedCompareOptions parseCompareOptions(std::span<const std::string_view> args);

// The text of --help.
std::string compareUsageText();

}  // namespace ondaleum::analyze
