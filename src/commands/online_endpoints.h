// Where the two network commands send their requests. The program always uses the built-in
// addresses; only the test tool points them at a loopback stand-in.
#pragma once

#include <string>

#include "commands/claude.h"
#include "commands/dorar_search.h"

namespace lumara {

struct OnlineEndpoints {
  std::string dorar_base{kDorarSiteBase};
  std::string ai_base{kAiApiBase};
};

}  // namespace lumara
