#!/bin/bash
# Sets up, builds, and runs every test under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

export WINEPREFIX="$PWD/build/wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
# One warm server for the whole run; SIGINT lets it save the registry and end its processes.
wineserver -p </dev/null >/dev/null 2>&1 || true
trap 'wineserver -k2 >/dev/null 2>&1 || true' EXIT
ctest --test-dir build -j"$(nproc)" --output-on-failure "$@"
