#pragma once
// Saving what the page offers (a table, an analysis, a picture) through the
// desktop's own save dialog. The page hands the file over as a download of
// a blob it made; the window asks the user where to put it, writes nothing
// without an answer, and tells the page how the save ended.

#include <webkit2/webkit2.h>

namespace ondaleum::shell {

// Handles every download of `web`'s views: the page's own blobs go through
// the save dialog, anything else is cancelled before a byte is written.
void watchDownloads(WebKitWebContext* web);

// The name of the script message handler whose presence tells the page that
// saves are confirmed by the window ("ondaleum-save" events).
inline constexpr const char* kSaveHandler = "save";

}  // namespace ondaleum::shell
