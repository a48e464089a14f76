#include "shell/gtk/script_dialogs.h"

#include <memory>

namespace lumara::gtk {

namespace {

struct ScriptDialogUnref {
  void operator()(WebKitScriptDialog* request) const { webkit_script_dialog_unref(request); }
};
// The page's request, held until the user answers: the page waits while a reference is held and
// goes on when the last one goes, answered or not (an unanswered confirm reads as Cancel).
using HeldRequest = std::unique_ptr<WebKitScriptDialog, ScriptDialogUnref>;

// What a shown dialog answers; it lives as long as the dialog's response handler.
struct Pending {
  HeldRequest request;
  GtkEntry* entry;  // a prompt's text box, owned by the dialog; null for the others
};

void answer(GtkDialog* dialog, gint response, gpointer data) {
  auto* pending = static_cast<Pending*>(data);
  WebKitScriptDialog* request = pending->request.get();
  const bool accepted = response == GTK_RESPONSE_OK;
  if (webkit_script_dialog_get_dialog_type(request) == WEBKIT_SCRIPT_DIALOG_CONFIRM) {
    webkit_script_dialog_confirm_set_confirmed(request, accepted);
  } else if (pending->entry != nullptr && accepted) {
    webkit_script_dialog_prompt_set_text(request, gtk_entry_get_text(pending->entry));
  }
  webkit_script_dialog_close(request);
  gtk_widget_destroy(GTK_WIDGET(dialog));  // drops `pending` and with it the request
}

// Shows the dialog without a nested loop: the signal returns at once, the page waits on the held
// request, and the window goes on drawing until the answer.
gboolean on_script_dialog(WebKitWebView* view, WebKitScriptDialog* request, gpointer) {
  const WebKitScriptDialogType type = webkit_script_dialog_get_dialog_type(request);
  // A page about to be left keeps WebKit's own question (with its own wording when the page gives
  // none); the program's page never asks it.
  if (type == WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM) return FALSE;
  GtkWidget* top = gtk_widget_get_toplevel(GTK_WIDGET(view));
  if (!gtk_widget_is_toplevel(top) || !GTK_IS_WINDOW(top)) return FALSE;  // no window to sit on
  GtkWindow* window = GTK_WINDOW(top);

  const bool alert = type == WEBKIT_SCRIPT_DIALOG_ALERT;
  // "%s": the page's text is shown as it is, never read as markup.
  GtkWidget* dialog = gtk_message_dialog_new(
      window, GtkDialogFlags(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
      alert ? GTK_MESSAGE_INFO : GTK_MESSAGE_QUESTION,
      alert ? GTK_BUTTONS_OK : GTK_BUTTONS_OK_CANCEL, "%s",
      webkit_script_dialog_get_message(request));
  const char* title = gtk_window_get_title(window);
  gtk_window_set_title(GTK_WINDOW(dialog), title != nullptr ? title : "");
  gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER_ON_PARENT);
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);

  GtkEntry* entry = nullptr;
  if (type == WEBKIT_SCRIPT_DIALOG_PROMPT) {
    entry = GTK_ENTRY(gtk_entry_new());
    gtk_entry_set_text(entry, webkit_script_dialog_prompt_get_default_text(request));
    gtk_entry_set_activates_default(entry, TRUE);
    GtkWidget* area = gtk_message_dialog_get_message_area(GTK_MESSAGE_DIALOG(dialog));
    gtk_container_add(GTK_CONTAINER(area), GTK_WIDGET(entry));
    gtk_widget_show(GTK_WIDGET(entry));
    gtk_widget_grab_focus(GTK_WIDGET(entry));
  }

  auto pending =
      std::make_unique<Pending>(Pending{HeldRequest(webkit_script_dialog_ref(request)), entry});
  g_signal_connect_data(
      dialog, "response", G_CALLBACK(answer), pending.release(),
      [](gpointer data, GClosure*) { delete static_cast<Pending*>(data); }, GConnectFlags(0));
  gtk_window_present(GTK_WINDOW(dialog));
  return TRUE;  // WebKit shows nothing of its own
}

}  // namespace

void show_script_dialogs_as_own(WebKitWebView* view) {
  g_signal_connect(view, "script-dialog", G_CALLBACK(on_script_dialog), nullptr);
}

}  // namespace lumara::gtk
