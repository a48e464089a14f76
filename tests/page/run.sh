#!/usr/bin/env bash
# Runs the page tests named as arguments (node's test runner; all of tests/page/*.test.mjs when none
# is named) with Debian's Chromium.
#   LUMARA_BUILD_DIR  a build folder: its prototype/lumara-prototype.html is the page under test (else the
#                     page is assembled from page/ for the run), and its lumara-invoke runs the real-host
#                     tests (skipped without it)
#   LUMARA_PAGE_ARTIFACTS  where screenshots go (default: $LUMARA_BUILD_DIR/page-artifacts, else
#                     tests/page/artifacts)
set -euo pipefail
cd "$(dirname "$0")/../.."
if [ ! -d node_modules/playwright-core ]; then
  echo "tests/page: node_modules missing; run scripts/install-deps.sh (npm ci) first" >&2
  exit 1
fi
if [ "$#" -eq 0 ]; then set -- tests/page/*.test.mjs; fi
exec node --test --test-concurrency="${LUMARA_PAGE_TEST_JOBS:-3}" "$@"
