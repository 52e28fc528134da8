#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test layer through CTest:
# native unit tests, core.wasm in Node, the page in headless Chromium, and
# the desktop window under Xvfb.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh
cd build
# A test that fails is run once more before the run is called failed: the
# browser layer holds a few thread-time limits that a loaded machine can
# push over; a fault that is real fails twice.
ctest --output-on-failure --timeout 900 --repeat until-pass:2 "$@"
