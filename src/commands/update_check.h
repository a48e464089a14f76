// The once-per-run update check, started by setup as a task on the task pool.
#pragma once

#include "app/app.h"

namespace lumara {

void check_for_update(App app);

}  // namespace lumara
