#pragma once
// The lab's window on the GTK side: the web view on the embedded pages, its
// policy, guard and dialogs. shell/application.cpp decides when it opens.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string>

#include "shell/app_context.hpp"
#include "shell/handoff.hpp"

namespace ondaleum::shell {

struct MainWindow {
  GtkWidget* window = nullptr;
  WebKitWebView* view = nullptr;
};

// Opens the lab window of `app` on the main page and shows it. The page reads
// the files the user hands over from `handoff`, which must outlive the window.
MainWindow createMainWindow(GtkApplication* app, const AppContext& context, bool automation, Handoff& handoff);

// The address of the main page in the window ("ondaleum://app/index.html").
std::string mainPageUri(const AppContext& context);

}  // namespace ondaleum::shell
