#!/usr/bin/env bash
# Installs what is needed, builds, and runs every test suite.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
BUILD_DIR="${LUMARA_BUILD_DIR:-build}"
# The resource file bounds how many desktop tests share the machine at once (tests/desktop/CMakeLists.txt).
ctest --test-dir "$BUILD_DIR" --output-on-failure -j"$(nproc)" --resource-spec-file "$PWD/tests/ctest-resources.json"
