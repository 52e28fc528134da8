/*
 * Builds the main lab window. A WebKit context serves the app's own URI scheme from the embedded
 * asset table, or from files the user handed over. A web view is wired according to the configured
 * extensions, and a GTK toplevel wraps it. The "opener" extension injects a script whose posted
 * JSON reaches onOpenerMessage, which may call openWithSystem. The "external-links" extension
 * sends every navigation through guardNavigation in onDecidePolicy. That handler shares one static
 * LabWindow, which createMainWindow fills in after the window exists and before the first page
 * load.
 */
#include "shell/window.hpp"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstring>
#include <string>

#include "shell/automation.hpp"
#include "shell/file_drop.hpp"
#include "shell/file_handoff.hpp"
#include "shell/guide_window.hpp"
#include "shell/main_window.hpp"
#include "shell/policy_decision.hpp"
#include "shell/navigation.hpp"
#include "shell/permission_dialog.hpp"
#include "shell/responder.hpp"
#include "shell/save_dialog.hpp"

namespace ondaleum::shell {
namespace {

// What the window's scheme answers from: the embedded pages, and the files
// the user handed over.
struct Served {
  // Both pointers are borrowed. The Served itself belongs to the scheme registration, which
  // deletes it.
  const AssetTable* table;
  Handoff* handoff;
};

void serveScheme(WebKitURISchemeRequest* request, gpointer data) {
  const auto* served = static_cast<const Served*>(data);
  const char* path = webkit_uri_scheme_request_get_path(request);
  // Handoff paths go to serveHandedOver; every other request is answered from the asset table,
  // with a missing path treated as "/".
  if (path && isHandoffPath(path)) {
    serveHandedOver(request, *served->handoff, path);
    return;
  }
  Response r = respond(*served->table, path ? path : "/");

  // The size is read before the move, since r.body is empty afterwards.
  const auto size = gint64(r.body.size());
  // The body moves to the heap so GBytes can use it without copying; the free function deletes it
  // when the last reference drops.
  auto* body = new std::string(std::move(r.body));
  GBytes* bytes = g_bytes_new_with_free_func(body->data(), body->size(),
                                             [](gpointer p) { delete static_cast<std::string*>(p); }, body);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  // The stream holds its own reference to the bytes, and the response holds one to the stream, so
  // the local references can go at once.
  g_bytes_unref(bytes);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, size);
  g_object_unref(stream);
  webkit_uri_scheme_response_set_content_type(response, r.mime.c_str());
  // Every table answer goes out with status 200, the response's MIME type and its own policy
  // header.
  webkit_uri_scheme_response_set_status(response, 200, "OK");
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Security-Policy", r.policy.c_str());
  soup_message_headers_append(headers, "Cache-Control", "no-store");
  webkit_uri_scheme_response_set_http_headers(response, headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
}

// The "opener" extension's one command, "open_url", arrives as a JSON text
// {"cmd": "open_url", "url": "..."} posted by the injected script.
void onOpenerMessage(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer) {
  JSCValue* value = webkit_javascript_result_get_js_value(result);
  // Messages that are not strings are ignored; the string must parse as a JSON object before any
  // field is read.
  if (!jsc_value_is_string(value)) return;
  JSCContext* ctx = jsc_value_get_context(value);
  gchar* text = jsc_value_to_string(value);
  JSCValue* parsed = jsc_value_new_from_json(ctx, text);
  g_free(text);
  if (!parsed || !jsc_value_is_object(parsed)) {
    if (parsed) g_object_unref(parsed);
    return;
  }
  JSCValue* cmd = jsc_value_object_get_property(parsed, "cmd");
  JSCValue* url = jsc_value_object_get_property(parsed, "url");
  // Both property values are released below whether or not they are strings.
  if (jsc_value_is_string(cmd) && jsc_value_is_string(url)) {
    gchar* c = jsc_value_to_string(cmd);
    gchar* u = jsc_value_to_string(url);
    // The command must be exactly open_url, and the URL must pass mayOpenExternally; otherwise the
    // message is dropped silently.
    if (std::strcmp(c, "open_url") == 0 && mayOpenExternally(u)) openWithSystem(u);
    g_free(c);
    g_free(u);
  }
  g_object_unref(cmd);
  g_object_unref(url);
  g_object_unref(parsed);
}

gboolean onDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer lab) {
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    // Other decision types return FALSE, leaving WebKit's default handling in place.
    return FALSE;
  }
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  // A missing URI becomes "", which the guard denies; for web links the guard itself hands the URL
  // to the system.
  const Navigation verdict = guardNavigation(uri ? uri : "", [](std::string_view url) { openWithSystem(url); });
  if (verdict == Navigation::Allow && type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    // An own page asked for in a new window (the guide's links carry target
    // _blank) opens beside the lab, which keeps its file and analysis.
    webkit_policy_decision_ignore(decision);
    openGuideWindow(*static_cast<LabWindow*>(lab), uri);
    return TRUE;
  }
  // Deny, Download and same-window Allow are all carried out by applyVerdict, and returning TRUE
  // marks the decision as handled here.
  applyVerdict(decision, verdict);
  return TRUE;
}

}  // namespace

void openWithSystem(std::string_view url) {
  const std::string u(url);
  GError* error = nullptr;
  // A launch failure is cleared and otherwise ignored, so the caller gets no report of it.
  if (!g_app_info_launch_default_for_uri(u.c_str(), nullptr, &error)) g_clear_error(&error);
}

