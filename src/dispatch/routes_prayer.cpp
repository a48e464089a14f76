#include "dispatch/routes.h"

namespace lumara {

void add_prayer_routes(RouteTable& /*table*/) {}

}  // namespace lumara
