/*
 * Runs `ondaleum analyze`: parses the line, answers help, version and the self-test directly, then
 * analyses the files on worker threads. Each worker takes the next index from an atomic counter
 * and posts its progress and finished report to the Board under the mutex, then notifies. The main
 * thread waits on the condition variable, redraws one progress line on err and prints every ready
 * report strictly in the given order. Threads not needed as workers go into the ThreadBudget, and
 * each worker adds its own thread there once no file is left.
 */
#include "analyze/run.hpp"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "analyze/analyze.hpp"
#include "analyze/options.hpp"
#include "analyze/selftest.hpp"
#include "analyze/threads.hpp"
#include "track/report.hpp"

namespace ondaleum::analyze {
namespace {

// Work handed out one file at a time; reports kept until their turn.
struct Board {
  // Guards every other Board field.
  std::mutex m;
  std::condition_variable changed;
  // Slot i holds file i's report from its worker's finish until the main thread prints it, then it
  // is reset.
  std::vector<std::optional<FileReport>> done;
  std::size_t latestStarted = 0;  // 1-based, 0 before any
  std::vector<int> percent;       // of each file, −1 before it starts
};

// "\r\x1b[K" returns to the line's start and erases it, so the next message starts on a clean
// line. It does nothing when no line is drawn.
void clearProgress(const RunEnvironment& env, bool& shown) {
  if (shown) env.err << "\r\x1b[K" << std::flush;
  shown = false;
}

}  // namespace

int runAnalyze(std::span<const std::string_view> args, const RunEnvironment& env) {
  const ParsedOptions parsed = parseOptions(args);
  if (!parsed.error.empty()) {
    env.err << "ondaleum analyze: " << parsed.error << "\nTry 'ondaleum analyze --help'.\n";
    return 2;
  }
  const Options& o = parsed.options;
  if (o.help) {
    env.out << usageText() << std::flush;
    return 0;
  }
  if (o.version) {
    env.out << env.version << "\n" << std::flush;
    return 0;
  }

  if (o.selfTest) return runSelfTest(env.out, o.a4);

  const std::size_t n = o.files.size();
  // Example: default on 8 cores with 3 files gives 3 workers and 5 threads in the budget; -j 4
  // with 10 files gives 4 workers and an empty budget.
  const unsigned threads = o.jobs ? o.jobs : std::max(1u, std::thread::hardware_concurrency());
  // Never more workers than files, so threads - jobs cannot wrap. Files are never empty here,
  // because parseOptions demands them.
  const auto jobs = static_cast<unsigned>(std::min<std::size_t>(threads, n));
  ThreadBudget budget(threads - jobs);
  Board board;
  board.done.resize(n);
  board.percent.assign(n, -1);
  std::atomic<std::size_t> next{0};
  std::vector<std::thread> workers;
  for (unsigned w = 0; w < jobs; ++w) {
    workers.emplace_back([&] {
      // fetch_add gives each index to exactly one worker.
      for (std::size_t i; (i = next.fetch_add(1)) < n;) {
        {
          std::lock_guard lock(board.m);
          // max because workers can start out of order; the line shows the highest-numbered file
          // begun.
          board.latestStarted = std::max(board.latestStarted, i + 1);
        }
        board.changed.notify_all();
        // A long file's progress, in whole per cent.
        const Progress progress = [&, i](double fraction) {
          const int p = static_cast<int>(std::clamp(fraction, 0.0, 1.0) * 100);
          {
            std::lock_guard lock(board.m);
            // An unchanged percentage skips the notify, so one file wakes the main thread at most
            // about 101 times.
            if (p == board.percent[i]) return;
            board.percent[i] = p;
          }
          board.changed.notify_all();
        };
        FileReport report = analyzeFile(o.files[i], o.a4, o.csv, &budget, env.progress ? progress : Progress{});
        {
          std::lock_guard lock(board.m);
          board.done[i] = std::move(report);
        }
        board.changed.notify_all();
      }
      // No file left for this thread: the files still running may use it.
      budget.release(1);
    });
  }

  if (o.csv) env.out << track::csvHeader() << std::flush;
  bool anyFailed = false;
  bool shown = false;
  std::size_t drawn = 0;
  int drawnPercent = -1;
  for (std::size_t printed = 0; printed < n;) {
    std::unique_lock lock(board.m);
    // Wakes when the next report in order is ready or, with a progress line, when a later file
    // started or the drawn file's percentage moved.
    board.changed.wait(lock, [&] {
      return board.done[printed].has_value() ||
             (env.progress && (board.latestStarted != drawn ||
                               (drawn > 0 && board.percent[drawn - 1] != drawnPercent)));
    });
    // drawn never exceeds latestStarted, so when they differ latestStarted is at least 1 and drawn
    // - 1 indexes a real file.
    if (env.progress && (board.latestStarted != drawn || (drawn > 0 && board.percent[drawn - 1] != drawnPercent))) {
      drawn = board.latestStarted;
      drawnPercent = board.percent[drawn - 1];
      env.err << "\r\x1b[K" << "Analysing file " << drawn << " of " << n << ": " << quotedName(o.files[drawn - 1]);
      if (drawnPercent >= 0) env.err << " (" << drawnPercent << " %)";
      env.err << std::flush;
      shown = true;
    }
    // Everything that is ready, in the order given.
    while (printed < n && board.done[printed]) {
      // The report is taken out and the lock dropped before writing, so slow output never blocks
      // workers posting progress.
      FileReport report = std::move(*board.done[printed]);
      board.done[printed].reset();
      ++printed;
      lock.unlock();
      if (!report.ok) {
        anyFailed = true;
        clearProgress(env, shown);
        env.err << report.problem << "\n" << std::flush;
        // With drawn at 0, latestStarted differs from it, which forces a redraw on the next pass.
        drawn = 0;  // redraw the progress line under the message
      }
      env.out << report.text << std::flush;
      lock.lock();
    }
  }
  for (auto& t : workers) t.join();
  clearProgress(env, shown);
  return anyFailed ? 1 : 0;
}

}  // namespace ondaleum::analyze
