#include "dispatch/routes.h"

namespace lumara {

void add_adhan_routes(RouteTable& /*table*/) {}

}  // namespace lumara
