/*
 * Ties a web view to a Handoff. The page's "ready" message, each load start, handed-over files and
 * requests for their bytes all pass through it. connectHandoff gives the view the Link its
 * callbacks share. handOver announces an offer at once when Handoff::offer yields one, and
 * otherwise may reload the main page, whose later "ready" releases it. serveHandedOver streams a
 * taken path from disk.
 */
#include "shell/file_handoff.hpp"

#include <cstring>
#include <vector>

namespace ondaleum::shell {
namespace {

struct Link {
  WebKitWebView* view;
  Handoff* handoff;
};

void announce(WebKitWebView* view, const Offer& offer) {
  const std::string script = offerScript(offer);
  webkit_web_view_evaluate_javascript(view, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr, nullptr);
}

// Only the exact string "ready" counts; any other message, string or not, is dropped.
void onMessage(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data) {
  const auto* link = static_cast<Link*>(data);
  JSCValue* value = webkit_javascript_result_get_js_value(result);
  if (!jsc_value_is_string(value)) return;
  gchar* text = jsc_value_to_string(value);
  const bool ready = std::strcmp(text, "ready") == 0;
  g_free(text);
  if (!ready) return;
  if (const auto offer = link->handoff->pageReady()) announce(link->view, *offer);
}

void onLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  // Every load start is reported to the handoff, reloads of the same page included.
  if (event == WEBKIT_LOAD_STARTED) static_cast<Link*>(data)->handoff->pageGone();
}

// The name a user knows the file by: its base name, as valid UTF-8.
std::string shownName(GFile* file) {
  gchar* base = g_file_get_basename(file);
  // A file with no base name is shown as "audio file"; g_filename_display_name makes the base name
  // valid UTF-8.
  gchar* shown = base ? g_filename_display_name(base) : g_strdup("audio file");
  std::string name(shown);
  g_free(shown);
  g_free(base);
  return name;
}

}  // namespace

void connectHandoff(WebKitWebView* view, Handoff& handoff) {
  auto* link = new Link{view, &handoff};
  // The view owns the Link and deletes it when finalized; both signal handlers below share that
  // one pointer.
  g_object_set_data_full(G_OBJECT(view), "ondaleum-handoff", link, [](gpointer p) { delete static_cast<Link*>(p); });
  WebKitUserContentManager* content = webkit_web_view_get_user_content_manager(view);
  webkit_user_content_manager_register_script_message_handler(content, kHandoffHandler);
  g_signal_connect(content, (std::string("script-message-received::") + kHandoffHandler).c_str(),
                   G_CALLBACK(onMessage), link);
  g_signal_connect(view, "load-changed", G_CALLBACK(onLoadChanged), link);
}

void handOver(WebKitWebView* view, Handoff& handoff, GFile* const* files, int count, const std::string& mainPage) {
  // With no files there is nothing to offer.
  if (count < 1) return;
  // A file that is not on a local disk is offered by name only, so the page
  // says it could not be read rather than nothing happening.
  gchar* local = g_file_get_path(files[0]);
  // A non-local file gets an empty path, which serveHandedOver later answers with a not-supported
  // error.
  std::string path = local ? local : "";
  g_free(local);
  std::vector<std::string> ignored;
  for (int i = 1; i < count; ++i) ignored.push_back(shownName(files[i]));
  if (const auto offer = handoff.offer(path, shownName(files[0]), std::move(ignored))) {
    announce(view, *offer);
    return;
  }
  const char* uri = webkit_web_view_get_uri(view);
  // Without an offer to announce, the main page is loaded only when nothing is loading and the
  // view shows another URI, so a load in progress is not cut short.
  if (!webkit_web_view_is_loading(view) && (!uri || mainPage != uri)) {
    webkit_web_view_load_uri(view, mainPage.c_str());
  }
}

void serveHandedOver(WebKitURISchemeRequest* request, Handoff& handoff, const char* path) {
  // Nothing back means not found; an empty path means a non-local file.
  const auto file = handoff.take(path);
  GError* error = nullptr;
  GFileInputStream* in = nullptr;
  goffset size = -1;
  if (!file) {
    error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "no such file was handed over");
  } else if (file->empty()) {
    error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_SUPPORTED, "only files on this computer can be opened");
  } else {
    GFile* f = g_file_new_for_path(file->c_str());
    GFileInfo* info = g_file_query_info(f, G_FILE_ATTRIBUTE_STANDARD_TYPE "," G_FILE_ATTRIBUTE_STANDARD_SIZE,
                                        G_FILE_QUERY_INFO_NONE, nullptr, &error);
    // A device or a pipe would be read without end.
    if (info && g_file_info_get_file_type(info) != G_FILE_TYPE_REGULAR) {
      error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_REGULAR_FILE, "not a regular file");
    } else if (info) {
      size = g_file_info_get_size(info);
      in = g_file_read(f, nullptr, &error);
    }
    if (info) g_object_unref(info);
    g_object_unref(f);
  }
  // Every failure reaches here with error set, whether by the query, the read or one of the
  // literals above.
  if (!in) {
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(G_INPUT_STREAM(in), size);
  g_object_unref(in);
  webkit_uri_scheme_response_set_content_type(response, "application/octet-stream");
  webkit_uri_scheme_response_set_status(response, 200, "OK");
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Cache-Control", "no-store");
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
}

}  // namespace ondaleum::shell
