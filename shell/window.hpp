#pragma once
#include <string>

#include "shell/app_context.hpp"

namespace ondaleum::shell {

// Opens the main window on the embedded main page and runs the GTK event loop
// until the window closes. Returns false with `error` set if there is no
// display to open the window on.
bool runMainWindow(const AppContext& context, int& argc, char**& argv, std::string& error);

// Hands a URL to the user's default application without waiting for it.
// Failures (no handler, launch error) are dropped: the page is never told.
void openWithSystem(std::string_view url);

}  // namespace ondaleum::shell
