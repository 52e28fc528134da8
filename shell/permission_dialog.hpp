#pragma once

// The window's side of the page's permission requests: media streams are
// enabled on the web view, an audio-only request asks the user in a small
// dialog (once per run, see shell/permissions.hpp), and every other request
// is refused without a word.

#include <string_view>

typedef struct _WebKitWebView WebKitWebView;

namespace ondaleum::shell {

void allowAudioInput(WebKitWebView* view, std::string_view productName);

}  // namespace ondaleum::shell
