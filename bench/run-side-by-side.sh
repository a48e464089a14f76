#!/usr/bin/env bash
# Lumara beside Chromium's app mode on one 1920x1080 virtual display (black root, so that a window
# not yet drawn reads as blank) with its own session bus. Options: --runs N --full N --idle S
# --settle S --json FILE (see bench/README.md).
set -euo pipefail
cd "$(dirname "$0")/.."
export LUMARA_BUILD_DIR="${LUMARA_BUILD_DIR:-$PWD/build}"
exec xvfb-run -a -s "-screen 0 1920x1080x24 -br" dbus-run-session -- node bench/side_by_side.mjs "$@"
