#include "shell/gtk/popup_style.h"

#include <gtk/gtk.h>

#include <string>

namespace lumara::gtk {

namespace {

// The page's picker colours of each theme (page/styles/palette.css and light.css): the face and
// text of a field, the gold of the chosen option; the row under the pointer is the selected one.
// The program shows no other tree view, so the rules name tree views only.
constexpr const char* kDarkCss = R"css(
treeview.view { color: #F0E6C8; background-color: #0F211C; }
treeview.view:disabled { color: #8CA69C; }
treeview.view:selected { color: #0A1512; background-color: #C9A24B; }
)css";
constexpr const char* kLightCss = R"css(
treeview.view { color: #17251F; background-color: #F8F2E1; }
treeview.view:disabled { color: #66756C; }
treeview.view:selected { color: #F8F2E1; background-color: #9A7B2E; }
)css";

GtkCssProvider* popup_provider() {
  static GtkCssProvider* provider = [] {
    GtkCssProvider* made = gtk_css_provider_new();
    if (GdkScreen* screen = gdk_screen_get_default()) {
      gtk_style_context_add_provider_for_screen(screen, GTK_STYLE_PROVIDER(made),
                                                GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    }
    return made;  // kept for the life of the process, like the screen
  }();
  return provider;
}

}  // namespace

void style_web_popups(std::string_view stored_theme) {
  const char* css = stored_theme == "light" ? kLightCss : kDarkCss;
  gtk_css_provider_load_from_data(popup_provider(), css, -1, nullptr);
}

}  // namespace lumara::gtk
