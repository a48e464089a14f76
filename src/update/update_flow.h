// The once-per-run update flow: ask the service, offer what it finds, download, verify and
// install on consent, report the outcome. Dialogs go through the shell, which shows them on the
// event-loop thread while this (task) thread waits for the answer.
#pragma once

#include "shell/shell.h"
#include "update/update_service.h"

namespace lumara {

// Silent when nothing is offered or anything fails before the offer; the offer is made once and
// nothing is retried. Returns at once when nothing is offered; returns only on failure of the
// restart once the user chose to restart.
void run_update_check(const UpdateService& service, Shell& shell);

}  // namespace lumara
