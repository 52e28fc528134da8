#include "analyze/threads.hpp"

#include <algorithm>
#include <thread>
#include <vector>

namespace ondaleum::analyze {

unsigned ThreadBudget::borrow(unsigned most) {
  unsigned have = spare_.load();
  unsigned got = 0;
  do {
    got = std::min(have, most);
  } while (got > 0 && !spare_.compare_exchange_weak(have, have - got));
  return got;
}

void runTogether(std::span<const std::function<void()>> tasks) {
  if (tasks.empty()) return;
  std::vector<std::jthread> others;
  others.reserve(tasks.size() - 1);
  for (std::size_t i = 1; i < tasks.size(); ++i) others.emplace_back(tasks[i]);
  tasks[0]();
}

}  // namespace ondaleum::analyze
