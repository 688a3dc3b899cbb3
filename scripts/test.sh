#!/bin/bash
# Sets up, builds, and runs every test under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
# One warm server per prefix for the whole run; SIGINT lets it save the
# registry and end its processes.
prefixes=(build/wineprefix*/)
stop() {
  for p in "${prefixes[@]}"; do WINEPREFIX="$PWD/$p" wineserver -k2 >/dev/null 2>&1 || true; done
}
trap stop EXIT
for p in "${prefixes[@]}"; do
  WINEPREFIX="$PWD/$p" wineserver -p </dev/null >/dev/null 2>&1 || true
  # Starts Wine's services now, with no handle of ctest's to keep open.
  WINEPREFIX="$PWD/$p" wine cmd /c exit </dev/null >/dev/null 2>&1 || true
done
ctest --test-dir build -j"$(nproc)" --output-on-failure "$@"
