// The single entry point of the page's command calls.
#pragma once

#include "app/app.h"
#include "dispatch/call.h"

namespace lumara {

// Answers the call and returns true for each of the program's commands; returns false, without
// answering, for any other name (the shell then rejects it as not found).
bool dispatch_command(const App& app, Call call);

// The shell's rejection text for a name that no command has.
std::string command_not_found(const std::string& name);

}  // namespace lumara
