/*
 * Runs `ondaleum compare`: parse the line, answer help or version, then scan file A on the calling
 * thread and file B on a second thread at the same time. Both threads share one ThreadBudget. Any
 * side that failed is reported on standard error, and the JSON keeps each side's record or error.
 * Only when both scanned are they lined up by compareSides and printed as JSON or the aligned CSV.
 */
#include "analyze/compare_run.hpp"

#include <algorithm>
#include <optional>
#include <thread>

#include "analyze/analyze.hpp"
#include "analyze/compare_options.hpp"
#include "analyze/threads.hpp"
#include "compare/comparison.hpp"
#include "core/json_text.hpp"
#include "track/report.hpp"

namespace ondaleum::analyze {
namespace {

struct Scanned {
  std::optional<compare::Side> side;
  std::string problem;  // the line for standard error
  std::string error;    // the reason alone, for the record
};

Scanned scanSide(const std::string& path, double a4, ThreadBudget* budget) {
  Scanned out;
  DecodeResult decoded;
  ScanOutcome scanned = streamAndScan(path, a4, budget, decoded);
  if (decoded.status != DecodeResult::Status::Ok) {
    out.problem = problemLine(path, decoded);
    // A decode failure with no reason of its own falls back to the problem line, so the record's
    // error is never empty on this path.
    out.error = decoded.reason.empty() ? out.problem : decoded.reason;
    return out;
  }
  if (!scanned.result) {
    out.problem = "Could not analyse " + quotedName(path) + ": " + scanned.error;
    out.error = scanned.error;
    return out;
  }
  const track::FileFacts facts{path, decoded.audio.format, decoded.audio.lossless ? "" : "lossy"};
  out.side = compare::sideOf(*scanned.result, facts);
  return out;
}

}  // namespace

int runCompare(std::span<const std::string_view> args, const RunEnvironment& env) {
  const ParsedCompareOptions parsed = parseCompareOptions(args);
  if (!parsed.error.empty()) {
    env.err << "ondaleum compare: " << parsed.error << "\nTry 'ondaleum compare --help'.\n";
    return 2;
  }
  const CompareOptions& o = parsed.options;
  if (o.help) {
    env.out << compareUsageText() << std::flush;
    return 0;
  }
  if (o.version) {
    env.out << env.version << "\n" << std::flush;
    return 0;
  }

  // One thread per file; the rest of the machine's shared between them.
  const unsigned threads = std::max(2u, std::thread::hardware_concurrency());
  // Those two threads are not lent out: on 8 hardware threads the budget starts with 6.
  ThreadBudget budget(threads - 2);
  Scanned b;
  std::thread other([&] {
    b = scanSide(o.files[1], o.a4, &budget);
    // A finished side returns its own thread to the budget, so the side still scanning can borrow
    // it.
    budget.release(1);
  });
  Scanned a = scanSide(o.files[0], o.a4, &budget);
  budget.release(1);
  other.join();

  for (const Scanned* s : {&a, &b}) {
    // Both failures are printed, A's first.
    if (!s->side) env.err << s->problem << "\n";
  }
  if (!a.side || !b.side) {
    // CSV output prints nothing when either side failed; only the exit status says so.
    if (!o.csv) {
      // Each file's record or its error, so the output still says which failed.
      const auto part = [](const Scanned& s, const std::string& file) {
        return s.side ? s.side->record : track::errorJson(file, s.error);
      };
      // The comparison fields are null, keeping the object's shape the same as on success.
      env.out << "{\"version\":" << compare::kComparisonVersion << ",\"a\":" << part(a, o.files[0])
              << ",\"b\":" << part(b, o.files[1]) << ",\"offset\":null,\"differences\":null,\"summary\":null}\n"
              << std::flush;
    }
    return 1;
  }
  const compare::Comparison c = compare::compareSides(*a.side, *b.side);
  env.out << (o.csv ? compare::alignedCsv(*a.side, *b.side, c.offset)
                    : compare::comparisonJson(*a.side, *b.side, c) + "\n")
          << std::flush;
  return 0;
}

}  // namespace ondaleum::analyze
