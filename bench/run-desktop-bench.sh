#!/usr/bin/env bash
# Runs the desktop start-up benchmark on a virtual display with its own session bus (black root, so
# that the first-paint probe reads a window not yet drawn as blank; large enough for the window).
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR="${LUMARA_BUILD_DIR:-build}"
exec xvfb-run -a -s "-screen 0 1920x1080x24 -br" dbus-run-session -- \
  "$BUILD_DIR/bench/lumara_desktop_bench" "$@"
