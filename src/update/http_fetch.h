// The update service's network access through the program's HTTP client.
#pragma once

#include "update/update_service.h"

namespace lumara {

// One fresh client per request. Redirects are followed (release files are often served from
// elsewhere; these requests carry no secret), and the package is trusted only for its signature.
UpdateFetch http_update_fetch();

}  // namespace lumara
