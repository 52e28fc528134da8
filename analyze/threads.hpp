#pragma once
// How `ondaleum analyze` shares its threads: -j N lets N threads work at
// once. Each file being analysed holds one; the rest are spare, and a file
// that can split its work borrows them, so a core that no file is using
// (one file given, or the last file of a run) still does its share.

#include <atomic>
#include <functional>
#include <span>

namespace ondaleum::analyze {

class ThreadBudget {
 public:
  explicit ThreadBudget(unsigned spare) : spare_(spare) {}

  ThreadBudget(const ThreadBudget&) = delete;
  ThreadBudget& operator=(const ThreadBudget&) = delete;

  // Up to `most` spare threads, perhaps none; give them back with release().
  unsigned borrow(unsigned most);
  void release(unsigned n) { spare_.fetch_add(n); }

 private:
  std::atomic<unsigned> spare_;
};

// Runs every task once: the first on the calling thread, each other on a
// thread of its own. Returns when all have finished.
void runTogether(std::span<const std::function<void()>> tasks);

}  // namespace ondaleum::analyze
