#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test layer through CTest:
# native unit tests, core.wasm in Node, the page in headless Chromium, and
# the desktop window under Xvfb.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh
cd build
ctest --output-on-failure --timeout 900 "$@"
