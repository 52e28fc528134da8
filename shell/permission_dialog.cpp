/*
 * Answers the web view's permission-request signal from one process-wide PermissionMemory.
 * allowAudioInput enables media streams, stores the product name used in the question and connects
 * onPermissionRequest. That handler classifies the request, then allows or denies at once or opens
 * a modal dialog. While the dialog waits, it keeps its own reference to the request in a heap
 * Pending record, which onAnswer uses to record the answer, settle the request and free both.
 */
#include "shell/permission_dialog.hpp"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string>

#include "shell/permissions.hpp"

namespace ondaleum::shell {
namespace {

// One process, one memory: the answer lasts exactly as long as the run.
struct Permissions {
  PermissionMemory memory;
  std::string product;
};

Permissions& permissions() {
  // A function-local static, so the memory and the product name are made on first use and shared
  // by every view connected here.
  static Permissions p;
  return p;
}

PermissionKind kindOf(WebKitPermissionRequest* request) {
  // A request that is not for user media is Other, which decide always denies.
  if (!WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request)) return PermissionKind::Other;
  auto* media = WEBKIT_USER_MEDIA_PERMISSION_REQUEST(request);
  return userMediaKind(webkit_user_media_permission_is_for_audio_device(media),
                       webkit_user_media_permission_is_for_video_device(media),
                       webkit_user_media_permission_is_for_display_device(media));
}

void settle(WebKitPermissionRequest* request, bool allowed) {
  if (allowed) {
    webkit_permission_request_allow(request);
  } else {
    webkit_permission_request_deny(request);
  }
}

struct Pending {
  WebKitPermissionRequest* request;  // a reference of our own until answered
  PermissionKind kind;
};

void onAnswer(GtkDialog* dialog, gint response, gpointer data) {
  auto* pending = static_cast<Pending*>(data);
  // Closing the dialog in any way other than "Allow" refuses.
  const bool allowed = response == GTK_RESPONSE_ACCEPT;
  // The answer is recorded before the request is settled, so a grant lets later audio requests in
  // this run skip the dialog.
  permissions().memory.answer(pending->kind, allowed);
  settle(pending->request, allowed);
  // Drops the reference taken in ask, after the request has been answered.
  g_object_unref(pending->request);
  delete pending;
  gtk_widget_destroy(GTK_WIDGET(dialog));
}

void ask(WebKitWebView* view, WebKitPermissionRequest* request, PermissionKind kind) {
  GtkWidget* top = gtk_widget_get_toplevel(GTK_WIDGET(view));
  // A view not yet inside a window gets a dialog with no parent.
  GtkWindow* parent = GTK_IS_WINDOW(top) ? GTK_WINDOW(top) : nullptr;
  const std::string question = permissionQuestion(permissions().product);
  GtkWidget* dialog = gtk_message_dialog_new(parent, GtkDialogFlags(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
                                             GTK_MESSAGE_QUESTION, GTK_BUTTONS_NONE, "%s", question.c_str());
  gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s",
                                           "The lab measures the sound as it arrives. Nothing is recorded or kept.");
  gtk_window_set_title(GTK_WINDOW(dialog), "Microphone access");
  gtk_dialog_add_buttons(GTK_DIALOG(dialog), "_Don't Allow", GTK_RESPONSE_REJECT, "_Allow", GTK_RESPONSE_ACCEPT,
                         nullptr);
  // Pressing Enter picks "Don't Allow".
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_REJECT);
  // The extra reference keeps the request alive after onPermissionRequest returns, while the
  // dialog is still open.
  auto* pending = new Pending{WEBKIT_PERMISSION_REQUEST(g_object_ref(request)), kind};
  g_signal_connect(dialog, "response", G_CALLBACK(onAnswer), pending);
  gtk_widget_show_all(dialog);
}

gboolean onPermissionRequest(WebKitWebView* view, WebKitPermissionRequest* request, gpointer) {
  const PermissionKind kind = kindOf(request);
  switch (permissions().memory.decide(kind)) {
    case PermissionAction::Allow:
      settle(request, true);
      break;
    case PermissionAction::Deny:
      settle(request, false);
      break;
    case PermissionAction::Ask:
      ask(view, request, kind);
      break;
  }
  // TRUE tells WebKit the request is handled here, even while it waits for the dialog, so WebKit's
  // default handling does not run.
  return TRUE;
}

}  // namespace

void allowAudioInput(WebKitWebView* view, std::string_view productName) {
  permissions().product = std::string(productName);
  webkit_settings_set_enable_media_stream(webkit_web_view_get_settings(view), TRUE);
  g_signal_connect(view, "permission-request", G_CALLBACK(onPermissionRequest), nullptr);
}

}  // namespace ondaleum::shell
