#pragma once

namespace lumara::gtk {

// Settings of the web engine that only its environment carries; set before the engine's first
// use in this process and inherited by the processes it starts.
void set_engine_environment();

}  // namespace lumara::gtk
