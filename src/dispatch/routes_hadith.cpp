#include "dispatch/routes.h"

namespace lumara {

void add_hadith_routes(RouteTable& /*table*/) {}

}  // namespace lumara
