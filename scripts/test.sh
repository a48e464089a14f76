#!/usr/bin/env bash
# Installs what is needed, builds, and runs every test suite.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
BUILD_DIR="${LUMARA_BUILD_DIR:-build}"
# The page and desktop tests keep the machine's processors busy, and share them through the "cores"
# resource, one a processor; at most four desktop tests run at once (tests/desktop/CMakeLists.txt).
# The unit tests take neither: they mostly wait on clocks and sockets, and run in the gaps beside the
# others rather than holding single processors that a page test, which takes two, then waits for.
cores=$(nproc)
resources="$BUILD_DIR/ctest-resources.json"
cat > "$resources" <<EOF
{
  "version": { "major": 1, "minor": 0 },
  "local": [
    { "desktop": [ { "id": "screens", "slots": 4 } ], "cores": [ { "id": "machine", "slots": $cores } ] }
  ]
}
EOF
ctest --test-dir "$BUILD_DIR" --output-on-failure -j"$((2 * cores))" --resource-spec-file "$(realpath "$resources")"
