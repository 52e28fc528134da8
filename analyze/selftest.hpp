#pragma once
// `ondaleum analyze --self-test`: the window's self-test cases through the
// native whole-track scan and the live analysis, printed as a table.

#include <ostream>
#include <vector>

#include "core/selftest.hpp"

namespace ondaleum::analyze {

// What the lab would measure on case i, sampled at `rate`: the scan gives
// the integrity record and the insight, and the live analysis runs on the
// analyser's spectrum one second in (binHz = rate / 8192).
core::SelfTestMeasured measureSelfTestCase(int i, double rate, double a4);

// Runs every case and prints the table and the summary. Returns the exit
// status: 0 when every case passed, 1 when any failed.
int runSelfTest(std::ostream& out, double a4);

}  // namespace ondaleum::analyze
