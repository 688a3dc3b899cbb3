#!/bin/bash
# The main job: sets up, builds, lays out a sample Zelvane installation in a
# fresh Wine prefix and removes it with zlvuninst.exe. With a display the real
# dialog appears; without one (or with --headless) OK is pressed for you.
# With --win64 the prefix is 64-bit: the program runs as on 64-bit Windows.
# The exit status says whether the outcome was the expected one.
#
#   bash scripts/demo.sh [--headless] [--win64]
set -euo pipefail
cd "$(dirname "$0")/.."
headless=no arch=win32 prefix="$PWD/build/demo-prefix"
for arg in "$@"; do
  case $arg in
    --headless) headless=yes ;;
    --win64) arch=win64 prefix="$PWD/build/demo-prefix64" ;;
    *) echo "usage: bash scripts/demo.sh [--headless] [--win64]" >&2; exit 2 ;;
  esac
done
bash scripts/setup.sh

rm -rf "$prefix" "$prefix.lock"
sh cmake/make-wineprefix.sh "$prefix" "$arch"
export WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
if [ "$arch" = win64 ]; then
  echo "64-bit prefix: the program runs under WOW64, where C:\windows\system32 is syswow64 underneath"
  echo "and HKEY_LOCAL_MACHINE\Software its 32-bit view (Wow6432Node)."
fi

mode=--headless
if [ -n "${DISPLAY:-}" ] && [ "$headless" = no ]; then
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
