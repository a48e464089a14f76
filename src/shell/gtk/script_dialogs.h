// The page's alert, confirm and prompt, shown as the program's own message dialogs.
#pragma once

#include <webkit2/webkit2.h>

namespace lumara::gtk {

// Connects to `view`: the page's alert, confirm and prompt show as a message dialog titled like the
// window that holds the view (the program's name), transient for and modal to that window, with
// the page's text shown as it is. WebKit's own dialog, titled with the page's address, never
// shows. The page waits for the answer as it waits for WebKit's dialog; the window keeps drawing
// meanwhile.
void show_script_dialogs_as_own(WebKitWebView* view);

}  // namespace lumara::gtk
