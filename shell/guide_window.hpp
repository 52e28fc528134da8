#pragma once
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace ondaleum::shell {

// The lab's window, as the guide's window needs to know it.
struct LabWindow {
  GtkWindow* window = nullptr;
  WebKitWebView* view = nullptr;
  bool automation = false;  // views made now must be drivable by the session too
};

// Shows `uri` (one of the app's own pages, asked for in a new window: the
// guide's links carry target _blank) in the program's second window, made
// on first use, and brings that window forward. Loading it in the lab's
// window instead would throw away the loaded file and its analysis.
void openGuideWindow(LabWindow& lab, const char* uri);

}  // namespace ondaleum::shell
