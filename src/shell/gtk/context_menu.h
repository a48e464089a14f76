// The web view's context menu as a desktop program offers it: editing and spelling, no browsing.
#pragma once

#include <webkit2/webkit2.h>

namespace lumara::gtk {

// Connects the filter to `view`: the menu keeps copy, cut, paste, delete and select all, copying a
// link, and the spelling items where they apply; navigation (back, forward, stop, reload), opening
// or downloading in a browser's way, and the inspector are removed. A menu left empty is not shown.
void keep_desktop_context_menu(WebKitWebView* view);

}  // namespace lumara::gtk
