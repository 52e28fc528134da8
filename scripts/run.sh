#!/usr/bin/env bash
# Installs what is missing, builds, and opens the Ondaleum Lab window.
# Extra arguments go to the program (for example: --serve 8377).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh
exec build/src/ondaleum "$@"
