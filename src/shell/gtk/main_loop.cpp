/*
 * Remembers which thread runs the GTK event loop and queues work onto it through GLib idle sources
 * run once each.
 */
#include "shell/gtk/main_loop.h"

#include <glib.h>

#include <thread>

namespace lumara::gtk {

namespace {
// Default-constructed, it matches no thread until mark_main_thread runs, so on_main_thread is
// false everywhere before then.
std::thread::id g_main_thread;
}

void mark_main_thread() {
  g_main_thread = std::this_thread::get_id();
}

bool on_main_thread() {
  return std::this_thread::get_id() == g_main_thread;
}

void post_to_main_loop(std::function<void()> work) {
  auto* heap = new std::function<void()>(std::move(work));
  // Default priority rather than idle priority, so queued work runs alongside ordinary events
  // instead of after them; the destroy notify frees the heap copy.
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        (*static_cast<std::function<void()>*>(data))();
        // Removing the source after one run makes each posted task run exactly once.
        return G_SOURCE_REMOVE;
      },
      heap, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

}  // namespace lumara::gtk
