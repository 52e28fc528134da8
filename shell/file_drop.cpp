#include "shell/file_drop.hpp"

#include <gtk/gtk.h>

#include <vector>

#include "shell/file_handoff.hpp"

namespace ondaleum::shell {

// WebKitGTK 2.50.6 as Debian 12 ships it gives the page no files for a drop
// from another program: its GTK 3 drop target keeps a dropped text/uri-list
// as links only (the page's drop event has the types text/uri-list and
// text/html and no File; file:// lines stopped becoming files with the fix
// for a file-disclosure hole, CVE-2025-13947). The window takes such drops
// itself, only from other programs. Remove this
// when the page's own drop handler receives the file in the WebKitGTK the
// program is built against: tests/desktop/open.test.mjs drops one through XDND.
namespace webkit_file_drop_workaround {
namespace {

struct Drop {
  WebKitWebView* view;
  Handoff* handoff;
  std::string mainPage;
};

constexpr const char* kOurs = "ondaleum-file-drop";

GdkAtom uriList() { return gdk_atom_intern_static_string("text/uri-list"); }

// A drag from another program that offers a list of URIs. A drag that began
// in this window (text, a link of the page) stays WebKit's.
bool isOutsideUriDrag(GtkWidget* widget, GdkDragContext* context) {
  if (gtk_drag_get_source_widget(context) != nullptr) return false;
  for (GList* t = gdk_drag_context_list_targets(context); t; t = t->next) {
    if (GDK_POINTER_TO_ATOM(t->data) == uriList()) return true;
  }
  (void)widget;
  return false;
}

constexpr const char* kOver = "ondaleum-file-drag-over";

// WebKit never sees these drags, so the page hears of one passing over it
// from the window ("ondaleum-drag"), to show where a drop goes.
void tellPage(GtkWidget* widget, bool over) {
  const char* script = over ? "window.dispatchEvent(new CustomEvent('ondaleum-drag', {detail: {over: true}}));"
                            : "window.dispatchEvent(new CustomEvent('ondaleum-drag', {detail: {over: false}}));";
  webkit_web_view_evaluate_javascript(WEBKIT_WEB_VIEW(widget), script, -1, nullptr, nullptr, nullptr, nullptr, nullptr);
}

gboolean onMotion(GtkWidget* widget, GdkDragContext* context, gint, gint, guint time, gpointer) {
  if (!isOutsideUriDrag(widget, context)) return FALSE;
  if (!g_object_get_data(G_OBJECT(context), kOver)) {
    g_object_set_data(G_OBJECT(context), kOver, GINT_TO_POINTER(1));
    tellPage(widget, true);
  }
  gdk_drag_status(context, GDK_ACTION_COPY, time);
  return TRUE;
}

// GTK says "leave" when the pointer goes and also just before a drop.
void onLeave(GtkWidget* widget, GdkDragContext* context, guint, gpointer) {
  if (!g_object_get_data(G_OBJECT(context), kOver)) return;
  g_object_set_data(G_OBJECT(context), kOver, nullptr);
  tellPage(widget, false);
}

gboolean onDrop(GtkWidget* widget, GdkDragContext* context, gint, gint, guint time, gpointer) {
  if (!isOutsideUriDrag(widget, context)) return FALSE;
  g_object_set_data(G_OBJECT(context), kOurs, GINT_TO_POINTER(1));
  gtk_drag_get_data(widget, context, uriList(), time);
  return TRUE;
}

void onData(GtkWidget* widget, GdkDragContext* context, gint, gint, GtkSelectionData* data, guint, guint time,
            gpointer p) {
  if (!g_object_get_data(G_OBJECT(context), kOurs)) return;
  g_signal_stop_emission_by_name(widget, "drag-data-received");
  const auto* drop = static_cast<Drop*>(p);
  gchar** uris = gtk_selection_data_get_uris(data);
  std::vector<GFile*> files;
  for (gchar** u = uris; u && *u; ++u) {
    // Only files: a dropped web address is not a recording on this computer.
    if (g_str_has_prefix(*u, "file:")) files.push_back(g_file_new_for_uri(*u));
  }
  g_strfreev(uris);
  if (!files.empty()) handOver(drop->view, *drop->handoff, files.data(), int(files.size()), drop->mainPage);
  for (GFile* f : files) g_object_unref(f);
  gtk_drag_finish(context, !files.empty(), FALSE, time);
}

}  // namespace
}  // namespace webkit_file_drop_workaround

void takeFileDrops(WebKitWebView* view, Handoff& handoff, const std::string& mainPage) {
  using namespace webkit_file_drop_workaround;
  auto* drop = new Drop{view, &handoff, mainPage};
  g_object_set_data_full(G_OBJECT(view), kOurs, drop, [](gpointer p) { delete static_cast<Drop*>(p); });
  g_signal_connect(view, "drag-motion", G_CALLBACK(onMotion), nullptr);
  g_signal_connect(view, "drag-leave", G_CALLBACK(onLeave), nullptr);
  g_signal_connect(view, "drag-drop", G_CALLBACK(onDrop), nullptr);
  g_signal_connect(view, "drag-data-received", G_CALLBACK(onData), drop);
}

}  // namespace ondaleum::shell
