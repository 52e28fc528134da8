// The Ondaleum Lab desktop program: one window hosting the embedded page,
// with --serve the same pages over HTTP on the loop-back interface, or with
// `analyze` the whole-track analysis of files, without a window.
#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "analyze/compare_run.hpp"
#include "analyze/run.hpp"
#include "analyze/silenced_libraries.hpp"
#include "shell/app_context.hpp"
#include "shell/asset_table.hpp"
#include "shell/http_server.hpp"
#include "shell/window.hpp"

namespace {

// Exit status for every failure to start, the 101 the help text promises; a usage error returns 2
// instead.
constexpr int kStartFailure = 101;
// 8 << 20 = 8,388,608 bytes of stack for the thread that builds the context.
constexpr std::size_t kContextStack = 8u << 20;

// The window module's entry point: beside this executable in a build, in
// its own folder under lib/ once installed (kept relative, so an installed
// tree can be moved).
ondaleum::shell::RunWindowFn loadWindow(std::string& error) {
  // If `readlink` fails, the module is looked for relative to the current folder.
  std::string dir = ".";
  char self[4096];
  // `readlink` writes no terminator, so only `n` bytes are copied; cutting at the last '/' leaves
  // the folder, e.g. "/opt/o/bin/ondaleum" gives "/opt/o/bin".
  const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
  if (n > 0) {
    dir.assign(self, static_cast<std::size_t>(n));
    dir.erase(dir.rfind('/'));
  }
  const std::string moduleName = std::string("/") + ondaleum::shell::kWindowModule;
  std::string path = dir + moduleName;
  // The installed folder is tried only when no module lies beside the executable; F_OK checks
  // existence alone, so a module that is there but cannot load fails in `dlopen`.
  if (::access(path.c_str(), F_OK) != 0) path = dir + "/" + ONDALEUM_MODULE_DIR_FROM_BIN + moduleName;
  // RTLD_NOW resolves every symbol at load, so a module missing one fails here rather than later;
  // RTLD_LOCAL keeps its symbols out of later lookups.
  void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (module == nullptr) {
    error = std::string("cannot load the window: ") + ::dlerror();
    return nullptr;
  }
  // Nothing checks that the symbol has the RunWindowFn signature; it must match the declaration in
  // shell/window.hpp.
  auto run = reinterpret_cast<ondaleum::shell::RunWindowFn>(::dlsym(module, ondaleum::shell::kRunWindowSymbol));
  if (run == nullptr) error = std::string("the window module has no entry point: ") + ::dlerror();
  return run;
}

// Returns the status so callers can write `return fail(...)`.
int fail(std::string_view why) {
  std::cerr << "Could not start Ondaleum: " << why << std::endl;
  return kStartFailure;
}

void usage() {
  std::cout << "Usage: ondaleum [--] [FILE...]\n"
               "                           open the lab window, with FILE loaded as if picked (one at a time:\n"
               "                           further files are ignored); while the window is open, hand FILE to it\n"
               "       ondaleum --automation [FILE...]\n"
               "                           open the lab window for a WebDriver session (WebKitWebDriver starts it)\n"
               "       ondaleum --serve [PORT]\n"
               "                           serve the lab on http://127.0.0.1:PORT/ (default 8377; 0 picks one)\n"
               "       ondaleum analyze [options] FILE...\n"
               "                           analyse recordings without a window (see ondaleum analyze --help)\n"
               "       ondaleum compare [options] A B\n"
               "                           compare two recordings, lined up (see ondaleum compare --help)\n"
               "       ondaleum --version  print the program's name and version\n"
               "       ondaleum -h, --help print this help\n"
               "Exit status: 0 when the window closed (or the files went to the open window), 2 for a usage\n"
               "error, 101 when the program could not start (no display, a damaged build).\n";
}

}  // namespace

int main(int argc, char** argv) {
  using namespace ondaleum::shell;
  // With no arguments `first` is empty, matches no command and leads to the window.
  const std::string first = argc > 1 ? argv[1] : "";
  if (first == "--help" || first == "-h") {
    usage();
    return 0;
  }
  // `analyze` and `compare` return before the context is built or the window module loaded; their
  // arguments skip the program and command names.
  if (first == "analyze") {
    const std::vector<std::string_view> args(argv + 2, argv + argc);
    const std::string version = std::string(Identity{}.productName) + " " + std::string(Identity{}.version);
    const bool terminal = ::isatty(STDERR_FILENO) == 1;
    // `quiet` stays alive until the run returns, and its `err()` stream is what the run writes
    // errors to.
    ondaleum::analyze::SilencedLibraries quiet;
    return ondaleum::analyze::runAnalyze(args, {std::cout, quiet.err(), terminal, version});
  }
  if (first == "compare") {
    const std::vector<std::string_view> args(argv + 2, argv + argc);
    const std::string version = std::string(Identity{}.productName) + " " + std::string(Identity{}.version);
    ondaleum::analyze::SilencedLibraries quiet;
    // Unlike `analyze`, `compare` always passes false for the terminal flag.
    return ondaleum::analyze::runCompare(args, {std::cout, quiet.err(), false, version});
  }
  if (first == "--version") {
    std::cout << Identity{}.productName << " " << Identity{}.version << std::endl;
    return 0;
  }

  ContextResult built;
  std::string threadError;
  // `built` is filled by the lambda; its error is read only when the thread could be started.
  if (!runOnThread(kContextStack, [&] { built = buildContext(embeddedAssets()); }, threadError)) {
    return fail("cannot start the context builder: " + threadError);
  }
  if (!built.error.empty()) return fail(built.error);

  // `--serve` is recognised only as the first argument; anywhere else it begins with '-' and gives
  // the usage error.
  if (first == "--serve") {
    long port = 8377;
    if (argc > 2) {
      const std::string_view text = argv[2];
      // One to five digits only, so "-1", "+80", "80x" and "123456" become -1 and fail; "99999"
      // passes this test but fails the range check, and "0" is accepted.
      const bool digits = !text.empty() && text.size() <= 5 &&
                          text.find_first_not_of("0123456789") == std::string_view::npos;
      port = digits ? std::strtol(argv[2], nullptr, 10) : -1;
      if (port < 0 || port > 65535) return fail("not a port number: \"" + std::string(text) + "\"");
    }
    // Any nonzero status from the server becomes 101.
    return serveLoopback(*built.context.assets, static_cast<std::uint16_t>(port)) == 0 ? 0 : kStartFailure;
  }
  WindowOptions options;
  int i = 1;
  if (first == "--automation") {
    options.automation = true;
    ++i;
  }
  // After a first "--" every argument, even one starting with '-' or another "--", is a file;
  // before it, any other dash argument, including a lone "-", prints the usage and returns 2.
  for (bool named = false; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (!named && arg == "--") {
      named = true;
    } else if (!named && arg.starts_with('-')) {
      usage();
      return 2;
    } else {
      options.files.emplace_back(arg);
    }
  }
  // `argv` keeps its entries, but GTK sees only the program name.
  argc = 1;  // GTK would refuse an option it does not know

  std::string error;
  const RunWindowFn runWindow = loadWindow(error);
  if (runWindow == nullptr) return fail(error);
  // True also when the files were handed to a window already open, so that case exits 0.
  if (!runWindow(&built.context, &options, &argc, &argv, &error)) return fail(error);
  return 0;
}
