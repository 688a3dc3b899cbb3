#!/bin/bash
# The main job: sets up, builds, lays out a sample Zelvane installation in a
# fresh Wine prefix and removes it with zlvuninst.exe. With a display the real
# dialog appears; without one (or with --headless) OK is pressed for you.
# The exit status says whether the outcome was the expected one.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

prefix="$PWD/build/demo-prefix"
rm -rf "$prefix" "$prefix.lock"
sh cmake/make-wineprefix.sh "$prefix"
export WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="

mode=--headless
if [ -n "${DISPLAY:-}" ] && [ "${1:-}" != "--headless" ]; then
  # A display is there: use it instead of the null driver.
  wine reg delete 'HKCU\Software\Wine\Drivers' /v Graphics /f </dev/null >/dev/null 2>&1
  wineserver -w
  mode=--interactive
fi

wineserver -p </dev/null >/dev/null 2>&1 || true
trap 'wineserver -k2 >/dev/null 2>&1 || true' EXIT
rc=0
wine build/bin/zlvdemo.exe "$mode" || rc=$?
exit $rc
