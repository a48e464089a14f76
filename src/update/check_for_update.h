// The update check that setup starts once per run as a task. It asks the update server named by
// the built-in settings, offers a newer version in a dialog, and downloads, verifies and installs
// it on consent; "Update failed" or "Update ready" follows. Returns at once when nothing is
// offered; never fails outward.
#pragma once

#include <expected>
#include <string>

#include "app/app.h"
#include "app/context.h"
#include "update/update_service.h"

namespace lumara {

void check_for_update(App app);

// The service the program uses: the context's endpoints, key and version, this build's target,
// the running executable, the HTTP client, and restart by executing the new file.
std::expected<UpdateService, std::string> program_update_service(const AppContext& context);

}  // namespace lumara
