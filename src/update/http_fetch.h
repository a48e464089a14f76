// The update service's network access through the program's HTTP client.
#pragma once

#include "net/http_client.h"
#include "update/update_service.h"

namespace lumara {

// One fresh client per request. Redirects are followed (release files are often served from
// elsewhere; these requests carry no secret), and the package is trusted only for its signature.
// A manifest or package that receives almost nothing for a minute is dead.
inline constexpr TransferLimits kUpdateTransferLimits{
    std::chrono::seconds(15), kStalledBytesPerSecond, std::chrono::minutes(1)};

UpdateFetch http_update_fetch(TransferLimits limits = kUpdateTransferLimits);

}  // namespace lumara