std::string mainPageUri(const AppContext& context) {
  // For example, content "index.html" gives "<scheme>://app/index.html".
  return std::string(kAppScheme) + "://app/" + std::string(context.window.content);
}

MainWindow createMainWindow(GtkApplication* app, const AppContext& context, bool automation, Handoff& handoff) {
  const WindowRecord& w = context.window;
  closeInspectorServers(automation);
  WebKitWebContext* web = webkit_web_context_new();
  const std::string scheme(kAppScheme);
  // Each call allocates its own Served, which lives until the context drops the scheme.
  webkit_web_context_register_uri_scheme(web, scheme.c_str(), serveScheme, new Served{context.assets, &handoff},
                                         [](gpointer p) { delete static_cast<Served*>(p); });
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(web);
  // The scheme is marked secure and CORS-enabled so its pages count as a secure context and may
  // fetch from it.
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
  watchDownloads(web);

  // It is static because a pointer to it goes to the decide-policy handler and must outlive this
  // call. A second call would overwrite the same object.
  static LabWindow lab;
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  GtkWidget* view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web, "user-content-manager",
                                            content, "is-controlled-by-automation", gboolean(automation),
                                            nullptr));
  if (automation) allowAutomation(web, WEBKIT_WEB_VIEW(view), context.identity);
  // The save handler is registered whatever the extension list holds.
  webkit_user_content_manager_register_script_message_handler(content, kSaveHandler);
  // Only the names "opener" and "external-links" have an effect; any other extension is skipped,
  // and a missing one simply leaves its hook out.
  for (const Extension& ext : context.extensions) {
    if (ext.name == "opener") {
      const std::string script(ext.initScript);
      // The script runs in the top frame at document start, before the page's own scripts.
      WebKitUserScript* us = webkit_user_script_new(script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                    WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
      webkit_user_content_manager_add_script(content, us);
      webkit_user_script_unref(us);
      webkit_user_content_manager_register_script_message_handler(content, "opener");
      g_signal_connect(content, "script-message-received::opener", G_CALLBACK(onOpenerMessage), nullptr);
    } else if (ext.name == "external-links") {
      // The handler gets the address of lab, which is only filled at the assignment further down;
      // decide-policy cannot fire before the page load at the end.
      g_signal_connect(view, "decide-policy", G_CALLBACK(onDecidePolicy), &lab);
    }
  }

  WebKitSettings* settings = webkit_web_view_get_settings(WEBKIT_WEB_VIEW(view));
  webkit_settings_set_enable_webaudio(settings, TRUE);
  allowAudioInput(WEBKIT_WEB_VIEW(view), context.identity.productName);
  webkit_settings_set_allow_file_access_from_file_urls(settings, FALSE);
  webkit_settings_set_allow_universal_access_from_file_urls(settings, FALSE);

  GdkRGBA background;
  // The same colour string is used for the view and, below, for the window's CSS.
  gdk_rgba_parse(&background, std::string(w.background).c_str());
  webkit_web_view_set_background_color(WEBKIT_WEB_VIEW(view), &background);

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_widget_set_name(window, std::string(w.label).c_str());
  gtk_window_set_title(GTK_WINDOW(window), std::string(w.title).c_str());
  gtk_window_set_default_size(GTK_WINDOW(window), w.width, w.height);
  GdkGeometry hints{};
  hints.min_width = w.minWidth;
  hints.min_height = w.minHeight;
  // Only the minimum size is set as a hint; there is no maximum.
  gtk_window_set_geometry_hints(GTK_WINDOW(window), nullptr, &hints, GDK_HINT_MIN_SIZE);
  // The window itself shows the page's background colour before the first
  // paint, so opening never flashes white.
  GtkCssProvider* css = gtk_css_provider_new();
  const std::string rule = "window { background-color: " + std::string(w.background) + "; }";
  gtk_css_provider_load_from_data(css, rule.c_str(), -1, nullptr);
  gtk_style_context_add_provider(gtk_widget_get_style_context(window), GTK_STYLE_PROVIDER(css),
                                 GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  g_object_unref(css);
  gtk_container_add(GTK_CONTAINER(window), view);
  lab = {GTK_WINDOW(window), WEBKIT_WEB_VIEW(view), automation};
  // The program ends when its last window closes.
  gtk_window_set_application(GTK_WINDOW(window), app);
  // The window takes over this function's references to the context and content manager and
  // releases them when it is destroyed.
  g_object_set_data_full(G_OBJECT(window), "web-context", web, g_object_unref);
  g_object_set_data_full(G_OBJECT(window), "user-content", content, g_object_unref);
  // A session's "Close Window" closes the view; that closes the window, as
  // closing it by hand does.
  if (automation) {
    g_signal_connect_swapped(view, "close", G_CALLBACK(gtk_widget_destroy), window);
  }
  connectHandoff(WEBKIT_WEB_VIEW(view), handoff);
  // Drops are tied to the main page's URI.
  takeFileDrops(WEBKIT_WEB_VIEW(view), handoff, mainPageUri(context));

  // The page load starts before the window is shown.
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), mainPageUri(context).c_str());
  gtk_widget_show_all(window);
  return {window, WEBKIT_WEB_VIEW(view)};
}

}  // namespace ondaleum::shell
