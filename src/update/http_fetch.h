// The update service's network access through the program's HTTP client.
#pragma once

#include "net/http_client.h"
#include "update/update_service.h"

namespace lumara {

// Limits of the two kinds of update request.
struct UpdateTransferLimits {
  TransferLimits manifest;
  TransferLimits package;
};

// The manifest is a few hundred bytes: 30 seconds and 1 MiB at most. The package may take a
// minute plus one second for every 32 KiB that it declares (a slow line of 256 kbit/s still
// brings it home); its size is the length it declares, and no package above 128 MiB is taken.
// Either is dead when almost nothing arrives for a minute.
inline constexpr UpdateTransferLimits kUpdateTransferLimits{
    .manifest = {.connect_timeout = std::chrono::seconds(15),
                 .low_speed_bytes = kStalledBytesPerSecond,
                 .low_speed_time = std::chrono::seconds(20),
                 .deadline = std::chrono::seconds(30),
                 .max_body_bytes = 1024 * 1024},
    .package = {.connect_timeout = std::chrono::seconds(15),
                .low_speed_bytes = kStalledBytesPerSecond,
                .low_speed_time = std::chrono::minutes(1),
                .deadline = std::chrono::minutes(1),
                .max_body_bytes = 128 * 1024 * 1024,
                .deadline_bytes_per_second = 32 * 1024},
};

// The update server as the subject of an error text.
inline constexpr std::string_view kUpdateService = "The update server";

// One fresh client per request. Redirects are followed (release files are often served from
// elsewhere; these requests carry no secret), and the package is trusted only for its signature.
UpdateFetch http_update_fetch(UpdateTransferLimits limits = kUpdateTransferLimits);

}  // namespace lumara
