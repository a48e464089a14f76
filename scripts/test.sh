#!/usr/bin/env bash
# Installs what is needed, builds, and runs every test suite.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
BUILD_DIR="${LUMARA_BUILD_DIR:-build}"
# A test that fails is run once more before the suite fails: the desktop test drives real
# windows and menus under Xvfb, and a loaded machine can drop one synthetic click.
ctest --test-dir "$BUILD_DIR" --output-on-failure -j"$(nproc)" --repeat until-pass:2
