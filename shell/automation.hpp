#pragma once
#include <webkit2/webkit2.h>

#include "shell/app_context.hpp"

namespace ondaleum::shell {

// Lets a WebDriver session (WebKitWebDriver, which starts the program with
// --automation) drive the one window: the context accepts automation, each
// session learns the program's name and version, and every view it asks for
// is `view`, which must have been created controlled by automation.
void allowAutomation(WebKitWebContext* web, WebKitWebView* view, const Identity& identity);

// WebKit opens a remote inspector server, through which the page can be
// read and scripted, on any address named in its environment. Only an
// automation start keeps the one WebKitWebDriver names; the debugging
// server over HTTP is never opened. Call before the first web context.
void closeInspectorServers(bool automation);

}  // namespace ondaleum::shell
