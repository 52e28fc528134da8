#pragma once
#include <string>
#include <vector>

#include "shell/app_context.hpp"

namespace ondaleum::shell {

struct WindowOptions {
  // Only when asked for on the command line may a WebDriver session drive
  // the window (see shell/automation.hpp).
  bool automation = false;
  // The recordings named on the command line, as given: the first is opened
  // as if picked, the others are said to be ignored.
  std::vector<std::string> files;
};

// Opens the main window on the embedded main page (with the first of
// `options.files` loaded) and runs the GTK event loop until the program's
// last window closes. When the program already runs for this user, hands the
// files to that window instead (or brings it forward) and returns at once.
// Returns false with `error` set if there is no display to open the window
// on (shell/application.cpp).
bool runMainWindow(const AppContext& context, const WindowOptions& options, int& argc, char**& argv,
                   std::string& error);

// Hands a URL to the user's default application without waiting for it.
// Failures (no handler, launch error) are dropped: the page is never told.
void openWithSystem(std::string_view url);

// The module's entry point, looked up by name when the executable loads
// the window module (see kRunWindowSymbol).
using RunWindowFn = bool (*)(const AppContext* context, const WindowOptions* options, int* argc, char*** argv,
                             std::string* error);
inline constexpr const char* kRunWindowSymbol = "ondaleum_run_main_window";
inline constexpr const char* kWindowModule = "ondaleum-window.so";

}  // namespace ondaleum::shell
