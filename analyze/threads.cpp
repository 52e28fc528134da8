#include "analyze/threads.hpp"

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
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

namespace {

// A thread kept for the next task: a scan hands a piece of work to a spare
// thread a few times for every second of audio, and starting a thread
// each time would cost a good part of what the piece saves.
class Helper {
 public:
  Helper()
      : thread_([this](std::stop_token stop) {
          std::unique_lock lock(m_);
          while (wake_.wait(lock, stop, [this] { return task_ != nullptr; })) {
            const std::function<void()>* task = task_;
            lock.unlock();
            (*task)();
            lock.lock();
            task_ = nullptr;
            done_.notify_all();
          }
        }) {}

  void start(const std::function<void()>& task) {
    const std::lock_guard lock(m_);
    task_ = &task;
    wake_.notify_all();
  }

  void wait() {
    std::unique_lock lock(m_);
    done_.wait(lock, [this] { return task_ == nullptr; });
  }

 private:
  std::mutex m_;
  std::condition_variable_any wake_;
  std::condition_variable_any done_;
  const std::function<void()>* task_ = nullptr;
  std::jthread thread_;  // last: stopped and joined before the rest goes
};

// Idle helpers, shared by every caller (calls may nest: a file's scan
// splits its stages while other files run on helpers of their own).
std::mutex idleMutex;
std::vector<std::unique_ptr<Helper>>& idle() {
  static std::vector<std::unique_ptr<Helper>> helpers;
  return helpers;
}

std::unique_ptr<Helper> takeHelper() {
  {
    const std::lock_guard lock(idleMutex);
    if (!idle().empty()) {
      std::unique_ptr<Helper> h = std::move(idle().back());
      idle().pop_back();
      return h;
    }
  }
  return std::make_unique<Helper>();
}

}  // namespace

void runTogether(std::span<const std::function<void()>> tasks) {
  if (tasks.empty()) return;
  std::vector<std::unique_ptr<Helper>> helpers;
  helpers.reserve(tasks.size() - 1);
  for (std::size_t i = 1; i < tasks.size(); ++i) {
    helpers.push_back(takeHelper());
    helpers.back()->start(tasks[i]);
  }
  tasks[0]();
  for (auto& h : helpers) h->wait();
  const std::lock_guard lock(idleMutex);
  for (auto& h : helpers) idle().push_back(std::move(h));
}

}  // namespace ondaleum::analyze
