/*
 * Connects the update service to the running program and runs one check. If the service cannot be
 * built, the check ends without telling anyone.
 */
#include "update/check_for_update.h"

#include "update/http_fetch.h"
#include "update/installer.h"
#include "update/update_flow.h"

namespace lumara {

std::expected<UpdateService, std::string> program_update_service(const AppContext& context) {
  auto executable = running_executable();
  // Without the path of the running file there is nothing to replace, so no service is built.
  if (!executable) return std::unexpected(executable.error());
  return UpdateService::create({context.updater.endpoints, context.updater.pubkey,
                                context.identity.version, this_build_target(), *executable,
                                http_update_fetch(), exec_program});
}

void check_for_update(App app) {
  auto service = program_update_service(*app.context);
  if (!service) return;  // no service, no check: nothing to tell anyone
  run_update_check(*service, *app.shell);
}

}  // namespace lumara
