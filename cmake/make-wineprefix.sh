#!/bin/sh
# Makes sure a private Wine prefix is ready for a run, and (re)creates it when
# it is not: no Mono or Gecko installers, the null graphics driver (no X
# server), and drive T: on a folder of its own so tests can start the program
# at a drive's root.
#
#   make-wineprefix.sh PREFIX [win32|win64]     (win32 when not given)
#
# A prefix is used as it is only when its ready mark was written by this very
# script for this architecture and the system files a run needs are there;
# anything else (a mark of an older script, a deleted msvcrt.dll, a half-made
# prefix) is rebuilt from nothing, under the prefix's lock.
set -e
prefix=$1
arch=${2:-win32}
case $arch in
  win32|win64) ;;
  *) echo "make-wineprefix.sh: unknown architecture $arch" >&2; exit 2 ;;
esac
mark="$prefix/.zlv-ready"
want="$(sha256sum <"$0" | cut -d' ' -f1) $arch"

# The libraries every program of the build loads, and the tools the tests
# start; in a 64-bit prefix the 32-bit programs load theirs from syswow64.
needed="kernel32.dll kernelbase.dll ntdll.dll msvcrt.dll user32.dll gdi32.dll advapi32.dll setupapi.dll
        shell32.dll ole32.dll version.dll regsvr32.exe reg.exe cmd.exe"
complete() {
  [ -f "$mark" ] && [ "$(cat "$mark")" = "$want" ] || return 1
  dirs="$prefix/drive_c/windows/system32"
  [ "$arch" = win64 ] && dirs="$dirs $prefix/drive_c/windows/syswow64"
  for d in $dirs; do
    for f in $needed; do
      [ -s "$d/$f" ] || return 1
    done
  done
  [ -d "$prefix/drive_t" ] && [ -L "$prefix/dosdevices/t:" ]
}

mkdir -p "$(dirname "$prefix")"
exec 9>"$prefix.lock"
flock 9
if complete; then
  # Newer than the script, so the build does not ask again.
  [ "$mark" -nt "$0" ] || touch "$mark"
  exit 0
fi

WINEPREFIX=$prefix; export WINEPREFIX
WINEDLLOVERRIDES='mscoree,mshtml='; export WINEDLLOVERRIDES
WINEDEBUG=-all; export WINEDEBUG
# A damaged prefix may still have a server: it goes with the prefix.
[ -d "$prefix" ] && { wineserver -k >/dev/null 2>&1 || true; }
rm -rf "$prefix"
# With wine64 installed, a prefix made without WINEARCH is 64-bit.
WINEARCH=$arch; export WINEARCH
wineboot -i </dev/null >/dev/null 2>&1
wineserver -w
wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f </dev/null >/dev/null 2>&1
wineserver -w
mkdir -p "$prefix/drive_t"
ln -sfn ../drive_t "$prefix/dosdevices/t:"
echo "$want" >"$mark"
if ! complete; then
  echo "make-wineprefix.sh: $prefix ($arch) lacks system files after wineboot" >&2
  rm -f "$mark"
  exit 1
fi
