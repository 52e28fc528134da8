#pragma once
// Recordings handed to the lab window from outside the page: `ondaleum FILE`,
// the file manager's "Open With", a second `ondaleum FILE` while the window
// is open. The page is told of each by an "ondaleum-open" event once it says
// it is ready, and reads the file from its own origin (kHandoffPrefix), so it
// can read exactly the files the user named and nothing else on disk.
#include <gio/gio.h>
#include <webkit2/webkit2.h>

#include <string>

#include "shell/handoff.hpp"

namespace ondaleum::shell {

// The script message handler through which the page says it is ready; its
// presence also tells the page that the window may hand it files.
inline constexpr const char* kHandoffHandler = "handoff";

// Listens for the page's "ready" and forgets it whenever `view` loads a page.
void connectHandoff(WebKitWebView* view, Handoff& handoff);

// Offers the first of `files` to the page in `view` (the others are named as
// ignored) and tells the page at once if it is ready. When `view` shows
// another page than `mainPage` (the guide), the main page is loaded again and
// hears of the file when it is ready.
void handOver(WebKitWebView* view, Handoff& handoff, GFile* const* files, int count, const std::string& mainPage);

// Answers a request in the handoff's part of the origin: the bytes of the
// file it names, once, straight from disk, or an error the page reports as a
// file it could not read (not handed over, not a regular file, unreadable).
void serveHandedOver(WebKitURISchemeRequest* request, Handoff& handoff, const char* path);

}  // namespace ondaleum::shell
