#!/usr/bin/env bash
# Runs the desktop start-up benchmark on a virtual display with its own session bus.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR="${LUMARA_BUILD_DIR:-build}"
exec xvfb-run -a -s "-screen 0 1280x800x24" dbus-run-session -- \
  "$BUILD_DIR/bench/lumara_desktop_bench" "$@"
