#include "commands/update_check.h"

namespace lumara {

// The update service is not part of this build yet: the check ends at once.
void check_for_update(App /*app*/) {}

}  // namespace lumara
