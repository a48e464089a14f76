/*
 * Strips a web view's context menu down to editing, link copying and spelling items before it is
 * shown. The signal handler runs filter, which walks the menu twice. The first walk removes each
 * item whose stock action is not offered, recursing into submenus and dropping those left empty.
 * The second walk removes separators that open or close the menu or follow another separator. A
 * menu left empty is suppressed.
 */
#include "shell/gtk/context_menu.h"

#include <vector>

namespace lumara::gtk {

namespace {

// Any action not listed here falls to default and is removed.
bool offered(WebKitContextMenuAction action) {
  switch (action) {
    case WEBKIT_CONTEXT_MENU_ACTION_COPY:
    case WEBKIT_CONTEXT_MENU_ACTION_CUT:
    case WEBKIT_CONTEXT_MENU_ACTION_PASTE:
    case WEBKIT_CONTEXT_MENU_ACTION_PASTE_AS_PLAIN_TEXT:
    case WEBKIT_CONTEXT_MENU_ACTION_DELETE:
    case WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL:
    case WEBKIT_CONTEXT_MENU_ACTION_INSERT_EMOJI:
    case WEBKIT_CONTEXT_MENU_ACTION_COPY_LINK_TO_CLIPBOARD:
    case WEBKIT_CONTEXT_MENU_ACTION_SPELLING_GUESS:
    case WEBKIT_CONTEXT_MENU_ACTION_NO_GUESSES_FOUND:
    case WEBKIT_CONTEXT_MENU_ACTION_IGNORE_SPELLING:
    case WEBKIT_CONTEXT_MENU_ACTION_LEARN_SPELLING:
    case WEBKIT_CONTEXT_MENU_ACTION_IGNORE_GRAMMAR:
    case WEBKIT_CONTEXT_MENU_ACTION_UNICODE:
    case WEBKIT_CONTEXT_MENU_ACTION_INPUT_METHODS:
      return true;
    default:
      return false;
  }
}

// Drops what a desktop program does not offer, then the separators that no longer separate.
void filter(WebKitContextMenu* menu) {
  // Items are gathered first and removed after the walk, so the list being walked does not change
  // under the loop. A submenu item is judged only by whether anything survives inside it.
  std::vector<WebKitContextMenuItem*> unwanted;
  for (GList* l = webkit_context_menu_get_items(menu); l != nullptr; l = l->next) {
    auto* item = WEBKIT_CONTEXT_MENU_ITEM(l->data);
    WebKitContextMenu* sub = webkit_context_menu_item_get_submenu(item);
    if (sub != nullptr) {
      filter(sub);
      if (webkit_context_menu_get_n_items(sub) == 0) unwanted.push_back(item);
      continue;
    }
    if (!webkit_context_menu_item_is_separator(item) &&
        !offered(webkit_context_menu_item_get_stock_action(item))) {
      unwanted.push_back(item);
    }
  }
  for (auto* item : unwanted) webkit_context_menu_remove(menu, item);

  unwanted.clear();
  // Keeps at most one separator per run, and only between items. For [sep, Copy, sep, sep, Paste,
  // sep], the leading sep is dropped because no item came before it. The first sep after Copy is
  // held as pending, and the second is dropped. Paste clears pending, and the trailing pending sep
  // is dropped, leaving [Copy, sep, Paste].
  bool after_item = false;
  WebKitContextMenuItem* pending = nullptr;
  for (GList* l = webkit_context_menu_get_items(menu); l != nullptr; l = l->next) {
    auto* item = WEBKIT_CONTEXT_MENU_ITEM(l->data);
    if (webkit_context_menu_item_is_separator(item)) {
      if (!after_item || pending != nullptr)
        unwanted.push_back(item);
      else
        pending = item;
    } else {
      after_item = true;
      pending = nullptr;
    }
  }
  if (pending != nullptr) unwanted.push_back(pending);
  for (auto* item : unwanted) webkit_context_menu_remove(menu, item);
}

gboolean on_context_menu(WebKitWebView*, WebKitContextMenu* menu, GdkEvent*, WebKitHitTestResult*,
                         gpointer) {
  filter(menu);
  return webkit_context_menu_get_n_items(menu) == 0 ? TRUE : FALSE;  // TRUE: no menu
}

}  // namespace

void keep_desktop_context_menu(WebKitWebView* view) {
  // No user data is passed: the handler keeps no state, so nothing has to outlive the connection.
  g_signal_connect(view, "context-menu", G_CALLBACK(on_context_menu), nullptr);
}

}  // namespace lumara::gtk
