/* A drag source for the desktop tests: a small window at a given place that
 * offers the files named on its command line as text/uri-list, the way a
 * file manager does. The test presses the pointer on it and moves it to the
 * lab window with XTest (xdotool); GTK then speaks XDND with the target.
 *
 *   drag_source X Y FILE...     prints "ready" once the window is mapped,
 *                               "dropped" when the drag ends, then exits. */
#include <gtk/gtk.h>
#include <stdio.h>
#include <stdlib.h>

static gchar** uris;

static void on_get(GtkWidget* w, GdkDragContext* c, GtkSelectionData* data, guint info, guint time, gpointer p) {
  (void)w; (void)c; (void)info; (void)time; (void)p;
  gtk_selection_data_set_uris(data, uris);
}

static void on_end(GtkWidget* w, GdkDragContext* c, gpointer p) {
  (void)w; (void)c; (void)p;
  printf("dropped\n");
  fflush(stdout);
  gtk_main_quit();
}

static gboolean on_mapped(GtkWidget* w, GdkEvent* e, gpointer p) {
  (void)w; (void)e; (void)p;
  printf("ready\n");
  fflush(stdout);
  return FALSE;
}

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  if (argc < 4) {
    fprintf(stderr, "usage: drag_source X Y FILE...\n");
    return 2;
  }
  uris = g_new0(gchar*, argc - 2);
  for (int i = 3; i < argc; ++i) {
    GFile* f = g_file_new_for_commandline_arg(argv[i]);
    uris[i - 3] = g_file_get_uri(f);
    g_object_unref(f);
  }
  GtkWidget* win = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(win), "drag source");
  gtk_window_set_default_size(GTK_WINDOW(win), 120, 120);
  gtk_window_move(GTK_WINDOW(win), atoi(argv[1]), atoi(argv[2]));
  GtkWidget* box = gtk_event_box_new();
  gtk_container_add(GTK_CONTAINER(win), box);
  GtkTargetEntry target = {(gchar*)"text/uri-list", 0, 0};
  gtk_drag_source_set(box, GDK_BUTTON1_MASK, &target, 1, GDK_ACTION_COPY);
  g_signal_connect(box, "drag-data-get", G_CALLBACK(on_get), NULL);
  g_signal_connect(box, "drag-end", G_CALLBACK(on_end), NULL);
  g_signal_connect(win, "map-event", G_CALLBACK(on_mapped), NULL);
  g_signal_connect(win, "destroy", G_CALLBACK(gtk_main_quit), NULL);
  gtk_widget_show_all(win);
  gtk_main();
  g_strfreev(uris);
  return 0;
}
