/*
 * Builds the shell context from an embedded asset table. It first checks that both pages exist and
 * that every asset's bytes can be read, then attaches the opener script and an external-links
 * extension. runOnThread runs a job on a new thread with a chosen stack size and waits for it to
 * finish.
 */
#include "shell/app_context.hpp"

#include <pthread.h>

#include <cstring>

#include "shell/opener_script.hpp"

namespace ondaleum::shell {

std::vector<Extension> shellExtensions() {
  return {{"opener", kOpenerScript}, {"external-links", {}}};
}

ContextResult buildContext(const AssetTable& table) {
  ContextResult r;
  // The first missing page stops the build and is named in the error.
  for (std::string_view page : {"/index.html", "/guide.html"}) {
    if (!table.find(page)) {
      r.error = "the embedded assets lack " + std::string(page);
      return r;
    }
  }
  for (const auto& e : table.entries()) {
    if (!table.bytes(e)) {
      r.error = "the embedded asset " + std::string(e.path) + " is damaged";
      return r;
    }
  }
  // The context stores the table's address, so the table must outlive it.
  r.context.assets = &table;
  r.context.extensions = shellExtensions();
  return r;
}

// Returns true only after the job has finished. On failure, error holds the strerror text from the
// stack-size or creation call.
bool runOnThread(std::size_t stackBytes, const std::function<void()>& work, std::string& error) {
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  if (int rc = pthread_attr_setstacksize(&attr, stackBytes); rc != 0) {
    error = std::strerror(rc);
    pthread_attr_destroy(&attr);
    return false;
  }
  pthread_t thread;
  // The heap copy belongs to the new thread, which deletes it after running; if creation fails it
  // is deleted here instead.
  auto* job = new std::function<void()>(work);
  const int rc = pthread_create(
      &thread, &attr,
      [](void* p) -> void* {
        auto* fn = static_cast<std::function<void()>*>(p);
        (*fn)();
        delete fn;
        return nullptr;
      },
      job);
  pthread_attr_destroy(&attr);
  if (rc != 0) {
    delete job;
    error = std::strerror(rc);
    return false;
  }
  // Joining blocks the caller, so only the stack size differs from calling work directly.
  pthread_join(thread, nullptr);
  return true;
}

}  // namespace ondaleum::shell
