#include "dispatch/routes.h"

namespace lumara {

void add_api_key_routes(RouteTable& /*table*/) {}

}  // namespace lumara
