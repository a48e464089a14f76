// The desktop program: from process entry to the running event loop.
#pragma once

namespace lumara::gtk {

// The program's entry: runs the program and gives the process's exit code.
int start_program(int argc, char** argv);

}  // namespace lumara::gtk
