// The program as one desktop application: GApplication's single instance.
// The first `ondaleum` opens the lab window; a later `ondaleum FILE` (from a
// terminal, or the file manager through the desktop entry's %F) hands its
// files to that window over the session bus and ends, and a later plain
// `ondaleum` brings the window forward.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <iostream>
#include <string>
#include <vector>

#include "shell/file_handoff.hpp"
#include "shell/main_window.hpp"
#include "shell/window.hpp"

namespace ondaleum::shell {
namespace {

struct Lab {
  const AppContext* context;
  bool automation;
  Handoff handoff;
  MainWindow main;
};

MainWindow& labWindow(GApplication* app, Lab& lab) {
  if (lab.main.window == nullptr) {
    lab.main = createMainWindow(GTK_APPLICATION(app), *lab.context, lab.automation, lab.handoff);
    g_signal_connect(lab.main.window, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer data) {
                       static_cast<Lab*>(data)->main = {};
                     }),
                     &lab);
  }
  return lab.main;
}

void onActivate(GApplication* app, gpointer data) {
  gtk_window_present(GTK_WINDOW(labWindow(app, *static_cast<Lab*>(data)).window));
}

void onOpen(GApplication* app, GFile** files, gint count, const gchar*, gpointer data) {
  auto& lab = *static_cast<Lab*>(data);
  const MainWindow& w = labWindow(app, lab);
  handOver(w.view, lab.handoff, files, count, mainPageUri(*lab.context));
  gtk_window_present(GTK_WINDOW(w.window));
}

GtkApplication* newApplication(const Identity& identity, GApplicationFlags extra) {
  const std::string id(identity.bundleId);
  return gtk_application_new(id.c_str(), GApplicationFlags(G_APPLICATION_HANDLES_OPEN | extra));
}

}  // namespace

bool runMainWindow(const AppContext& context, const WindowOptions& options, int& argc, char**& argv,
                   std::string& error) {
  GError* initError = nullptr;
  if (!gtk_init_with_args(&argc, &argv, nullptr, nullptr, nullptr, &initError)) {
    if (!g_getenv("DISPLAY") && !g_getenv("WAYLAND_DISPLAY")) {
      error = "no display is available (neither DISPLAY nor WAYLAND_DISPLAY is set)";
    } else if (initError && initError->message && *initError->message) {
      error = initError->message;
    } else {
      error = "cannot open the display";
    }
    g_clear_error(&initError);
    return false;
  }
  g_set_prgname("ondaleum");
  g_set_application_name(std::string(context.identity.productName).c_str());
  // The installed icon (hicolor), for window managers that show one per window.
  gtk_window_set_default_icon_name(std::string(context.identity.bundleId).c_str());

  if (options.files.size() > 1) {
    std::cerr << "Ondaleum opens one file at a time; not opened:";
    for (std::size_t i = 1; i < options.files.size(); ++i) std::cerr << (i > 1 ? ", " : " ") << options.files[i];
    std::cerr << std::endl;
  }

  GtkApplication* app = newApplication(context.identity, G_APPLICATION_DEFAULT_FLAGS);
  if (options.automation) {
    // A WebDriver session drives the program it started: that one never
    // hands its work to a lab already open, it opens a window of its own.
    GError* registerError = nullptr;
    if (g_application_register(G_APPLICATION(app), nullptr, &registerError) &&
        g_application_get_is_remote(G_APPLICATION(app))) {
      g_object_unref(app);
      app = newApplication(context.identity, G_APPLICATION_NON_UNIQUE);
    }
    g_clear_error(&registerError);
  }
  Lab lab{&context, options.automation, {}, {}};
  g_signal_connect(app, "activate", G_CALLBACK(onActivate), &lab);
  g_signal_connect(app, "open", G_CALLBACK(onOpen), &lab);

  // The files go to GApplication as URIs, which it can neither take for
  // options nor resolve against another folder than this one.
  std::vector<std::string> uris;
  for (const std::string& name : options.files) {
    GFile* file = g_file_new_for_commandline_arg(name.c_str());
    gchar* uri = g_file_get_uri(file);
    uris.emplace_back(uri);
    g_free(uri);
    g_object_unref(file);
  }
  std::vector<char*> args{argv[0]};
  for (std::string& uri : uris) args.push_back(uri.data());
  args.push_back(nullptr);
  const int status = g_application_run(G_APPLICATION(app), int(args.size() - 1), args.data());
  g_object_unref(app);
  if (status != 0) {
    error = "the application could not start";
    return false;
  }
  return true;
}

}  // namespace ondaleum::shell

extern "C" __attribute__((visibility("default"))) bool ondaleum_run_main_window(
    const ondaleum::shell::AppContext* context, const ondaleum::shell::WindowOptions* options, int* argc,
    char*** argv, std::string* error) {
  return ondaleum::shell::runMainWindow(*context, *options, *argc, *argv, *error);
}
