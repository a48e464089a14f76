#!/usr/bin/env bash
# Runs a command with a runtime folder of its own (XDG_RUNTIME_DIR; without one the session's
# services fall back to the shared ~/.cache). The accessibility bus that a test's session bus starts
# names its socket there by the display alone, so two desktop tests side by side with the same
# display name (two Wayland sessions, or :0 beside one) would take over each other's bus, and a
# program then waits on the bus that is gone.
#   bash own_runtime_dir.sh COMMAND...
set -uo pipefail
dir=$(mktemp -d -t lumara-run.XXXXXX)
trap 'rm -rf "$dir"' EXIT
trap 'exit 143' TERM INT
chmod 700 "$dir"
export XDG_RUNTIME_DIR="$dir"
"$@"
