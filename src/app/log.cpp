#include "app/log.h"

#include <cstdio>
#include <string>

namespace lumara {

void log_line(std::string_view message) {
  // One write per line, so that lines of different threads never interleave.
  std::string line = "lumara: ";
  line += message;
  line += '\n';
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

}  // namespace lumara
