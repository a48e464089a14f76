// The look of the web view's own pop-up lists (the options of a page's picker).
#pragma once

#include <string_view>

namespace lumara::gtk {

// WebKitGTK draws a picker's open list as a GTK tree view in a pop-up window of this process, in
// the desktop's GTK theme whatever the page's styles say (a white list on the dark page). This
// gives those lists the colours of the page's theme ("light", else the dark theme), on every
// screen of the display and whatever the desktop's theme; called again when the page's theme
// changes. The tray menu and the dialogs keep the desktop's look.
void style_web_popups(std::string_view stored_theme);

}  // namespace lumara::gtk
