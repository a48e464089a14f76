#include "dispatch/routes.h"

namespace lumara {

void add_online_routes(RouteTable& /*table*/) {}

}  // namespace lumara
