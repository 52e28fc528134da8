/*
 * Routes the web context's downloads through the desktop save dialog and reports each outcome to
 * the page. onDownloadStarted cancels anything that is not the page's own blob. Otherwise it
 * attaches a Save record to the download, freed with it, and connects three handlers that share
 * it. onDecideDestination runs the chooser modally and either sets the destination or cancels,
 * while onFailed and onFinished report the result. The ended flag lets report send one event per
 * download, whichever signal comes first.
 */
#include "shell/save_dialog.hpp"

#include <gtk/gtk.h>

#include <string>

#include "shell/download.hpp"
#include "shell/navigation.hpp"

namespace ondaleum::shell {
namespace {

struct Save {
  std::string url;
  std::string name;  // the name the user chose
  // Set by the first report, so a failed signal arriving after a reported cancel sends nothing
  // more.
  bool ended = false;
};

void report(WebKitDownload* download, Save& save, SaveState state, const std::string& message) {
  if (save.ended) return;
  save.ended = true;
  WebKitWebView* view = webkit_download_get_web_view(download);
  // A download with no view has nowhere to report to, but the save still counts as ended.
  if (!view) return;
  const std::string script = saveReportScript(save.url, state, save.name, message);
  // saveReportScript writes each field as a JSON string literal (see its tests), so a chosen name
  // stays text inside the event.
  webkit_web_view_evaluate_javascript(view, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr, nullptr);
}

gboolean onDecideDestination(WebKitDownload* download, gchar* suggested, gpointer data) {
  auto& save = *static_cast<Save*>(data);
  // safeFileName drops directory parts, control characters and invalid UTF-8 before the name is
  // offered in the dialog, as its tests show.
  save.name = safeFileName(suggested ? suggested : "");
  GtkWindow* parent = nullptr;
  if (WebKitWebView* view = webkit_download_get_web_view(download)) {
    GtkWidget* top = gtk_widget_get_toplevel(GTK_WIDGET(view));
    if (GTK_IS_WINDOW(top)) parent = GTK_WINDOW(top);
  }
  // The portal's or the toolkit's dialog, whichever the desktop offers.
  GtkFileChooserNative* chooser =
      gtk_file_chooser_native_new("Save", parent, GTK_FILE_CHOOSER_ACTION_SAVE, "_Save", "_Cancel");
  gtk_file_chooser_set_do_overwrite_confirmation(GTK_FILE_CHOOSER(chooser), TRUE);
  gtk_file_chooser_set_current_name(GTK_FILE_CHOOSER(chooser), save.name.c_str());
  // gtk_native_dialog_run blocks in a nested main loop until the user answers, so the destination
  // is set before this handler returns.
  const gint answer = gtk_native_dialog_run(GTK_NATIVE_DIALOG(chooser));
  gchar* uri = answer == GTK_RESPONSE_ACCEPT ? gtk_file_chooser_get_uri(GTK_FILE_CHOOSER(chooser)) : nullptr;
  g_object_unref(chooser);
  // Cancelling or closing the dialog reports Cancelled before the download is cancelled, so a
  // failed signal that follows finds the save already ended.
  if (!uri) {
    report(download, save, SaveState::Cancelled, "");
    webkit_download_cancel(download);
    return TRUE;
  }
  // The reported name becomes the one the user typed, unescaped from the last segment of the
  // chosen URI.
  if (gchar* base = g_path_get_basename(uri)) {
    gchar* plain = g_uri_unescape_string(base, nullptr);
    if (plain) save.name = plain;
    g_free(plain);
    g_free(base);
  }
  // The dialog has already asked before replacing a file.
  webkit_download_set_allow_overwrite(download, TRUE);
  webkit_download_set_destination(download, uri);
  g_free(uri);
  return TRUE;
}

void onFailed(WebKitDownload* download, GError* error, gpointer data) {
  auto& save = *static_cast<Save*>(data);
  const bool cancelled = error && g_error_matches(error, WEBKIT_DOWNLOAD_ERROR, WEBKIT_DOWNLOAD_ERROR_CANCELLED_BY_USER);
  report(download, save, cancelled ? SaveState::Cancelled : SaveState::Failed,
         error && error->message ? error->message : "the file could not be written");
}

void onFinished(WebKitDownload* download, gpointer data) {
  report(download, *static_cast<Save*>(data), SaveState::Saved, "");
}

void onDownloadStarted(WebKitWebContext*, WebKitDownload* download, gpointer) {
  WebKitURIRequest* request = webkit_download_get_request(download);
  const char* uri = request ? webkit_uri_request_get_uri(request) : nullptr;
  // Only blobs made by the app's own pages are saved; a download with no request URI is cancelled
  // too.
  if (!uri || !isPageBlob(uri)) {
    webkit_download_cancel(download);
    return;
  }
  auto* save = new Save{uri, {}, false};
  // Attaching Save to the download's data frees it when the download is finalized, after every
  // handler that uses it.
  g_object_set_data_full(G_OBJECT(download), "ondaleum-save", save,
                         [](gpointer p) { delete static_cast<Save*>(p); });
  g_signal_connect(download, "decide-destination", G_CALLBACK(onDecideDestination), save);
  g_signal_connect(download, "failed", G_CALLBACK(onFailed), save);
  g_signal_connect(download, "finished", G_CALLBACK(onFinished), save);
}

}  // namespace

void watchDownloads(WebKitWebContext* web) {
  g_signal_connect(web, "download-started", G_CALLBACK(onDownloadStarted), nullptr);
}

}  // namespace ondaleum::shell
