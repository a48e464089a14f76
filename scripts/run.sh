#!/usr/bin/env bash
# Installs what is needed, builds, and starts Lumara.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
BUILD_DIR="${LUMARA_BUILD_DIR:-build}"
if [ -x "$BUILD_DIR/lumara" ]; then
  exec "$BUILD_DIR/lumara" "$@"
fi
# Until the desktop program is built, the host core runs headless: type one command per line,
# e.g. {"cmd":"kv_all"}
echo "Lumara host core (headless): one JSON command per line, Ctrl-D to end." >&2
DATA_DIR="${XDG_DATA_HOME:-$HOME/.local/share}/com.orvanta.lumara"
exec "$BUILD_DIR/tests/tools/lumara-invoke" --resources "$BUILD_DIR/resources" --data "$DATA_DIR"
