#!/usr/bin/env bash
# Configures and builds everything into build/ (the program, the tools, the tests, the benchmarks).
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR="${LUMARA_BUILD_DIR:-build}"
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE="${CMAKE_BUILD_TYPE:-RelWithDebInfo}"
cmake --build "$BUILD_DIR" -j"$(nproc)"
