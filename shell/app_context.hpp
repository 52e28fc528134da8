#pragma once
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/asset_table.hpp"

namespace ondaleum::shell {

struct Identity {
  std::string_view productName = "Ondaleum";
  std::string_view version = "0.2.0";
  std::string_view bundleId = "app.ondaleum.lab";
};

struct WindowRecord {
  std::string_view label = "main";
  std::string_view title = "Ondaleum";
  std::string_view content = "index.html";
  int width = 1440, height = 960;
  int minWidth = 800, minHeight = 640;
  std::string_view background = "#1a1a1d";
};

// A page-facing extension of the shell: a script injected before the page's
// own scripts and/or a hook the window installs, identified by name.
struct Extension {
  std::string_view name;
  std::string_view initScript;  // empty when the extension injects nothing
};

// The two extensions, in the order they are installed: the link opener,
// then the navigation guard.
std::vector<Extension> shellExtensions();

struct AppContext {
  Identity identity;
  WindowRecord window;
  const AssetTable* assets = nullptr;
  std::vector<Extension> extensions;
};

struct ContextResult {
  AppContext context;
  std::string error;  // empty on success
};

// Checks that the table holds the pages and that every stored blob decodes,
// so a damaged build fails at start-up rather than as a blank window.
ContextResult buildContext(const AssetTable& table);

// Runs `work` on a thread with the given stack size and joins it.
// Returns false with `error` set if the thread could not be started.
bool runOnThread(std::size_t stackBytes, const std::function<void()>& work, std::string& error);

}  // namespace ondaleum::shell
