// update-runner ENDPOINT PUBKEY PROGRAM: the update check of a run against the given server and
// key for the given program file, the user saying yes to every dialog. A successful restart
// replaces this process with the installed program; exit code 3 means it did not happen.
#include <cstdio>

#include "shell/headless_shell.h"
#include "update/http_fetch.h"
#include "update/installer.h"
#include "update/update_flow.h"

int main(int argc, char** argv) {
  using namespace lumara;
  if (argc != 4) {
    std::fprintf(stderr, "usage: update-runner ENDPOINT PUBKEY PROGRAM\n");
    return 2;
  }
  auto service = UpdateService::create({{argv[1]},
                                        argv[2],
                                        "1.0.3",
                                        this_build_target(),
                                        argv[3],
                                        http_update_fetch(),
                                        exec_program});
  if (!service) {
    std::fprintf(stderr, "%s\n", service.error().c_str());
    return 2;
  }
  HeadlessShell shell;
  for (int i = 0; i < 3; ++i) shell.queue_dialog_answer(true);
  run_update_check(*service, shell);
  for (const auto& record : shell.records()) std::printf("%s\n", record.c_str());
  return 3;
}
