#pragma once
#include <webkit2/webkit2.h>

#include <string>

#include "shell/handoff.hpp"

namespace ondaleum::shell {

// Files dropped on the window from another program (a file manager) are
// handed to the page as a second `ondaleum FILE` hands them: the first
// opened, the others named as not opened.
void takeFileDrops(WebKitWebView* view, Handoff& handoff, const std::string& mainPage);

}  // namespace ondaleum::shell
