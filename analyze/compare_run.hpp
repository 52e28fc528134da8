#pragma once
// `ondaleum compare A B`: both files scanned side by side, then compared.

#include <span>
#include <string_view>

#include "analyze/run.hpp"

namespace ondaleum::analyze {

// args: what follows "compare". Returns the exit status: 0 both files were
// analysed, 1 either was not, 2 a usage error.
int runCompare(std::span<const std::string_view> args, const RunEnvironment& env);

}  // namespace ondaleum::analyze
