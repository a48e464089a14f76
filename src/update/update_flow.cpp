#include "update/update_flow.h"

namespace lumara {

namespace {

DialogRequest offer_dialog(const std::string& offered, const std::string& running) {
  return {"Update available",
          "Lumara " + offered + " is available (you have " + running +
              ").\n\nDownload and install it now?",
          DialogKind::Info, "Install now", "Later"};
}

DialogRequest failure_dialog(const std::string& error) {
  return {"Update failed", "The update could not be installed:\n" + error, DialogKind::Error, "OK",
          std::nullopt};
}

DialogRequest done_dialog(const std::string& offered) {
  return {"Update ready", "Lumara " + offered + " was installed. Restart now to use it?",
          DialogKind::Info, "Restart now", "Later"};
}

}  // namespace

void run_update_check(const UpdateService& service, Shell& shell) {
  auto offered = service.query_update();
  if (!offered || !offered->has_value()) return;
  const UpdateRecord& update = **offered;
  const std::string version = update.version;

  if (!shell.ask_dialog(offer_dialog(version, update.current_version))) return;

  // Download, verification and installation are one step: the first failure ends it.
  std::expected<void, std::string> installed;
  if (auto package = service.download_update(update); !package) {
    installed = std::unexpected(std::move(package.error()));
  } else {
    installed = service.install_update(*package, update);
  }  // the downloaded data is dropped here, whatever the outcome
  if (!installed) {
    shell.ask_dialog(failure_dialog(installed.error()));
    return;
  }
  // The new program is in place; a restart that cannot start it leaves it for the next start.
  if (shell.ask_dialog(done_dialog(version))) service.restart_app();
}

}  // namespace lumara
