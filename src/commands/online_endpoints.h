// Where the two network commands send their requests, and when they give a stalled transfer up.
// The program always uses the built-in values; only tests point them at a loopback stand-in and
// shorten the limits.
#pragma once

#include <string>

#include "commands/claude.h"
#include "commands/dorar_search.h"

namespace lumara {

struct OnlineEndpoints {
  std::string dorar_base{kDorarSiteBase};
  std::string ai_base{kAiApiBase};
  TransferLimits dorar_limits{kDorarTransferLimits};
  TransferLimits ai_limits{kAiTransferLimits};
};

}  // namespace lumara
