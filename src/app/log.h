// The host's few notes about its own health, one line each on the standard error stream (the
// desktop session's journal keeps them; the host writes no log file).
#pragma once

#include <string_view>

namespace lumara {

void log_line(std::string_view message);

}  // namespace lumara
