#pragma once
// The command line of `ondaleum analyze`.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ondaleum::analyze {

struct Options {
  std::vector<std::string> files;
  bool csv = false;
  double a4 = 440;  // Hz, 440 or 432 as in the window
  unsigned jobs = 0;  // 0: one per core
  bool selfTest = false;  // run the self-test instead of analysing files
  bool help = false;
  bool version = false;
};

struct ParsedOptions {
  Options options;
  std::string error;  // a usage error, "" when the line is fine
};

// args: what follows "analyze". "--" ends the options; "-" alone is a file
// name like any other.
ParsedOptions parseOptions(std::span<const std::string_view> args);

// The text of --help.
std::string usageText();

}  // namespace ondaleum::analyze
