#include "shell/gtk/engine_environment.h"

#include <glib.h>

namespace lumara::gtk {

void set_engine_environment() {
  // Each value below is left as it is when set from outside.

  // The engine's own allocator returns freed memory from a scavenger thread that wakes about ten
  // times a second for a while after every allocation burst; a page that redraws its countdown
  // each second keeps it awake for good (about a third of the window's idle CPU, shown or hidden).
  // The system allocator keeps no such thread.
  g_setenv("Malloc", "1", FALSE);

  // The page's scripts are light (a one-second tick, screens drawn on demand): the interpreter
  // runs them without a measurable difference in the window (drawing a long surah, the 99 Names
  // ribbon's frame rate), while the compilers' code and profiling data cost the page's process
  // about 7 MB and their compiler threads some idle CPU.
  g_setenv("JSC_useJIT", "false", FALSE);

  // The system allocator gives each busy thread an arena of its own (up to eight per core); the
  // engine's processes run many threads that allocate little, so most of those arenas hold a few
  // live blocks in pages that are never given back. Two arenas keep about 4 MB less.
  g_setenv("MALLOC_ARENA_MAX", "2", FALSE);
}

}  // namespace lumara::gtk
