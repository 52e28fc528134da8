#include "shell/automation.hpp"

#include <cstdlib>
#include <string>

namespace ondaleum::shell {
namespace {

struct Session {
  WebKitWebView* view;
  std::string name;
  std::string version;
};

// The lab has one window, so a session's "new window" or "new tab" is that
// window's view again.
WebKitWebView* onCreateWebView(WebKitAutomationSession*, gpointer data) {
  return static_cast<Session*>(data)->view;
}

void onAutomationStarted(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
  const auto* s = static_cast<Session*>(data);
  // "major.minor.micro"; a missing part reads as 0.
  guint64 part[3] = {0, 0, 0};
  const char* p = s->version.c_str();
  for (int i = 0; i < 3 && *p; ++i) {
    char* end = nullptr;
    part[i] = std::strtoull(p, &end, 10);
    p = (*end == '.') ? end + 1 : end;
  }
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, s->name.c_str());
  webkit_application_info_set_version(info, part[0], part[1], part[2]);
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(onCreateWebView), data);
}

}  // namespace

void closeInspectorServers(bool automation) {
  if (!automation) g_unsetenv("WEBKIT_INSPECTOR_SERVER");
  g_unsetenv("WEBKIT_INSPECTOR_HTTP_SERVER");
}

void allowAutomation(WebKitWebContext* web, WebKitWebView* view, const Identity& identity) {
  // Lives as long as the context: sessions may start at any time while the
  // window is open.
  auto* s = new Session{view, std::string(identity.productName), std::string(identity.version)};
  webkit_web_context_set_automation_allowed(web, TRUE);
  g_signal_connect_data(web, "automation-started", G_CALLBACK(onAutomationStarted), s,
                        [](gpointer data, GClosure*) { delete static_cast<Session*>(data); }, GConnectFlags(0));
}

}  // namespace ondaleum::shell
