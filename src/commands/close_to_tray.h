#pragma once

#include "app/shared_states.h"

namespace lumara {

// Stores the page's close-to-tray choice; the next close request of the window reads it.
inline void set_close_to_tray(CloseToTray& state, bool enabled) {
  state.value.store(enabled, std::memory_order_relaxed);
}

}  // namespace lumara
