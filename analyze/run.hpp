#pragma once
// `ondaleum analyze`: the files in parallel, the reports in the order given.

#include <ostream>
#include <span>
#include <string>
#include <string_view>

namespace ondaleum::analyze {

struct RunEnvironment {
  std::ostream& out;        // reports
  std::ostream& err;        // problems, usage errors, progress
  bool progress = false;    // draw a progress line on err (a terminal)
  std::string version;      // the --version line
};

// args: what follows "analyze". Returns the exit status: 0 every file was
// analysed, 1 any was not, 2 a usage error.
int runAnalyze(std::span<const std::string_view> args, const RunEnvironment& env);

}  // namespace ondaleum::analyze
