#include "shell/gtk/engine_environment.h"

#include <glib.h>

namespace lumara::gtk {

void set_engine_environment() {
  // The engine's own allocator returns freed memory from a scavenger thread that wakes about ten
  // times a second for a while after every allocation burst; a page that redraws its countdown
  // each second keeps it awake for good (about a third of the window's idle CPU, shown or hidden).
  // The system allocator keeps no such thread. A value set from outside is left as it is.
  g_setenv("Malloc", "1", FALSE);
}

}  // namespace lumara::gtk
