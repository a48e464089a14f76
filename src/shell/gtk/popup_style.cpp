#include "shell/gtk/popup_style.h"

#include <gtk/gtk.h>

namespace lumara::gtk {

namespace {

// The page's picker options: #F0E6C8 on #0F211C, the chosen one in the gold wash.
constexpr const char* kPopupCss = R"css(
window.popup scrolledwindow { background-color: #0F211C; border: 1px solid rgba(201, 162, 75, 0.45); }
window.popup scrolledwindow treeview.view { color: #F0E6C8; background-color: #0F211C; }
window.popup scrolledwindow treeview.view:hover { background-color: #1A352E; }
window.popup scrolledwindow treeview.view:selected { color: #0A1512; background-color: #C9A24B; }
)css";

}  // namespace

void style_web_popups() {
  GdkScreen* screen = gdk_screen_get_default();
  if (screen == nullptr) return;
  GtkCssProvider* provider = gtk_css_provider_new();
  if (gtk_css_provider_load_from_data(provider, kPopupCss, -1, nullptr)) {
    gtk_style_context_add_provider_for_screen(screen, GTK_STYLE_PROVIDER(provider),
                                              GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  }
  g_object_unref(provider);  // the screen keeps its own reference
}

}  // namespace lumara::gtk
