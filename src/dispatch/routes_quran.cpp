#include "dispatch/routes.h"

namespace lumara {

void add_quran_routes(RouteTable& /*table*/) {}

}  // namespace lumara
