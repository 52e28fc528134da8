#include "shell/guide_window.hpp"

#include <string>

#include "shell/navigation.hpp"
#include "shell/policy_decision.hpp"
#include "shell/window.hpp"

namespace ondaleum::shell {
namespace {

GtkWidget* g_guide = nullptr;  // the guide's window while it is open
WebKitWebView* g_guideView = nullptr;

void showLab(LabWindow& lab, const char* uri) {
  // A fragment is a request to the page that is already there (for example
  // "#self-test", which opens the self-test), not a reason to reload it.
  const std::string fragment = plainFragment(uri);
  if (!fragment.empty()) {
    // Asked again for the fragment it already shows, the page still hears it.
    const std::string hash = "'#" + fragment + "'";
    const std::string script = "if (location.hash === " + hash + ") dispatchEvent(new HashChangeEvent('hashchange'));" +
                               " else location.hash = " + hash + ";";
    webkit_web_view_evaluate_javascript(lab.view, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr, nullptr);
  }
  gtk_window_present(lab.window);
}

// The same guard as the lab's window, except that the lab's own page is
// never loaded here: the lab's window comes forward instead.
gboolean onGuidePolicy(WebKitWebView* view, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                       gpointer data) {
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    return FALSE;
  }
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* raw = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  const std::string uri = raw ? raw : "";
  const Navigation verdict = guardNavigation(uri, [](std::string_view url) { openWithSystem(url); });
  if (verdict == Navigation::Allow && isLabPage(uri)) {
    webkit_policy_decision_ignore(decision);
    showLab(*static_cast<LabWindow*>(data), uri.c_str());
    return TRUE;
  }
  if (verdict == Navigation::Allow && type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    webkit_policy_decision_ignore(decision);
    webkit_web_view_load_uri(view, uri.c_str());
    return TRUE;
  }
  applyVerdict(decision, verdict);
  return TRUE;
}

void onTitle(WebKitWebView* view, GParamSpec*, gpointer window) {
  const char* title = webkit_web_view_get_title(view);
  gtk_window_set_title(GTK_WINDOW(window), title && *title ? title : "Ondaleum");
}

}  // namespace

void openGuideWindow(LabWindow& lab, const char* uri) {
  if (g_guide) {
    webkit_web_view_load_uri(g_guideView, uri);
    gtk_window_present(GTK_WINDOW(g_guide));
    return;
  }
  // A related view shares the lab's web context (the app's scheme and the
  // policy it serves with), its settings and its injected scripts.
  auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", lab.view, "user-content-manager",
                                            webkit_web_view_get_user_content_manager(lab.view), "settings",
                                            webkit_web_view_get_settings(lab.view), "is-controlled-by-automation",
                                            gboolean(lab.automation), nullptr));
  GdkRGBA background;
  webkit_web_view_get_background_color(lab.view, &background);
  webkit_web_view_set_background_color(view, &background);
  g_signal_connect(view, "decide-policy", G_CALLBACK(onGuidePolicy), &lab);

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_widget_set_name(window, "guide");
  gtk_window_set_title(GTK_WINDOW(window), "Ondaleum");
  gtk_window_set_default_size(GTK_WINDOW(window), 1100, 900);
  GdkGeometry hints{};
  hints.min_width = 800;
  hints.min_height = 640;
  gtk_window_set_geometry_hints(GTK_WINDOW(window), nullptr, &hints, GDK_HINT_MIN_SIZE);
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  g_signal_connect(view, "notify::title", G_CALLBACK(onTitle), window);
  // A script's window.close() (or a session's "Close Window") closes the guide only.
  g_signal_connect_swapped(view, "close", G_CALLBACK(gtk_widget_destroy), window);
  g_signal_connect(window, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer) {
                     g_guide = nullptr;
                     g_guideView = nullptr;
                   }),
                   nullptr);
  g_guide = window;
  g_guideView = view;
  webkit_web_view_load_uri(view, uri);
  gtk_widget_show_all(window);
  gtk_window_present(GTK_WINDOW(window));
}

}  // namespace ondaleum::shell
