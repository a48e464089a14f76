// The look of the web view's own pop-up lists (the options of a page's picker).
#pragma once

namespace lumara::gtk {

// WebKitGTK draws a picker's open list as a GTK tree view in a pop-up window, in the desktop's GTK
// theme, whatever the page's styles say: a white list on the dark page. This gives those lists the
// page's picker colours on every screen of the display, whatever the desktop's theme; the tray menu
// and the dialogs keep the desktop's look.
void style_web_popups();

}  // namespace lumara::gtk
